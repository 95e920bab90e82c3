/*
 * Sets up a render texture as the target for GUI drawing and reads it back in GUI row order.
 * BeginDrawing makes the target active, which ReadAll relies on, and TearDown releases everything
 * while the device still exists.
 */
#include "Tests/Runtime/IMGUI/GUIGLTest.h"

#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>

void GUIGLTest::SetUp()
{
    OffscreenGLTest::SetUp();
    if (HasFatalFailure())
        return;
    m_Target = CreateObject<RenderTexture>();
    m_Target->ResetToDefaults();
    m_Target->SetWidth(m_Width);
    m_Target->SetHeight(m_Height);
}

void GUIGLTest::TearDown()
{
    // The target must not be active any more when it is destroyed below.
    RenderTexture::SetActive(nullptr);
    GUIClip::Release();
    ReleaseGUIMaterials();
    DestroyObject(m_Target);
    OffscreenGLTest::TearDown();
}

void GUIGLTest::BeginDrawing(const Rectf& clip)
{
    RenderTexture::SetActive(m_Target);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, m_Width, m_Height);
    device.Clear(true, true, {0, 0, 0, 1}, 1.0f);
    // The rectangle starts at the bottom and has a negative height, which puts y 0 at the top.
    LoadPixelMatrix({0, float(m_Height), float(m_Width), -float(m_Height)}, device, true, false);
    GUIClip::InitializeClipTexture();
    GUIClip::SetClipRect(clip);
}

std::vector<ColorRGBA32> GUIGLTest::ReadAll()
{
    // The device reads rows from the bottom.
    std::vector<ColorRGBA32> rows(size_t(m_Width) * size_t(m_Height));
    EXPECT_TRUE(GetGfxDevice().ReadPixels(0, 0, m_Width, m_Height, rows.data()));
    std::vector<ColorRGBA32> pixels(rows.size());
    for (int y = 0; y < m_Height; ++y)
    {
        // At a height of 64, GUI row 0 is the device's row 63.
        const auto row = rows.begin() + ptrdiff_t(m_Height - 1 - y) * m_Width;
        std::copy(row, row + m_Width, pixels.begin() + ptrdiff_t(y) * m_Width);
    }
    return pixels;
}
