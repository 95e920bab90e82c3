/*
 * Gives each test its own OpenGL device, scene and render manager, renders frames through the
 * engine's camera steps and reads pixels back. The video driver is chosen once per suite, before
 * the first device is made. SetUp builds from the device upwards; TearDown removes the cameras and
 * the scene first and the device last.
 */
#include "Tests/Support/Camera/OffscreenGLTest.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/LogCapture.h"

#include <cstdlib>

void OffscreenGLTest::SetUpTestSuite()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

void OffscreenGLTest::SetUp()
{
    // Captures the log so that a failed start of the device shows its messages in the test's
    // failure.
    LogCapture log;
    ASSERT_TRUE(InitializeGfxDevice()) << log.GetText();
    m_Scene = CreateObject<Scene>();
    GetManagerTable().managers[kSceneSlot] = m_Scene;
    ResetRenderManager();
    GfxDevice& device = GetGfxDevice();
    // Starts from black on the window itself, so a pixel nothing has drawn on reads as black.
    device.SetActiveRenderTexture(RenderTextureHandle{}, -1);
    device.SetViewport(0, 0, kWindowSize, kWindowSize);
    device.Clear(true, true, {0, 0, 0, 1}, 1.0f);
}

void OffscreenGLTest::TearDown()
{
    Renderer::UpdateAllSceneNodes();
    fixture.reset();
    GetManagerTable().managers[kSceneSlot] = nullptr;
    DestroyObject(m_Scene);
    m_Scene = nullptr;
    // Both hold device objects, which go with the device.
    GetRenderBufferManager().Cleanup();
    ReleaseFinalCopyMaterial();
    CleanupShaderSystem();
    DestroyGfxDevice();
}

void OffscreenGLTest::ResetRenderManager()
{
    // Needed before the assignment, which would build the new manager first and then destroy the
    // old one, whose destructor empties the slot the new one had just taken.
    fixture.reset();
    fixture = std::make_unique<RenderManagerFixture>();
    fixture->manager.SetWindowRect({0.0f, 0.0f, float(kWindowSize), float(kWindowSize)});
}

Camera& OffscreenGLTest::AddCameraBeforeOrigin(const std::string& label)
{
    RenderManagerFixture::Shot& shot = fixture->Add(label);
    shot.transform->SetLocalPosition({0, 0, -5});
    shot.camera->SetClearFlags(Camera::kClearSolidColor);
    shot.camera->SetBackgroundColor({0, 0, 1, 1});
    return *shot.camera;
}

void OffscreenGLTest::RenderFrame()
{
    Renderer::UpdateAllSceneNodes();
    fixture->manager.RenderOffscreenCameras();
    fixture->manager.RenderCameras();
    // Checked after each frame, so a depth left above zero is reported at the frame that caused
    // it.
    EXPECT_EQ(GetRenderDepth(), 0);
}

ColorRGBA32 OffscreenGLTest::ReadPixel(int x, int y)
{
    ColorRGBA32 pixel{};
    // A failed read fails the test but does not stop it; the caller then gets the zeroed pixel.
    EXPECT_TRUE(GetGfxDevice().ReadPixels(x, y, 1, 1, &pixel));
    return pixel;
}

bool OffscreenGLTest::IsNearColor(const ColorRGBA32& a, const ColorRGBA32& b)
{
    // 127 and 128 match, 127 and 129 do not. Alpha is not compared.
    const auto near = [](uint8_t x, uint8_t y) { return std::abs(int(x) - int(y)) <= 1; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}
