/*
 * Runs the managed graphics suites in child processes, each with its own script scene, and checks
 * the flip rule of ReadPixels natively in the test process itself. Where a suite needs native
 * help, the test first registers functions under their managed names, and the scripts call back
 * into them to paint a target, set up matrices or obtain a movie. Once a suite has run, the
 * objects it left are destroyed while the scene still exists. The two OpenGL tests bring the
 * device up before the scene and take it down after the scene's scope has closed.
 */
#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/WWWMovieDownload.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/MovieFixtures/MovieFixtures.h"
#include "Tests/Support/WebRequest/FakeWebRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

// The Graphics bindings as scripts use them (Tests/Runtime/Export/Scripts),
// without a device and on a real OpenGL device with no display.
namespace
{
// What the suites made and kept, as a level change would clean it up (the
// pool first: it owns its textures).
void DestroyTexturesLeftBehind()
{
    // No render target may still be active when the pool and the remaining textures are destroyed.
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().Cleanup();
    // The search runs after the pool's cleanup, so the list holds no pointers to textures the pool
    // has already destroyed.
    std::vector<Object*> textures;
    Object::FindAllDerivedObjectPointers(Texture::kClassID, &textures);
    for (Object* texture : textures)
        DestroyObject(texture);
}

TEST(GraphicsBindings, TextureSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ExpectScriptSuitePasses("KorvaEngine.Tests.TextureBindings");
            DestroyTexturesLeftBehind();
        });
}

// Fills the whole active target with the background, then uses a scissored clear to put the second
// colour in a width by height rectangle at the origin. A script reading the pixels back can thus
// tell which way up the image is. The scissor is switched off again because it would also limit
// later clears and draws.
void PaintActiveTarget(ColorRGBA background, ColorRGBA corner, int width, int height)
{
    GfxDevice& device = GetGfxDevice();
    device.Clear(true, true, background, 1.0f);
    device.SetScissorRect(0, 0, width, height);
    device.SetScissorEnabled(true);
    device.Clear(true, false, corner, 1.0f);
    device.SetScissorEnabled(false);
}

TEST(GraphicsBindings, RenderTargetSuitePassesOnOpenGL)
{
    RunInChildProcess(
        []
        {
            // SDL reads this when its video starts, so it has to be set before the device is
            // created. Being set in the child process, it does not reach the other tests.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ASSERT_TRUE(InitializeGfxDevice());
            {
                // The inner scope destroys the scene while the device still exists.
                ScriptScene scene;
                ASSERT_TRUE(scene.IsRunning());
                const ScriptTestFunction functions[] = {
                    {"KorvaEngine.Tests.RenderTargetBindings::PaintActiveTarget",
                     ToBindingFunction(&PaintActiveTarget)},
                };
                AddScriptTestFunctions(functions);
                ExpectScriptSuitePasses("KorvaEngine.Tests.RenderTargetBindings");
                DestroyTexturesLeftBehind();
            }
            DestroyGfxDevice();
        });
}

// What the suites of materials, meshes and renderers made and kept.
void DestroyObjectsLeftBehind(ClassID classID)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(classID, &objects);
    for (Object* object : objects)
        DestroyObject(object);
}

// Users go before what they use: game objects with their components, then materials and meshes,
// then textures, and shaders last, after the materials built on them.
void DestroyGraphicsLeftBehind()
{
    DestroyObjectsLeftBehind(ClassIDs::kGameObject);
    DestroyObjectsLeftBehind(ClassIDs::kMaterial);
    DestroyObjectsLeftBehind(ClassIDs::kMesh);
    DestroyTexturesLeftBehind();
    DestroyObjectsLeftBehind(ClassIDs::kShader);
}

TEST(GraphicsBindings, MeshAndPropertyBlockSuitesPass)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            // Both suites share one scene and process, so what the first leaves behind is still
            // alive during the second.
            ExpectScriptSuitePasses("KorvaEngine.Tests.MeshBindings");
            ExpectScriptSuitePasses("KorvaEngine.Tests.PropertyBlockBindings");
            DestroyGraphicsLeftBehind();
        });
}

TEST(GraphicsBindings, ParticleSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ExpectScriptSuitePasses("KorvaEngine.Tests.ParticleBindings");
            DestroyGraphicsLeftBehind();
        });
}

// Resets the projection and world matrices so that nothing set by earlier drawing moves what the
// script draws next, and clears colour and depth to start from a known image.
void PrepareTarget(ColorRGBA background)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(kIdentityMatrix4x4f);
    device.SetWorldMatrix(kIdentityMatrix4x4f);
    device.Clear(true, true, background, 1.0f);
}

// Four frames of 16 x 16 at ten a second, all of it received.
MonoObject* ServeMovie()
{
    // Size and frame count are set here; the frame rate is left at the fixture's own value.
    MovieFixture fixture;
    fixture.width = 16;
    fixture.height = 16;
    fixture.frameCount = 4;
    auto* request = new FakeWebRequest();
    // This reference keeps the request alive until the stream has been set up from it; the
    // matching Release follows InitStream.
    request->Retain();
    request->data = MakeMovie(fixture);
    // Full progress and the done flag are set before the download is made, so the movie never sees
    // a partly received stream.
    request->progress = 1.0f;
    request->done = true;
    MovieTexture* texture = CreateObject<MovieTexture>();
    texture->InitStream(std::make_shared<WWWMovieDownload>(*request));
    request->Release();
    texture->AfterLoad(kAfterLoadDefault);
    return GetOrCreateManagedWrapper(texture);
}

TEST(GraphicsBindings, MaterialSuitePassesOnOpenGL)
{
    RunInChildProcess(
        []
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ASSERT_TRUE(InitializeGfxDevice());
            {
                ScriptScene scene;
                ASSERT_TRUE(scene.IsRunning());
                // Installed before the suite runs and uninstalled in reverse order, after the
                // leftover materials, shaders and renderers have been destroyed.
                GetEngineSubsystem(EngineLink::kPropertySheetScopes).install();
                GetEngineSubsystem(EngineLink::kShaderAssets).install();
                GetEngineSubsystem(EngineLink::kRendererMaterials).install();
                const ScriptTestFunction functions[] = {
                    {"KorvaEngine.Tests.MaterialBindings::PrepareTarget", ToBindingFunction(&PrepareTarget)},
                    {"KorvaEngine.Tests.MaterialBindings::ServeMovie", ToBindingFunction(&ServeMovie)},
                };
                AddScriptTestFunctions(functions);
                ExpectScriptSuitePasses("KorvaEngine.Tests.MaterialBindings");
                DestroyGraphicsLeftBehind();
                GetEngineSubsystem(EngineLink::kRendererMaterials).uninstall();
                GetEngineSubsystem(EngineLink::kShaderAssets).uninstall();
                GetEngineSubsystem(EngineLink::kPropertySheetScopes).uninstall();
            }
            DestroyGfxDevice();
        });
}

// ReadPixels undoes the device's upside-down rendering into textures only
// for game data that expects it.
TEST(GraphicsBindings, ReadPixelsFlipsOnlyInvertedTargetsOfNewerData)
{
    struct Case
    {
        bool inverted;
        const char* dataVersion;
        bool flip;
    };
    // A flip needs both conditions. The third case is inverted but its data is too old, and the
    // last has new data but no inversion. The cases place the version limit above 1.6.2f3 and no
    // higher than 2.0.0f1.
    const Case cases[] = {
        {true, "2.0.0f1", true},
        {true, "3.0.0f1", true},
        {true, "1.6.2f3", false},
        {false, "3.0.0f1", false},
    };
    ScopedRecordingDevice device;
    BuildSettings* settings = CreateObject<BuildSettings>();
    // ShouldFlipReadPixels takes no arguments, so its inputs are set up globally: the inversion on
    // the current device, the data version in the manager table.
    GetManagerTable().managers[kBuildSettingsSlot] = settings;
    for (const Case& c : cases)
    {
        device->SetInvertProjectionMatrix(c.inverted);
        settings->SetVersion(c.dataVersion);
        settings->AfterLoad(kAfterLoadDefault);
        // EXPECT rather than ASSERT lets the remaining cases run and the slot below be cleared
        // after a mismatch.
        EXPECT_EQ(c.flip, ShouldFlipReadPixels()) << c.inverted << " " << c.dataVersion;
    }
    // The slot is emptied before the object goes, as this test shares its process with others and
    // the table must not keep a dangling pointer.
    GetManagerTable().managers[kBuildSettingsSlot] = nullptr;
    DestroyObject(settings);
}
} // namespace
