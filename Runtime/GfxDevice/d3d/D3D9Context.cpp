/*
 * Loads the Direct3D 9 runtime, works out what the default adapter can do, and creates or resets
 * the one device of the process. All of it works on a single file-level state record. Loading
 * fills the list of device combinations, a mode request scores that list into presentation
 * parameters, and these go to device creation or to a reset. The surfaces are fetched again after
 * each success. The order is load, initialize, release the device, unload; resources that block a
 * reset must be given back before a mode change.
 */
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

using namespace d3d9;

namespace
{
// Holds counted references to the Direct3D object, the device and both surfaces, so each needs its
// Release before its pointer is dropped. The library is only borrowed from GetD3D9Library and is
// freed, not deleted.
struct D3D9ContextState
{
    D3D9Library* library = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depthSurface = nullptr;
    HWND window = nullptr;
    // The values as requested. Creation and reset work on copies, because the runtime may write
    // into the structure it is given.
    D3DPRESENT_PARAMETERS parameters = {};
    // Refreshed only while windowed, so during full screen it still describes the desktop and not
    // the mode the program set.
    D3DDISPLAYMODE desktopMode = {};
    // Starts true so that the first initialization reads the desktop mode. Later it changes only
    // after a creation or reset has been accepted.
    bool windowed = true;
    bool hasDepth = false;
    bool inScene = false;
    bool mixedVertexProcessing = false;
    bool lost = false;
    D3DFORMAT depthFormat = D3DFMT_D16;
    // Height and depth format of the current target, which may be a render texture and not the
    // back buffer.
    int renderTargetHeight = 0;
    D3D9Enumeration enumeration;
};

D3D9ContextState s_Context;

// The order matters: the first format with a usable mode becomes the enumeration's adapter format.
constexpr D3DFORMAT kAdapterFormatCandidates[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};
// Combinations are listed in this order, and on equal scores the earlier one is chosen.
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                            D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
// In order of preference, since the chooser takes the first one that the adapter accepts for a
// combination.
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4,
                                       D3DFMT_D16,   D3DFMT_D15S1, D3DFMT_D32};
constexpr int kMaxMultiSampleType = 16;

bool IsUsableModeFormat(D3DFORMAT format)
{
    return (format >= 20 && format <= 26) || format == 30 || format == 31 || format == 35;
}

// Gives the format of the same layout with alpha in place of the unused bits, or the format itself
// when it has no such twin here. Scoring uses it to prefer a back buffer with alpha that still
// matches the display.
D3DFORMAT AlphaTwin(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_X8R8G8B8:
        return D3DFMT_A8R8G8B8;
    case D3DFMT_X4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case D3DFMT_X1R5G5B5:
        return D3DFMT_A1R5G5B5;
    default:
        return format;
    }
}

bool HasAlpha(D3DFORMAT format)
{
    return format == 21 || format == 25 || format == 26 || format == 29 || format == 31 || format == 35;
}

// Drops the references and clears the pointers, so a second call does nothing. It has to run
// before a device reset, which Direct3D 9 refuses while swap chain surfaces are still referenced.
void ReleaseSurfaces()
{
    if (s_Context.backBuffer != nullptr)
        s_Context.backBuffer->Release();
    if (s_Context.depthSurface != nullptr)
        s_Context.depthSurface->Release();
    s_Context.backBuffer = nullptr;
    s_Context.depthSurface = nullptr;
}

// Both getters add a reference that this state then owns. Releasing the old pair first keeps
// repeated calls from leaking. It reads whatever targets are bound at that moment, so the swap
// chain's own surfaces must be bound when it is called.
void FetchSurfaces()
{
    ReleaseSurfaces();
    s_Context.device->GetRenderTarget(0, &s_Context.backBuffer);
    s_Context.device->GetDepthStencilSurface(&s_Context.depthSurface);
}

void FreeLibrary()
{
    s_Context.library->Free();
    s_Context.library = nullptr;
}

// The object goes first, because its code lives in the library that is unloaded next.
void ReleaseObjectAndLibrary()
{
    s_Context.d3d->Release();
    s_Context.d3d = nullptr;
    FreeLibrary();
}

// Tries each adapter format with each back-buffer format, full screen before windowed, and keeps a
// combination only if it has at least one depth format and one multisample type. The chooser
// relies on this when it takes the front of both lists without a check.
void EnumerateD3DDeviceCombos(IDirect3D9& d3d, const std::vector<D3DFORMAT>& adapterFormats, const D3DCAPS9& caps)
{
    for (D3DFORMAT adapterFormat : adapterFormats)
    {
        for (D3DFORMAT backBufferFormat : kBackBufferFormats)
        {
            for (BOOL windowed : {0, 1})
            {
                if (FAILED(d3d.CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat, backBufferFormat,
                                               windowed)))
                    continue;
                D3D9DeviceCombo combo;
                combo.adapterFormat = adapterFormat;
                combo.backBufferFormat = backBufferFormat;
                combo.windowed = windowed != 0;
                for (D3DFORMAT depth : kDepthFormats)
                {
                    // Two questions are needed: whether the format works as a depth surface at
                    // all, and whether it can be paired with this back buffer.
                    if (SUCCEEDED(d3d.CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                                        D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)) &&
                        SUCCEEDED(d3d.CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                                             backBufferFormat, depth)))
                        combo.depthFormats.push_back(depth);
                }
                if (combo.depthFormats.empty())
                    continue;
                // Counting upward keeps the type list ascending, which the chooser needs to find
                // the largest type within its limit. The quality count is pushed in the same step
                // so both lists share their indices.
                for (int type = 0; type <= kMaxMultiSampleType; ++type)
                {
                    DWORD qualities = 0;
                    if (SUCCEEDED(d3d.CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBufferFormat,
                                                                 windowed, static_cast<D3DMULTISAMPLE_TYPE>(type),
                                                                 &qualities)))
                    {
                        combo.multiSampleTypes.push_back(static_cast<D3DMULTISAMPLE_TYPE>(type));
                        combo.multiSampleQualities.push_back(qualities);
                    }
                }
                if (combo.multiSampleTypes.empty())
                    continue;
                // The check above covered the back-buffer format only. A depth surface must have
                // the same multisample type as its target, so pairs the adapter refuses are
                // recorded with the combination.
                for (D3DFORMAT depth : combo.depthFormats)
                {
                    for (D3DMULTISAMPLE_TYPE type : combo.multiSampleTypes)
                    {
                        if (FAILED(d3d.CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, depth, windowed,
                                                                  type, nullptr)))
                            combo.conflicts.push_back({depth, type});
                    }
                }
                // The intervals are a property of the adapter, so every combination gets the same
                // two answers.
                combo.presentImmediate = (caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE) != 0;
                combo.presentIntervalOne = (caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE) != 0;
                s_Context.enumeration.combos.push_back(std::move(combo));
            }
        }
    }
}

// Collects the distinct display formats that have a usable mode, then builds the combinations from
// them. Answers false if the caps can't be read or no combination is left.
bool EnumerateD3DAdapterModes(IDirect3D9& d3d)
{
    D3D9Enumeration& enumeration = s_Context.enumeration;
    // A later load must not add to the combinations of an earlier one.
    enumeration = {};
    std::vector<D3DFORMAT> adapterFormats;
    for (D3DFORMAT candidate : kAdapterFormatCandidates)
    {
        const UINT count = d3d.GetAdapterModeCount(D3DADAPTER_DEFAULT, candidate);
        for (UINT i = 0; i < count; ++i)
        {
            D3DDISPLAYMODE mode = {};
            if (FAILED(d3d.EnumAdapterModes(D3DADAPTER_DEFAULT, candidate, i, &mode)))
                continue;
            // Both dimensions have to reach the minimum: 640x480 passes, while 640x360 is dropped
            // for its height.
            if (mode.Width < 512 || mode.Height < 384 || !IsUsableModeFormat(mode.Format))
                continue;
            if (std::find(adapterFormats.begin(), adapterFormats.end(), mode.Format) == adapterFormats.end())
            {
                // Must be tested before the push below, while an empty list still means that this
                // is the first format found.
                if (adapterFormats.empty())
                    enumeration.adapterFormat = mode.Format;
                adapterFormats.push_back(mode.Format);
            }
        }
    }
    D3DCAPS9 caps = {};
    if (FAILED(d3d.GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)))
        return false;
    // Gives 8 without hardware transform and lighting, 14 with it, and 15 when the adapter offers
    // a pure device as well.
    if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0)
        enumeration.vertexProcessing = 14 + ((caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0 ? 1 : 0);
    else
        enumeration.vertexProcessing = 8;
    EnumerateD3DDeviceCombos(d3d, adapterFormats, caps);
    return !enumeration.combos.empty();
}

int SamplesInUse(const D3DPRESENT_PARAMETERS& parameters)
{
    return parameters.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE ? static_cast<int>(parameters.MultiSampleQuality)
                                                                    : static_cast<int>(parameters.MultiSampleType);
}

// Resets the device with the stored parameters. A lost device counts as success but leaves both
// surface pointers null, as does a failure. A successful reset doesn't clear the lost flag; that
// is left to SetD3DDeviceLost.
bool ResetDevice()
{
    ReleaseSurfaces();
    D3DPRESENT_PARAMETERS copy = s_Context.parameters;
    const HRESULT result = s_Context.device->Reset(&copy);
    if (result == D3DERR_DEVICELOST)
    {
        s_Context.lost = true;
        return true;
    }
    if (FAILED(result))
    {
        ErrorString(FormatString("D3D device reset failed [%s]", D3DErrorText(result)));
        return false;
    }
    FetchSurfaces();
    return true;
}

// Picks where vertices are processed: in software without hardware transform and lighting, in
// hardware for vertex shaders above 1.0, otherwise mixed. Also sets the mixed flag, clearing it
// first so that an earlier device's answer doesn't linger. The FPU flag keeps Direct3D from
// lowering the calling thread's floating-point precision.
DWORD BehaviourFlags(const D3DCAPS9& caps)
{
    DWORD flags = D3DCREATE_FPU_PRESERVE;
    s_Context.mixedVertexProcessing = false;
    if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0)
        return flags | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (D3DSHADER_VERSION_NUMBER(caps.VertexShaderVersion) > 0x0100)
        return flags | D3DCREATE_HARDWARE_VERTEXPROCESSING;
    s_Context.mixedVertexProcessing = true;
    return flags | D3DCREATE_MIXED_VERTEXPROCESSING;
}

// Expects the presentation parameters to be chosen already and the Direct3D object to exist. On
// failure it prints the parameters as requested and leaves the device null, so the next
// initialization tries creation again.
bool CreateDevice(HWND window)
{
    IDirect3D9& d3d = *s_Context.d3d;
    UINT adapter = D3DADAPTER_DEFAULT;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    const UINT adapterCount = d3d.GetAdapterCount();
    if (adapterCount > 0)
    {
        D3DADAPTER_IDENTIFIER9 identifier = {};
        if (SUCCEEDED(d3d.GetAdapterIdentifier(adapterCount - 1, 0, &identifier)))
        {
            // The search below needs a terminated string, whatever the driver filled in.
            identifier.Description[sizeof(identifier.Description) - 1] = '\0';
            // A performance tool's adapter takes the reference device.
            if (std::strstr(identifier.Description, "NVPerfHUD") != nullptr)
            {
                adapter = adapterCount - 1;
                deviceType = D3DDEVTYPE_REF;
            }
        }
    }
    const DWORD flags = BehaviourFlags(GetD3DCaps());
    // A new device has no open scene.
    s_Context.inScene = false;
    D3DPRESENT_PARAMETERS copy = s_Context.parameters;
    const HRESULT result = d3d.CreateDevice(adapter, deviceType, window, flags, &copy, &s_Context.device);
    if (FAILED(result))
    {
        const D3DPRESENT_PARAMETERS& p = s_Context.parameters;
        PrintToConsole("d3d: creation params: flags=%x swap=%i vsync=%x w=%i h=%i fmt=%i bbcount=%i dsformat=%i "
                       "pflags=%x\n",
                       flags, static_cast<int>(p.SwapEffect), p.PresentationInterval,
                       static_cast<int>(p.BackBufferWidth), static_cast<int>(p.BackBufferHeight),
                       static_cast<int>(p.BackBufferFormat), static_cast<int>(p.BackBufferCount),
                       static_cast<int>(p.AutoDepthStencilFormat), p.Flags);
        PrintToConsole("d3d: failed to create device [%s]\n", D3DErrorText(result));
        s_Context.device = nullptr;
        return false;
    }
    return true;
}
} // namespace

// Each step depends on the one before, and a failing step releases only what exists by then: the
// library alone up to the object's creation, afterwards the object and then the library.
bool LoadD3D9()
{
    D3D9Library& library = GetD3D9Library();
    if (!library.Load("d3d9.dll"))
    {
        PrintToConsole("d3d: no D3D9 installed\n");
        return false;
    }
    s_Context.library = &library;
    if (!library.FindEntryPoint("Direct3DCreate9"))
    {
        PrintToConsole("d3d: Direct3DCreate9 not found\n");
        FreeLibrary();
        return false;
    }
    s_Context.d3d = library.Direct3DCreate9(D3D_SDK_VERSION);
    if (s_Context.d3d == nullptr)
    {
        PrintToConsole("d3d: no 9.0c available\n");
        FreeLibrary();
        return false;
    }
    D3DDISPLAYMODE mode = {};
    if (FAILED(s_Context.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
    {
        PrintToConsole("d3d: failed to get adapter mode\n");
        ReleaseObjectAndLibrary();
        return false;
    }
    // Asks for a windowed hardware device in the current desktop format, before the longer
    // enumeration is started.
    if (FAILED(s_Context.d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, mode.Format, 1)))
    {
        PrintToConsole("d3d: no hardware acceleration\n");
        ReleaseObjectAndLibrary();
        return false;
    }
    if (!EnumerateD3DAdapterModes(*s_Context.d3d))
    {
        PrintToConsole("d3d: no video modes available\n");
        s_Context.enumeration = {};
        ReleaseObjectAndLibrary();
        return false;
    }
    return true;
}

// ReleaseD3DDevice has to come first: the whole state is overwritten at the end, and device or
// surface pointers still held would be lost without their Release. Calling it with nothing loaded
// is harmless, as both pointers are tested.
void UnloadD3D9()
{
    s_Context.enumeration = {};
    if (s_Context.d3d != nullptr)
        s_Context.d3d->Release();
    s_Context.d3d = nullptr;
    if (s_Context.library != nullptr)
        FreeLibrary();
    // The next load starts as the process did.
    s_Context = D3D9ContextState();
}

void ChooseD3DPresentParameters(const D3D9Enumeration& enumeration, int width, int height, D3DFORMAT desktopFormat,
                                bool windowed, bool vsync, int samples, D3DPRESENT_PARAMETERS& parameters)
{
    const D3D9DeviceCombo* best = nullptr;
    // Below the lowest possible score, so a combination scoring 0 is still taken over none.
    int bestScore = -1;
    for (const D3D9DeviceCombo& combo : enumeration.combos)
    {
        // A window can't change the display mode, so a windowed combination must use the desktop's
        // format. Full screen may use another and merely scores lower.
        if (combo.windowed != windowed || (windowed && combo.adapterFormat != desktopFormat))
            continue;
        // Ranges from 0 to 3. On an X8R8G8B8 desktop with the same adapter format, an A8R8G8B8
        // back buffer gets 1+1+1=3, while X8R8G8B8 gets only 1 for the matching desktop.
        const int score = (desktopFormat == combo.adapterFormat ? 1 : 0) +
                          (combo.backBufferFormat == AlphaTwin(combo.adapterFormat) ? 1 : 0) +
                          (HasAlpha(combo.backBufferFormat) ? 1 : 0);
        if (score > bestScore)
        {
            best = &combo;
            bestScore = score;
        }
    }
    if (best == nullptr)
    {
        parameters.BackBufferFormat = desktopFormat;
        parameters.AutoDepthStencilFormat = D3DFMT_D16;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
        parameters.MultiSampleQuality = 0;
        return;
    }
    parameters.BackBufferFormat = best->backBufferFormat;
    parameters.AutoDepthStencilFormat = best->depthFormats.front();
    // Stays in force when the adapter doesn't offer the interval that vsync asks for.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (vsync && best->presentIntervalOne)
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    else if (!vsync && best->presentImmediate)
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

    // The sizes are passed in bytes per pixel, hence the division of the bit counts by 8.
    const int fitted = FitAntiAliasingToVideoMemory(width, height, GetD3DFormatBits(best->backBufferFormat) / 8,
                                                    GetD3DFormatBits(desktopFormat) / 8,
                                                    GetD3DFormatBits(parameters.AutoDepthStencilFormat) / 8, samples);
    D3DMULTISAMPLE_TYPE type = best->multiSampleTypes.front();
    if (fitted >= 2)
    {
        // The list ascends, so the last type that fits is the largest. With types 0, 2, 4 and 8
        // and a limit of 6, the loop ends on 4. A limit below 2 skips it and keeps the first type
        // listed.
        for (D3DMULTISAMPLE_TYPE listed : best->multiSampleTypes)
        {
            if (static_cast<int>(listed) <= fitted)
                type = listed;
        }
    }
    parameters.MultiSampleType = type;
    parameters.MultiSampleQuality = 0;
}

// Chooses the presentation, reports the buffer sizes, then resets the existing device or creates
// the first one. The reported sizes and the recorded target height and depth format are already
// written when the device step fails; the window and the windowed flag change only on success.
bool InitializeD3DDevice(HWND window, int width, int height, int refreshRate, bool fullscreen, bool vsync,
                         int antiAliasing, D3DScreenBuffers& outBuffers)
{
    if (s_Context.d3d == nullptr)
        return false;
    if (s_Context.windowed)
    {
        D3DDISPLAYMODE mode = {};
        const HRESULT result = s_Context.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
        if (FAILED(result))
        {
            PrintToConsole("d3d initialize: failed to get adapter display mode [%s]\n", D3DErrorText(result));
            return false;
        }
        s_Context.desktopMode = mode;
    }

    D3DPRESENT_PARAMETERS& p = s_Context.parameters;
    p = {};
    p.hDeviceWindow = window;
    // A negative size would turn into a huge unsigned number, so it is raised to 0.
    p.BackBufferWidth = static_cast<UINT>(std::max(width, 0));
    p.BackBufferHeight = static_cast<UINT>(std::max(height, 0));
    // Direct3D requires a refresh rate of 0 for a windowed swap chain.
    p.FullScreen_RefreshRateInHz = fullscreen ? static_cast<UINT>(std::max(refreshRate, 0)) : 0;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = fullscreen ? 0 : 1;
    p.EnableAutoDepthStencil = 1;
    s_Context.hasDepth = true;
    // Some drivers show garbage with a multisampled full-screen swap chain.
    if (fullscreen && GetGraphicsCaps().buggyFullscreenAA)
        antiAliasing = 1;
    ChooseD3DPresentParameters(s_Context.enumeration, width, height, s_Context.desktopMode.Format, !fullscreen, vsync,
                               antiAliasing, p);

    outBuffers.backBufferBytes = GetD3DFormatBits(p.BackBufferFormat) / 8;
    outBuffers.desktopBytes = GetD3DFormatBits(s_Context.desktopMode.Format) / 8;
    outBuffers.depthBytes = GetD3DFormatBits(p.AutoDepthStencilFormat) / 8;
    outBuffers.samples = SamplesInUse(p);
    s_Context.renderTargetHeight = height;
    s_Context.depthFormat = p.AutoDepthStencilFormat;

    if (s_Context.device != nullptr)
    {
        // A reset must not fall inside a scene. The open one is ended here and begun again
        // afterwards, so a caller in the middle of a frame can still end its scene. If the device
        // is lost, no scene is reopened and the flag stays false.
        const bool wasInScene = s_Context.inScene;
        if (wasInScene)
        {
            s_Context.device->EndScene();
            s_Context.inScene = false;
        }
        if (!ResetDevice())
            return false;
        s_Context.windowed = !fullscreen;
        if (wasInScene && !s_Context.lost)
        {
            s_Context.device->BeginScene();
            s_Context.inScene = true;
        }
    }
    else
    {
        if (!CreateDevice(window))
            return false;
        s_Context.windowed = !fullscreen;
        s_Context.lost = false;
        FetchSurfaces();
    }
    s_Context.window = window;
    return true;
}

// Doesn't end or reopen a scene as InitializeD3DDevice does, so it belongs between scenes.
bool ResetD3DDevice9()
{
    if (s_Context.device == nullptr)
        return false;
    if (!ResetDevice())
        return false;
    s_Context.windowed = s_Context.parameters.Windowed != 0;
    return true;
}

void AcquireD3DBackBuffer()
{
    if (s_Context.device != nullptr)
        FetchSurfaces();
}

// Undoes a switch to a render texture, both on the device and in the recorded height, depth format
// and depth flag, which must agree with what is bound.
void RestoreD3DBackBuffer()
{
    if (s_Context.device == nullptr)
        return;
    s_Context.device->SetRenderTarget(0, s_Context.backBuffer);
    s_Context.device->SetDepthStencilSurface(s_Context.depthSurface);
    s_Context.renderTargetHeight = static_cast<int>(s_Context.parameters.BackBufferHeight);
    s_Context.depthFormat = s_Context.parameters.AutoDepthStencilFormat;
    s_Context.hasDepth = s_Context.depthSurface != nullptr;
}

// Only records the values; binding the surfaces on the device is the caller's part.
void SetD3DRenderTarget(int height, D3DFORMAT depthFormat)
{
    s_Context.renderTargetHeight = height;
    s_Context.depthFormat = depthFormat;
    s_Context.hasDepth = depthFormat != D3DFMT_UNKNOWN;
}

// The surfaces are given back before the device that made them. The presentation parameters and
// the Direct3D object stay, so a device can be created again without a new load.
void ReleaseD3DDevice()
{
    if (s_Context.device == nullptr)
        return;
    ReleaseSurfaces();
    s_Context.device->Release();
    s_Context.device = nullptr;
    s_Context.window = nullptr;
    s_Context.inScene = false;
}

namespace
{
// Kept apart from the context state, so unloading doesn't forget the registration.
D3DDefaultPoolRelease s_DefaultPoolRelease = nullptr;
void* s_DefaultPoolOwner = nullptr;
} // namespace

void SetD3DDefaultPoolRelease(D3DDefaultPoolRelease release, void* owner)
{
    s_DefaultPoolRelease = release;
    s_DefaultPoolOwner = owner;
}

// Leaves the device itself alone and only runs the registered callback. Direct3D 9 refuses a reset
// while default-pool resources exist, so this has to come before the reset.
void ResetD3DDevice()
{
    // The swap chain's surfaces are given back by the reset itself.
    if (s_DefaultPoolRelease != nullptr)
        s_DefaultPoolRelease(s_DefaultPoolOwner);
}

bool IsD3DDeviceLost()
{
    return s_Context.lost;
}

void SetD3DDeviceLost(bool lost)
{
    s_Context.lost = lost;
}

bool IsD3DInScene()
{
    return s_Context.inScene;
}

void SetD3DInScene(bool inScene)
{
    s_Context.inScene = inScene;
}

bool IsD3DMixedVertexProcessing()
{
    return s_Context.mixedVertexProcessing;
}

bool IsD3DWindowed()
{
    return s_Context.windowed;
}

IDirect3D9* GetD3DObject()
{
    return s_Context.d3d;
}

IDirect3DDevice9* GetD3DDevice()
{
    return s_Context.device;
}

// Comes from the enumeration, not from the current desktop mode, so the two can differ.
D3DFORMAT GetD3DAdapterFormat()
{
    return s_Context.enumeration.adapterFormat;
}

const D3DPRESENT_PARAMETERS& GetD3DPresentParameters()
{
    return s_Context.parameters;
}

// Refers to the live state, which a new load or an unload replaces; copy what must outlast them.
const D3D9Enumeration& GetD3DEnumeration()
{
    return s_Context.enumeration;
}

int GetD3DRenderTargetHeight()
{
    return s_Context.renderTargetHeight;
}

D3DFORMAT GetD3DDepthFormat()
{
    return s_Context.depthFormat;
}

bool HasD3DDepthBuffer()
{
    return s_Context.hasDepth;
}
