/*
 * Drives the life of the Direct3D 9 context on an in-memory runtime: loading the library, listing
 * what the adapter offers, choosing presentation parameters, creating and resetting the device,
 * and losing it. LoadD3D9 has to succeed before InitializeD3DDevice, and teardown goes the other
 * way, device first and library second. The context, the library pointer and the capability record
 * are process-wide, so the fixture installs and restores them around each test and then checks
 * that no object is left alive. Two plain tests at the end cover the error texts and the format
 * sizes.
 */
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

#include "Backends/D3D9/MemoryD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace d3d9;

namespace
{
// The context on an in-memory runtime; every test leaves no object alive
// and the process's capability record as it found it.
class D3D9ContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The record is shared by the whole process; TearDown writes this copy back.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasMultisample = true;
        GetGraphicsCaps().videoMemoryMB = 64.0f;
        // The adapter's caps decide the device's vertex processing.
        ASSERT_TRUE(m_Runtime.Load("d3d9.dll"));
        IDirect3D9* d3d = m_Runtime.Direct3DCreate9(D3D_SDK_VERSION);
        {
            // Only the process-wide device caps that the call leaves behind are wanted here. The
            // record it fills is thrown away, and the capture keeps its lines out of the test
            // output.
            GraphicsCaps scratch;
            LogCapture log;
            InitializeD3DCaps(scratch, *d3d, D3DFMT_X8R8G8B8, 64);
        }
        d3d->Release();
        // Tests must start with an unloaded library and an empty call list, since they check
        // IsLoaded and count calls.
        m_Runtime.Free();
        m_Runtime.ClearCalls();
        SetD3D9Library(&m_Runtime);
    }

    // The order matters: the device goes before the library that made it, and the library pointer
    // is cleared only after the unload that uses it. Some tests have made no device or have
    // already unloaded, so both calls must also work with nothing left to do.
    void TearDown() override
    {
        ReleaseD3DDevice();
        UnloadD3D9();
        SetD3D9Library(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        // Catches any COM reference that a test or the context kept.
        EXPECT_EQ(0, m_Runtime.GetLiveObjectCount()) << "a reference was not released";
        EXPECT_FALSE(m_Runtime.IsLoaded());
    }

    // Loads the library and makes a device at 60 Hz without vsync. When loading fails, the device
    // call is skipped and the result is false.
    bool MakeDevice(bool fullscreen, int width = 800, int height = 600, int antiAliasing = 0)
    {
        return LoadD3D9() &&
               InitializeD3DDevice(m_Window, width, height, 60, fullscreen, false, antiAliasing, m_Buffers);
    }

    MemoryD3D9Runtime m_Runtime;
    GraphicsCaps m_SavedCaps;
    D3DScreenBuffers m_Buffers;
    // Stands for the player window; the runtime only stores it.
    HWND m_Window = &m_Buffers;
};

// One step of loading: the runtime call made to fail and the one line expected for it. The table
// lists the steps in the order LoadD3D9 takes them.
struct LoadStep
{
    const char* line;
    D3D9Call failing;
};

TEST_F(D3D9ContextTest, EachFailingLoadStepPrintsItsLineAndUndoesTheSteps)
{
    const LoadStep steps[] = {
        {"d3d: no D3D9 installed\n", D3D9Call::kLoadLibrary},
        {"d3d: Direct3DCreate9 not found\n", D3D9Call::kGetProcAddress},
        {"d3d: no 9.0c available\n", D3D9Call::kDirect3DCreate9},
        {"d3d: failed to get adapter mode\n", D3D9Call::kGetAdapterDisplayMode},
        {"d3d: no hardware acceleration\n", D3D9Call::kCheckDeviceType},
        {"d3d: no video modes available\n", D3D9Call::kGetDeviceCaps},
    };
    for (const LoadStep& step : steps)
    {
        SCOPED_TRACE(step.line);
        // One failing call uses the injected result up; otherwise the next round would stop at
        // this step again and print the wrong line.
        m_Runtime.InjectResult(step.failing, E_FAIL);
        LogCapture log;
        EXPECT_FALSE(LoadD3D9());
        // Equality with the whole log shows that loading stopped at this step, with no second
        // message.
        EXPECT_EQ(step.line, log.GetText());
        EXPECT_FALSE(m_Runtime.IsLoaded());
        EXPECT_EQ(0, m_Runtime.GetLiveObjectCount());
        EXPECT_EQ(nullptr, GetD3DObject());
        EXPECT_TRUE(GetD3DEnumeration().combos.empty());
    }
    // An adapter without a mode of 512 x 384 or more has nothing to show.
    m_Runtime.GetAdapters()[0].modes = {{640, 380, 60, D3DFMT_X8R8G8B8}};
    // 640 x 380 is wide enough but four rows short of 384, so the only mode is dropped and the
    // line is the same as for failing device caps.
    LogCapture log;
    EXPECT_FALSE(LoadD3D9());
    EXPECT_EQ("d3d: no video modes available\n", log.GetText());
    EXPECT_FALSE(m_Runtime.IsLoaded());
}

TEST_F(D3D9ContextTest, EnumerationListsTheCombinationsTheAdapterTakes)
{
    ASSERT_TRUE(LoadD3D9());
    const D3D9Enumeration& enumeration = GetD3DEnumeration();
    EXPECT_EQ(D3DFMT_X8R8G8B8, GetD3DAdapterFormat());
    EXPECT_EQ(15u, enumeration.vertexProcessing);
    // Windowed combinations exist only on the desktop's format.
    int windowed = 0;
    for (const D3D9DeviceCombo& combo : enumeration.combos)
    {
        windowed += combo.windowed ? 1 : 0;
        if (combo.windowed)
        {
            EXPECT_EQ(D3DFMT_X8R8G8B8, combo.adapterFormat);
        }
        // Compared as ordered lists, so the order in which depth formats are listed is part of the
        // check.
        EXPECT_EQ((std::vector<D3DFORMAT>{D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D16}), combo.depthFormats);
        EXPECT_EQ((std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_4_SAMPLES}),
                  combo.multiSampleTypes);
    }
    // Three back-buffer formats on X8R8G8B8 windowed, on both formats full screen.
    EXPECT_EQ(3, windowed);
    // 3 windowed plus 3 for each of the two full-screen formats: 3 + 2 * 3 = 9.
    EXPECT_EQ(9u, enumeration.combos.size());
}

// Builds a combination by hand with fixed depth formats and sample types, so the cases vary only
// in formats, mode and the intervals offered.
D3D9DeviceCombo Combo(D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed, bool immediate, bool one)
{
    D3D9DeviceCombo combo;
    combo.adapterFormat = adapterFormat;
    combo.backBufferFormat = backBuffer;
    combo.windowed = windowed;
    combo.depthFormats = {D3DFMT_D24S8, D3DFMT_D16};
    combo.multiSampleTypes = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
    // Runs parallel to multiSampleTypes, one entry for each type.
    combo.multiSampleQualities = {1, 1, 1};
    combo.presentImmediate = immediate;
    combo.presentIntervalOne = one;
    return combo;
}

struct Request
{
    D3DFORMAT desktop;
    bool windowed;
    bool vsync;
    // A plain count as a user asks for it, so it may be one that no type matches, such as 3.
    int samples;
};

struct Chosen
{
    D3DFORMAT backBuffer;
    D3DFORMAT depth;
    UINT interval;
    D3DMULTISAMPLE_TYPE multiSample;
};

struct PresentCase
{
    const char* what;
    std::vector<D3D9DeviceCombo> combos;
    Request request;
    Chosen chosen;
};

// Calls the choice directly with hand-made lists, without loading the library or making a device.
TEST_F(D3D9ContextTest, PresentationChoice)
{
    const D3DFORMAT x8 = D3DFMT_X8R8G8B8, a8 = D3DFMT_A8R8G8B8, r5 = D3DFMT_R5G6B5;
    const UINT immediate = D3DPRESENT_INTERVAL_IMMEDIATE;
    // In the third case the desktop is R5G6B5, but the only windowed combination is on X8R8G8B8
    // and the R5G6B5 one is full screen. Neither fits, so the result is the desktop format with a
    // D16 depth buffer, the default interval and no multisampling, although vsync and 4 samples
    // were asked for. In the case with 3 samples, the list holds none, 2 and 4, and 2 is the
    // largest that does not exceed the request.
    const PresentCase cases[] = {
        {"the alpha twin of the desktop format wins",
         {Combo(x8, x8, true, true, true), Combo(x8, a8, true, true, true)},
         {x8, true, false, 0},
         {a8, D3DFMT_D24S8, immediate, D3DMULTISAMPLE_NONE}},
        {"on equal scores the first",
         {Combo(x8, r5, true, true, true), Combo(x8, r5, true, false, false)},
         {x8, true, true, 0},
         {r5, D3DFMT_D24S8, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_NONE}},
        {"windowed without a combination on the desktop format",
         {Combo(x8, a8, true, true, true), Combo(r5, r5, false, true, true)},
         {r5, true, true, 4},
         {r5, D3DFMT_D16, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE}},
        {"vsync the combination cannot give",
         {Combo(x8, a8, true, true, false)},
         {x8, true, true, 0},
         {a8, D3DFMT_D24S8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE}},
        {"no vsync where immediate is not offered",
         {Combo(x8, a8, true, false, true)},
         {x8, true, false, 0},
         {a8, D3DFMT_D24S8, D3DPRESENT_INTERVAL_DEFAULT, D3DMULTISAMPLE_NONE}},
        {"full screen takes any full-screen combination",
         {Combo(x8, a8, true, true, true), Combo(r5, r5, false, true, true)},
         {x8, false, false, 2},
         {r5, D3DFMT_D24S8, immediate, D3DMULTISAMPLE_2_SAMPLES}},
        {"the largest listed type not above the samples asked",
         {Combo(x8, a8, true, true, true)},
         {x8, true, false, 3},
         {a8, D3DFMT_D24S8, immediate, D3DMULTISAMPLE_2_SAMPLES}},
        {"one sample is none",
         {Combo(x8, a8, true, true, true)},
         {x8, true, false, 1},
         {a8, D3DFMT_D24S8, immediate, D3DMULTISAMPLE_NONE}},
    };
    for (const PresentCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        D3D9Enumeration enumeration;
        enumeration.combos = c.combos;
        D3DPRESENT_PARAMETERS parameters = {};
        // Starts at a value other than 0, so the check for 0 below passes only if the function
        // really writes the field.
        parameters.MultiSampleQuality = 7;
        const Request& r = c.request;
        ChooseD3DPresentParameters(enumeration, 64, 64, r.desktop, r.windowed, r.vsync, r.samples, parameters);
        EXPECT_EQ(c.chosen.backBuffer, parameters.BackBufferFormat);
        EXPECT_EQ(c.chosen.depth, parameters.AutoDepthStencilFormat);
        EXPECT_EQ(c.chosen.interval, parameters.PresentationInterval);
        EXPECT_EQ(c.chosen.multiSample, parameters.MultiSampleType);
        EXPECT_EQ(0u, parameters.MultiSampleQuality);
    }
}

TEST_F(D3D9ContextTest, BuggyFullscreenAntiAliasingNeverMultisamples)
{
    // The flag is still true after the loop, so the windowed device made afterwards shows that it
    // matters in full screen only.
    for (bool buggy : {false, true})
    {
        SCOPED_TRACE(buggy);
        GetGraphicsCaps().buggyFullscreenAA = buggy;
        ASSERT_TRUE(MakeDevice(true, 800, 600, 4));
        EXPECT_EQ(buggy ? D3DMULTISAMPLE_NONE : D3DMULTISAMPLE_4_SAMPLES, GetD3DPresentParameters().MultiSampleType);
        // No multisampling is reported as 0 samples, not 1.
        EXPECT_EQ(buggy ? 0 : 4, m_Buffers.samples);
        EXPECT_EQ(4, m_Buffers.backBufferBytes);
        // Without this the next round would reset the existing device instead of making one from
        // scratch.
        ReleaseD3DDevice();
        UnloadD3D9();
    }
    // Windowed keeps the samples asked for.
    ASSERT_TRUE(MakeDevice(false, 800, 600, 4));
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, GetD3DPresentParameters().MultiSampleType);
}

TEST_F(D3D9ContextTest, APerformanceToolsAdapterGetsTheReferenceDevice)
{
    MemoryAdapter tool = MakeDefaultMemoryAdapter();
    std::snprintf(tool.identifier.Description, sizeof(tool.identifier.Description), "Adapter NVPerfHUD");
    // Appended, so it is the last adapter, with ordinal 1 behind the default one.
    m_Runtime.GetAdapters().push_back(tool);
    ASSERT_TRUE(MakeDevice(false));
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    ASSERT_EQ(D3D_OK, GetD3DDevice()->GetCreationParameters(&creation));
    EXPECT_EQ(1u, creation.AdapterOrdinal);
    EXPECT_EQ(D3DDEVTYPE_REF, creation.DeviceType);
    // The context has to be loaded again for the new adapter order to be seen.
    ReleaseD3DDevice();
    UnloadD3D9();

    // Anywhere but on the last adapter it is an adapter like any other.
    std::swap(m_Runtime.GetAdapters()[0], m_Runtime.GetAdapters()[1]);
    ASSERT_TRUE(MakeDevice(false));
    ASSERT_EQ(D3D_OK, GetD3DDevice()->GetCreationParameters(&creation));
    EXPECT_EQ(0u, creation.AdapterOrdinal);
    EXPECT_EQ(D3DDEVTYPE_HAL, creation.DeviceType);
}

TEST_F(D3D9ContextTest, AFailedCreationPrintsItsParameters)
{
    // Loaded outside the capture, so the log below holds the lines of the device creation alone.
    ASSERT_TRUE(LoadD3D9());
    m_Runtime.InjectResult(D3D9Call::kCreateDevice, D3DERR_NOTAVAILABLE);
    LogCapture log;
    EXPECT_FALSE(InitializeD3DDevice(m_Window, 640, 480, 60, false, true, 0, m_Buffers));
    // The parameters come first and the error text of the injected result follows in brackets. The
    // vsync and size values mirror the arguments of the call above.
    EXPECT_EQ("d3d: creation params: flags=42 swap=1 vsync=1 w=640 h=480 fmt=21 bbcount=1 dsformat=77 pflags=0\n"
              "d3d: failed to create device [queried technique not available]\n",
              log.GetText());
    EXPECT_EQ(nullptr, GetD3DDevice());
}

TEST_F(D3D9ContextTest, ResetToANewModeFetchesTheNewSurfaces)
{
    ASSERT_TRUE(MakeDevice(false, 640, 480));
    ASSERT_TRUE(InitializeD3DDevice(m_Window, 800, 600, 60, true, false, 0, m_Buffers));
    EXPECT_FALSE(IsD3DWindowed());
    // The second call found a device and reset it: still one creation in total.
    EXPECT_EQ(1u, m_Runtime.CountCalls(D3D9Call::kCreateDevice));
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, GetD3DDevice()->GetRenderTarget(0, &backBuffer));
    D3DSURFACE_DESC desc = {};
    backBuffer->GetDesc(&desc);
    // GetRenderTarget added a reference; keeping it would fail the live object check in TearDown.
    backBuffer->Release();
    EXPECT_EQ(800u, desc.Width);

    // A reset the runtime refuses is reported with its text.
    m_Runtime.InjectResult(D3D9Call::kReset, D3DERR_OUTOFVIDEOMEMORY);
    LogCapture log;
    EXPECT_FALSE(InitializeD3DDevice(m_Window, 640, 480, 60, true, false, 0, m_Buffers));
    EXPECT_TRUE(log.Contains("D3D device reset failed [out of VRAM]"));
}

TEST_F(D3D9ContextTest, LostDeviceSkipsFramesUntilItIsResetAndUsable)
{
    ASSERT_TRUE(MakeDevice(false, 64, 64));
    // Works on the context that MakeDevice set up and is destroyed before TearDown runs.
    GfxDeviceD3D9 device;
    ASSERT_TRUE(device.BeginFrame());
    EXPECT_FALSE(device.NeedsBeginFrame());
    device.EndFrame();
    EXPECT_TRUE(device.NeedsBeginFrame());
    // The context does not learn of the loss here; it notices when the next present fails.
    m_Runtime.LoseDevices();
    device.PresentFrame();
    EXPECT_TRUE(IsD3DDeviceLost());

    // A mode change now answers lost: no failure, the surfaces stay unfetched.
    const size_t fetched = m_Runtime.CountCalls(D3D9Call::kGetRenderTarget);
    // Succeeds although the device is lost: the new mode has to wait until a reset is possible.
    EXPECT_TRUE(InitializeD3DDevice(m_Window, 64, 64, 0, false, false, 0, m_Buffers));
    EXPECT_TRUE(IsD3DDeviceLost());
    EXPECT_EQ(fetched, m_Runtime.CountCalls(D3D9Call::kGetRenderTarget));

    // Asked twice to show that a refused frame leaves the state as it was and can be tried again.
    EXPECT_FALSE(device.BeginFrame());
    EXPECT_FALSE(device.BeginFrame());
    // From here on the runtime accepts a reset; before it, BeginFrame could only fail.
    m_Runtime.AllowReset();
    // The frame that resets the device does not render; the next one does.
    EXPECT_FALSE(device.BeginFrame());
    // The reset took place inside the BeginFrame that just returned false.
    EXPECT_EQ(m_Runtime.GetLossState(), MemoryD3D9Runtime::LossState::kOperational);
    ASSERT_TRUE(device.BeginFrame());
    EXPECT_FALSE(IsD3DDeviceLost());
    device.Clear(true, true, {1.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    device.EndFrame();
    device.PresentFrame();
    // The last recorded call belongs to PresentFrame, so presenting works again after the reset.
    EXPECT_EQ(D3D_OK, m_Runtime.GetCalls().back().result);
    // The device object unloads the whole context when it goes.
}

TEST(D3D9Utils, ErrorTexts)
{
    // The last two rows take the fallback text, which prints the code in hex without padding.
    // D3D_OK is among them because success has no text of its own.
    const std::pair<HRESULT, const char*> texts[] = {
        {D3DOK_NOAUTOGEN, "no mipmap autogen"},
        {D3DERR_CONFLICTINGRENDERSTATE, "conflicting render states"},
        {D3DERR_DEVICELOST, "device lost"},
        {D3DERR_DEVICENOTRESET, "device not reset"},
        {D3DERR_OUTOFVIDEOMEMORY, "out of VRAM"},
        {D3DERR_INVALIDCALL, "invalid call"},
        {D3DERR_WASSTILLDRAWING, "was still drawing"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "out of memory"},
        {MakeHResult(0x88760820), "unknown error, code 0x88760820"},
        {D3D_OK, "unknown error, code 0x0"},
    };
    for (const auto& [result, text] : texts)
        EXPECT_STREQ(text, D3DErrorText(result));
}

TEST(D3D9Utils, FormatBits)
{
    const std::pair<D3DFORMAT, int> bits[] = {
        {D3DFMT_UNKNOWN, 0}, {D3DFMT_A8R8G8B8, 32},     {D3DFMT_A2R10G10B10, 32}, {D3DFMT_D24S8, 32},
        {D3DFMT_R32F, 32},   {D3DFMT_R5G6B5, 16},       {D3DFMT_X4R4G4B4, 16},    {D3DFMT_D16, 16},
        {D3DFMT_R16F, 16},   {D3DFMT_D16_LOCKABLE, 16}, {kFormatDF16, 16},
    };
    // Listens from before the first lookup: a known format must not print anything.
    LogCapture log;
    for (const auto& [format, expected] : bits)
        EXPECT_EQ(expected, GetD3DFormatBits(format)) << format;
    // Has to come before the L8 lookup, which does print.
    EXPECT_EQ("", log.GetText());
    // A format missing from the function's list counts as 32 bits and is logged. The 32 in the
    // message is not that size but the value of D3DFMT_L8, 50, in hex.
    EXPECT_EQ(32, GetD3DFormatBits(D3DFMT_L8));
    EXPECT_TRUE(log.Contains("Unknown D3D format 32"));
}
} // namespace
