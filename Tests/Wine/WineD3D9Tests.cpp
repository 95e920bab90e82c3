#include "Backends/D3D9/D3D9Interfaces.h"
#include "Backends/D3D9/ShaderAssembler.h"
#include "Backends/D3D9/Windows/WindowsD3D9Window.h"
#include "Backends/D3D9/Windows/WineAdapterIdentity.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/Backends/D3D9/ShaderAssemblerCorpus.h"
#include "Tests/Runtime/GfxDevice/d3d/D3D9TextureTargetChecks.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace d3d9;

namespace
{
// The installed runtime, loaded and read the way the back end does at start
// up; each test gives back the device, the runtime and its window.
class WineD3D9Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadD3D9()) << m_Log.GetText();
        InitializeD3DCaps(m_Caps, *GetD3DObject(), GetD3DAdapterFormat(), 64);
    }

    void TearDown() override
    {
        ReleaseD3DDevice();
        UnloadD3D9();
        DestroyD3D9Window(m_Window);
    }

    LogCapture m_Log;
    GraphicsCaps m_Caps;
    HWND m_Window = nullptr;
};

TEST_F(WineD3D9Test, CapabilitiesOfTheInstalledAdapter)
{
    EXPECT_TRUE(m_Log.Contains("Direct3D:\n")) << m_Log.GetText();
    EXPECT_TRUE(m_Log.Contains("    VRAM:     64 MB\n")) << m_Log.GetText();
    // Wine presents its software renderer as an NVIDIA card, so the
    // identifier crossed the layer whole and the NVIDIA corrections apply.
    EXPECT_TRUE(m_Log.Contains("    Vendor:   NVIDIA\n")) << m_Log.GetText();
    EXPECT_TRUE(m_Log.Contains("    Renderer: NVIDIA GeForce GTX 470\n")) << m_Log.GetText();
    EXPECT_TRUE(m_Caps.hasPixelShader1x);
    EXPECT_EQ(30, m_Caps.shaderLevel);
    EXPECT_TRUE(m_Caps.hasS3TC);
    // The R32F render texture backs the depth format.
    EXPECT_TRUE(m_Caps.supportsRenderTextureFormat[1]);
    EXPECT_FALSE(GetD3DEnumeration().combos.empty());
}

// The vendor rows on the real runtime: Wine reports the ids it is given with
// its own renderer's caps, and the printed block names the vendor. Ids of a
// card Wine does not know it replaces by its own guess, so the unknown
// vendor's line is left to the in-memory tests.
TEST(WineD3D9Vendors, TheAdapterIdentityDecidesTheVendorLine)
{
    struct Case
    {
        uint32_t vendor;
        uint32_t device;
        const char* line;
    };
    const Case cases[] = {
        {0x1002, 0x6898, "    Vendor:   ATI\n"},
        {0x8086, 0x2A42, "    Vendor:   Intel\n"},
        // A vendor Wine knows and this engine does not.
        {0x15AD, 0x0405, "    Vendor:   VMWare\n"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.line);
        ASSERT_TRUE(SetWineAdapterIdentity(entry.vendor, entry.device));
        LogCapture log;
        GraphicsCaps caps;
        const bool loaded = LoadD3D9();
        if (loaded)
        {
            InitializeD3DCaps(caps, *GetD3DObject(), GetD3DAdapterFormat(), 64);
            UnloadD3D9();
        }
        ClearWineAdapterIdentity();
        ASSERT_TRUE(loaded) << log.GetText();
        EXPECT_TRUE(log.Contains(entry.line)) << log.GetText();
        EXPECT_EQ(30, caps.shaderLevel) << "the renderer's own caps";
    }
}

// Reads one pixel of a surface the CPU can lock.
uint32_t ReadPixel(IDirect3DSurface9& surface, int x, int y)
{
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface.LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return 0;
    uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, sizeof(pixel));
    surface.UnlockRect();
    return pixel;
}

TEST_F(WineD3D9Test, AWindowedDeviceClearedRedReadsBackRed)
{
    m_Window = CreateD3D9Window(64, 64);
    ASSERT_NE(nullptr, m_Window);
    D3DScreenBuffers buffers;
    ASSERT_TRUE(InitializeD3DDevice(m_Window, 64, 64, 0, false, false, 0, buffers)) << m_Log.GetText();
    IDirect3DDevice9* device = GetD3DDevice();
    ASSERT_NE(nullptr, device);

    D3DDEVICE_CREATION_PARAMETERS creation = {};
    ASSERT_EQ(D3D_OK, device->GetCreationParameters(&creation));
    EXPECT_EQ(D3DDEVTYPE_HAL, creation.DeviceType);
    EXPECT_TRUE(IsD3DWindowed());

    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0));
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, device->GetRenderTarget(0, &backBuffer));
    ASSERT_NE(nullptr, backBuffer);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(D3D_OK, backBuffer->GetDesc(&desc));
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(64u, desc.Height);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateOffscreenPlainSurface(64, 64, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr));
    EXPECT_EQ(D3D_OK, device->GetRenderTargetData(backBuffer, copy));
    const int corners[][2] = {{0, 0}, {63, 0}, {0, 63}, {63, 63}, {31, 32}};
    for (const auto& corner : corners)
        EXPECT_EQ(0xFFFF0000u, ReadPixel(*copy, corner[0], corner[1])) << corner[0] << "," << corner[1];
    copy->Release();
    backBuffer->Release();
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
}

// The render-texture, cube, depth-surface and volume checks the in-memory
// runtime passes, on the installed one.
TEST_F(WineD3D9Test, TextureTargetsDrawResetAndLockAsTheInMemoryRuntimeDoes)
{
    m_Window = CreateD3D9Window(64, 64);
    ASSERT_NE(nullptr, m_Window);
    D3DScreenBuffers buffers;
    ASSERT_TRUE(InitializeD3DDevice(m_Window, 64, 64, 0, false, false, 0, buffers)) << m_Log.GetText();
    d3d9_checks::CheckTextureTargets();
}

// The runtime's assembler referees ours: the same answer for every text, and
// the same tokens for every accepted "ps_1_1" one.
TEST(WineShaderAssembler, AgreesWithTheStandInOnTheCorpus)
{
    for (const ShaderAssemblerCase& entry : GetShaderAssemblerCorpus())
    {
        SCOPED_TRACE(entry.text);
        ShaderAssembly theirs;
        ShaderAssembly ours;
        const bool theyAccept = AssembleShader(entry.text, theirs);
        EXPECT_EQ(theyAccept, AssembleShaderStandIn(entry.text, ours)) << theirs.errors << " / " << ours.errors;
        EXPECT_EQ(entry.accepted, theyAccept) << theirs.errors;
        if (theyAccept && std::strncmp(entry.text, "ps_1_1", 6) == 0)
        {
            EXPECT_EQ(theirs.tokens, ours.tokens);
        }
    }
}
} // namespace
