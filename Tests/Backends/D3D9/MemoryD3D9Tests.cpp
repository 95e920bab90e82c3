/*
 * Checks the in-memory Direct3D 9 runtime's own rules: loading, device creation, clears and
 * copies, refusals, lost devices, injected results, the call record and the live object count. The
 * fixture makes a windowed device per test, and pictures are checked by copying a render target
 * into a system-memory surface and reading its pixels. The runtime's record keeps call, arguments
 * and result in order, and tests that index into it clear it first to drop the set-up's entries.
 * References are raw, and a device or surface left behind fails TearDown.
 */
#include "Backends/D3D9/MemoryD3D9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <vector>

using namespace d3d9;

namespace
{
// Asks for an automatic depth surface in a format without stencil bits; the tests that clear
// stencil or fetch the depth surface depend on both.
D3DPRESENT_PARAMETERS Windowed(UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D24X8;
    return parameters;
}

// A windowed 64 x 64 device on the default adapter. Every test must give
// back every reference it took: the runtime counts what is left.
class MemoryD3D9Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Runtime.Load("d3d9.dll"));
        m_D3D = m_Runtime.Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_D3D, nullptr);
        D3DPRESENT_PARAMETERS parameters = Windowed(64, 64);
        ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                              &parameters, &m_Device));
    }

    // Members can be null because set-up stopped early or because a test released the device
    // itself and cleared the pointer. A count of 0 from each Release shows that nothing else still
    // held the object.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            EXPECT_EQ(0u, m_Device->Release());
        }
        if (m_D3D != nullptr)
        {
            EXPECT_EQ(0u, m_D3D->Release());
        }
        EXPECT_EQ(0, m_Runtime.GetLiveObjectCount()) << "a reference was not released";
    }

    // System memory is where GetRenderTargetData can copy to and a lock can read from. The caller
    // releases the surface.
    IDirect3DSurface9* MakeSystemCopy(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8)
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(D3D_OK,
                  m_Device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, &surface, nullptr));
        return surface;
    }

    // Fits formats of 4 bytes per pixel only. Rows are found through Pitch, which may be wider
    // than the picture: pixel (47, 63) lies 63 * Pitch + 188 bytes in.
    uint32_t ReadPixel(IDirect3DSurface9* surface, int x, int y)
    {
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(D3D_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        uint32_t pixel = 0;
        std::memcpy(&pixel, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        EXPECT_EQ(D3D_OK, surface->UnlockRect());
        return pixel;
    }

    MemoryD3D9Runtime m_Runtime;
    IDirect3D9* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
};

TEST_F(MemoryD3D9Test, ClearFillsTheBackBufferAndReadBackCopiesIt)
{
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTarget(0, &backBuffer));
    IDirect3DSurface9* copy = MakeSystemCopy(64, 64);

    // The first clear paints everything red, so pixels outside the later corner have a known
    // colour.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF0000, 1.0f, 0));
    // A rectangle reaching past the target is cut to it.
    const D3DRECT corner{48, 48, 100, 100};
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(backBuffer, copy));

    // The format has no alpha: it reads back full.
    EXPECT_EQ(0xFFFF0000u, ReadPixel(copy, 0, 0));
    // Column 47 is the last one left of the corner and column 48 the first one in it, so both
    // sides of the edge are checked.
    EXPECT_EQ(0xFFFF0000u, ReadPixel(copy, 47, 63));
    EXPECT_EQ(0xFF0000FFu, ReadPixel(copy, 63, 63));
    EXPECT_EQ(0xFF0000FFu, ReadPixel(copy, 48, 48));

    copy->Release();
    backBuffer->Release();
}

TEST_F(MemoryD3D9Test, StretchRectScalesBetweenRenderTargets)
{
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTarget(0, &backBuffer));
    ASSERT_EQ(D3D_OK,
              m_Device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr));
    const D3DRECT left{0, 0, 32, 64};
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));

    ASSERT_EQ(D3D_OK, m_Device->StretchRect(backBuffer, nullptr, target, nullptr, D3DTEXF_POINT));
    IDirect3DSurface9* copy = MakeSystemCopy(16, 16);
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(target, copy));
    // Shrinking 64 columns to 16 takes four to one: target column 7 comes from columns 28 to 31,
    // still white, and column 8 from 32 to 35, already green.
    EXPECT_EQ(0xFFFFFFFFu, ReadPixel(copy, 7, 3));
    EXPECT_EQ(0xFF00FF00u, ReadPixel(copy, 8, 3));

    copy->Release();
    target->Release();
    backBuffer->Release();
}

// A call expected to answer D3DERR_INVALIDCALL, given the device, its back buffer and a 64 x 64
// system-memory surface.
struct RefusedCase
{
    const char* what;
    std::function<HRESULT(IDirect3DDevice9&, IDirect3DSurface9& backBuffer, IDirect3DSurface9& systemCopy)> call;
};

TEST_F(MemoryD3D9Test, RefusesWhatTheRuntimeRefuses)
{
    // Where a one-line case needs a step to succeed first, the lambda answers 0, which is D3D_OK,
    // if that step fails; the comparison then fails instead of passing for the wrong reason.
    const RefusedCase cases[] = {
        {"a second BeginScene", [](auto& d, auto&, auto&) { return d.BeginScene() == D3D_OK ? d.BeginScene() : 0; }},
        {"EndScene without a scene", [](auto& d, auto&, auto&) { return d.EndScene(); }},
        {"Present inside a scene", [](auto& d, auto&, auto&)
         { return d.BeginScene() == D3D_OK ? d.Present(nullptr, nullptr, nullptr, nullptr) : 0; }},
        {"clearing stencil of a format without one",
         [](auto& d, auto&, auto&) { return d.Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0); }},
        {"clearing depth with no depth surface",
         [](auto& d, auto&, auto&) {
             return d.SetDepthStencilSurface(nullptr) == D3D_OK ? d.Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0) : 0;
         }},
        {"rectangles without their array",
         [](auto& d, auto&, auto&) { return d.Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }},
        {"no first render target", [](auto& d, auto&, auto&) { return d.SetRenderTarget(0, nullptr); }},
        {"a render target past the fourth", [](auto& d, auto& b, auto&) { return d.SetRenderTarget(4, &b); }},
        {"a system-memory surface as render target", [](auto& d, auto&, auto& s) { return d.SetRenderTarget(1, &s); }},
        {"reading back into a smaller surface",
         [](auto& d, auto& b, auto&)
         {
             IDirect3DSurface9* small = nullptr;
             d.CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr);
             const HRESULT result = d.GetRenderTargetData(&b, small);
             // Released whatever the result was, because a leaked surface would show in the final
             // count.
             small->Release();
             return result;
         }},
        {"reading back into video memory",
         [](auto& d, auto& b, auto&)
         {
             IDirect3DSurface9* plain = nullptr;
             d.CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr);
             const HRESULT result = d.GetRenderTargetData(&b, plain);
             plain->Release();
             return result;
         }},
        {"stretching into system memory",
         [](auto& d, auto& b, auto& s) { return d.StretchRect(&b, nullptr, &s, nullptr, D3DTEXF_NONE); }},
        {"stretching onto an overlapping area of the same surface",
         [](auto& d, auto& b, auto&)
         {
             // The two areas share the square from 16 to 32 in both directions.
             const RECT from{0, 0, 32, 32}, to{16, 16, 48, 48};
             return d.StretchRect(&b, &from, &b, &to, D3DTEXF_NONE);
         }},
        {"locking a back buffer made without the lockable flag",
         [](auto&, auto& b, auto&)
         {
             D3DLOCKED_RECT locked;
             return b.LockRect(&locked, nullptr, 0);
         }},
        {"locking twice",
         [](auto&, auto&, auto& s)
         {
             D3DLOCKED_RECT locked;
             const HRESULT first = s.LockRect(&locked, nullptr, 0);
             const HRESULT second = s.LockRect(&locked, nullptr, 0);
             // Unlocks for the first lock only; the second one, when refused, holds nothing.
             if (first == D3D_OK)
                 s.UnlockRect();
             return second;
         }},
        {"locking outside the surface",
         [](auto&, auto&, auto& s)
         {
             D3DLOCKED_RECT locked;
             // The surface is 64 x 64, so a corner at 70 lies outside although the rectangle
             // begins inside.
             const RECT outside{60, 60, 70, 70};
             return s.LockRect(&locked, &outside, 0);
         }},
        {"a reset while the caller holds the back buffer",
         [](auto& d, auto&, auto&)
         {
             // The parameters are good ones; the reset is refused because the loop below still
             // holds its back buffer reference.
             D3DPRESENT_PARAMETERS parameters = Windowed(32, 32);
             return d.Reset(&parameters);
         }},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(D3D_OK, m_Device->GetRenderTarget(0, &backBuffer));
        IDirect3DSurface9* systemCopy = MakeSystemCopy(64, 64);
        EXPECT_EQ(D3DERR_INVALIDCALL, c.call(*m_Device, *backBuffer, *systemCopy));
        // Both surfaces go back before the device does, so that no reference outlives the device
        // it came from.
        systemCopy->Release();
        backBuffer->Release();
        // Each case starts from a fresh device.
        m_Device->Release();
        // Some cases leave state behind, such as an open scene or a removed depth surface, which
        // would alter the next refusal.
        D3DPRESENT_PARAMETERS parameters = Windowed(64, 64);
        ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                              &parameters, &m_Device));
    }
}

TEST_F(MemoryD3D9Test, ResetTakesOnlyParametersTheAdapterOffers)
{
    D3DPRESENT_PARAMETERS parameters = Windowed(333, 222);
    parameters.Windowed = 0;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(&parameters)) << "no full-screen mode of that size";
    parameters = Windowed(64, 64);
    parameters.AutoDepthStencilFormat = D3DFMT_D32;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(&parameters)) << "a depth format the adapter lacks";
    parameters = Windowed(800, 600);
    parameters.Windowed = 0;
    ASSERT_EQ(D3D_OK, m_Device->Reset(&parameters));
    // Reset makes the automatic depth surface anew in the back buffer's size, which its height
    // shows.
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetDepthStencilSurface(&depth));
    D3DSURFACE_DESC desc = {};
    depth->GetDesc(&desc);
    EXPECT_EQ(600u, desc.Height);
    depth->Release();
}

TEST_F(MemoryD3D9Test, LostDeviceAnswersLostUntilResetAfterItMayBe)
{
    m_Runtime.LoseDevices();
    D3DPRESENT_PARAMETERS parameters = Windowed(32, 32);
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->TestCooperativeLevel());
    // Reset is refused as long as the runtime has not allowed it, with the lost answer rather than
    // D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->Reset(&parameters));
    // Drawing calls are taken and do nothing.
    EXPECT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));

    m_Runtime.AllowReset();
    // The device still needs a reset, but the changed answer tells the caller that Reset may now
    // be tried.
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    ASSERT_EQ(D3D_OK, m_Device->Reset(&parameters));
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());

    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTarget(0, &backBuffer));
    D3DSURFACE_DESC desc = {};
    backBuffer->GetDesc(&desc);
    // Set-up made it 64 wide, so 32 shows that the new parameters took effect.
    EXPECT_EQ(32u, desc.Width);
    backBuffer->Release();
}

TEST_F(MemoryD3D9Test, InjectedResultsAnswerTheNextCallsThenTheRuntimeAgain)
{
    m_Runtime.ClearCalls();
    m_Runtime.InjectResult(D3D9Call::kBeginScene, D3DERR_DRIVERINTERNALERROR, 2);
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, m_Device->BeginScene());
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, m_Device->BeginScene());
    // Succeeds because the injected failures opened no scene; a second BeginScene in an open one
    // would be refused.
    EXPECT_EQ(D3D_OK, m_Device->BeginScene());
    EXPECT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_ZENABLE, 1));
    EXPECT_EQ(D3D_OK, m_Device->EndScene());

    const std::span<const D3D9CallRecord> calls = m_Runtime.GetCalls();
    // Three BeginScene calls, one SetRenderState and one EndScene: injected failures are recorded
    // too, and index 3 is the render state.
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, calls[0].result);
    EXPECT_EQ(D3D9Call::kSetRenderState, calls[3].call);
    EXPECT_EQ(static_cast<uint32_t>(D3DRS_ZENABLE), calls[3].first);
    DWORD value = 0;
    ASSERT_EQ(D3D_OK, m_Device->GetRenderState(D3DRS_ZENABLE, &value));
    EXPECT_EQ(1u, value);
}

// The whole render-state table as GetRenderState reads it back.
std::vector<DWORD> ReadRenderStates(IDirect3DDevice9& device)
{
    // Entries start at zero, so a state that GetRenderState did not fill in compares equal in both
    // readings.
    std::vector<DWORD> states(kRenderStateCount);
    for (DWORD state = 0; state < kRenderStateCount; ++state)
        device.GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &states[state]);
    return states;
}

// One SetRenderState call; the table must take value only when expected is D3D_OK.
struct RenderStateCase
{
    const char* what;
    uint32_t state;
    DWORD value;
    HRESULT injected; // D3D_OK for none
    HRESULT expected;
};

TEST_F(MemoryD3D9Test, SetRenderStateKeepsOnlyWhatItTakesAndRecordsEveryCall)
{
    const RenderStateCase cases[] = {
        {"the first entry of the table", 0, 7, D3D_OK, D3D_OK},
        {"the last entry of the table", kRenderStateCount - 1, 0xFFFFFFFFu, D3D_OK, D3D_OK},
        {"one past the table", kRenderStateCount, 5, D3D_OK, D3DERR_INVALIDCALL},
        {"the largest state number", 0xFFFFFFFFu, 5, D3D_OK, D3DERR_INVALIDCALL},
        {"an injected failure", D3DRS_ZENABLE, 12345, D3DERR_DRIVERINTERNALERROR, D3DERR_DRIVERINTERNALERROR},
        {"an injected failure of a state past the table", kRenderStateCount, 5, D3DERR_DRIVERINTERNALERROR,
         D3DERR_DRIVERINTERNALERROR},
    };
    for (const RenderStateCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The whole table is taken beforehand, so the comparison at the end also catches a refused
        // value written to some other state.
        std::vector<DWORD> expectedStates = ReadRenderStates(*m_Device);
        // Also keeps the index in range: the cases past the table all expect a failure.
        if (c.expected == D3D_OK)
            expectedStates[c.state] = c.value;
        if (c.injected != D3D_OK)
            m_Runtime.InjectResult(D3D9Call::kSetRenderState, c.injected);
        // Comes after the injection: clearing the records leaves pending injected results in
        // place.
        m_Runtime.ClearCalls();

        EXPECT_EQ(c.expected, m_Device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(c.state), c.value));
        ASSERT_EQ(1u, m_Runtime.GetCalls().size());
        const D3D9CallRecord& record = m_Runtime.GetCalls()[0];
        EXPECT_EQ(D3D9Call::kSetRenderState, record.call);
        EXPECT_EQ(c.state, record.first);
        EXPECT_EQ(c.value, record.second);
        EXPECT_EQ(c.expected, record.result);
        // SetRenderState has two arguments, so the third slot stays zero.
        EXPECT_EQ(0u, record.third);
        EXPECT_EQ(expectedStates, ReadRenderStates(*m_Device));
    }
}

TEST(MemoryD3D9Records, AFreshRuntimeHasNoCallsAndClearingNothingKeepsItSo)
{
    // Made without the fixture, whose set-up already records calls.
    MemoryD3D9Runtime runtime;
    EXPECT_TRUE(runtime.GetCalls().empty());
    runtime.ClearCalls();
    EXPECT_TRUE(runtime.GetCalls().empty());
    EXPECT_EQ(0u, runtime.CountCalls(D3D9Call::kLoadLibrary));
    ASSERT_TRUE(runtime.Load("d3d9.dll"));
    ASSERT_EQ(1u, runtime.GetCalls().size());
    EXPECT_EQ(D3D9Call::kLoadLibrary, runtime.GetCalls()[0].call);
}

// Call i of a run: every seventh names a state past the table and is refused.
D3D9CallRecord ExpectedRenderStateCall(uint32_t i)
{
    // True for i = 6, 13, 20 and so on; the state is then kRenderStateCount + i, past the table.
    const bool refused = i % 7 == 6;
    // The product wraps modulo 2^32, and an odd factor gives each i a value of its own: 1 gives
    // 2654435761 and 2 gives 1013904226.
    return {D3D9Call::kSetRenderState, refused ? kRenderStateCount + i : i % kRenderStateCount, i * 2654435761u,
            refused ? D3DERR_INVALIDCALL : D3D_OK, 0};
}

TEST_F(MemoryD3D9Test, RecordsStayInOrderAsTheirStorageGrowsAndIsCleared)
{
    // A short run over the set-up's records, a long one that makes the
    // storage grow several times, then a shorter one in the room it left.
    for (const uint32_t count : {3u, 5000u, 701u})
    {
        SCOPED_TRACE(count);
        m_Runtime.ClearCalls();
        for (uint32_t i = 0; i < count; ++i)
        {
            const D3D9CallRecord expected = ExpectedRenderStateCall(i);
            m_Device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(expected.first), expected.second);
            ASSERT_EQ(i + 1, m_Runtime.GetCalls().size());
        }
        // Taken after the last call of the run, since a span from before could point at storage
        // that growth has replaced.
        const std::span<const D3D9CallRecord> calls = m_Runtime.GetCalls();
        for (uint32_t i = 0; i < count; ++i)
        {
            const D3D9CallRecord expected = ExpectedRenderStateCall(i);
            ASSERT_EQ(D3D9Call::kSetRenderState, calls[i].call) << i;
            ASSERT_EQ(expected.first, calls[i].first) << i;
            ASSERT_EQ(expected.second, calls[i].second) << i;
            ASSERT_EQ(expected.result, calls[i].result) << i;
            ASSERT_EQ(0u, calls[i].third) << i;
        }
        EXPECT_EQ(count, m_Runtime.CountCalls(D3D9Call::kSetRenderState));
    }
}

TEST_F(MemoryD3D9Test, EverySurfaceHandedOutIsAReferenceTheLeakCountSees)
{
    IDirect3DSurface9* first = nullptr;
    IDirect3DSurface9* second = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetDepthStencilSurface(&first));
    ASSERT_EQ(D3D_OK, m_Device->GetDepthStencilSurface(&second));
    EXPECT_EQ(first, second);
    first->Release();
    m_Device->Release();
    // Keeps TearDown from releasing the device a second time. Two objects are then left, the
    // Direct3D object and the depth surface.
    m_Device = nullptr;
    // The device and its back buffer are gone; the depth surface still has a holder.
    EXPECT_EQ(2, m_Runtime.GetLiveObjectCount());
    EXPECT_EQ(0u, second->Release());
}

TEST(MemoryD3D9Library, LoadsOnlyItsLibraryAndEntryPointAndSdkVersion)
{
    MemoryD3D9Runtime runtime;
    EXPECT_FALSE(runtime.Load("d3d8.dll"));
    // A refused library leaves nothing loaded, so even the right entry point is not found yet.
    EXPECT_FALSE(runtime.FindEntryPoint("Direct3DCreate9"));
    ASSERT_TRUE(runtime.Load("d3d9.dll"));
    EXPECT_FALSE(runtime.FindEntryPoint("Direct3DCreate8"));
    EXPECT_TRUE(runtime.FindEntryPoint("Direct3DCreate9"));
    // 31 is not D3D_SDK_VERSION, so no object is made.
    EXPECT_EQ(nullptr, runtime.Direct3DCreate9(31));
    runtime.InjectResult(D3D9Call::kDirect3DCreate9, E_FAIL);
    EXPECT_EQ(nullptr, runtime.Direct3DCreate9(D3D_SDK_VERSION));
    // The injected failure answered one call and is used up, so the same call now succeeds.
    IDirect3D9* d3d = runtime.Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    EXPECT_EQ(0u, d3d->Release());
    // Zero also shows that the two failed creations left no object behind.
    EXPECT_EQ(0, runtime.GetLiveObjectCount());
}
} // namespace
