#pragma once

#include "Backends/D3D9/D3D9Types.h"

#include <vector>

namespace d3d9
{
class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DSurface9;
} // namespace d3d9

// Everything of the Direct3D 9 back end that exists once per process: the
// loaded library, the Direct3D object, the device combinations the adapter
// offers, the device with its presentation parameters, back buffer and depth
// surface, and the lost-device cycle. Failures are logged with the runtime's
// error text and answered with false. Main thread only.

// One usable (adapter format, back-buffer format, windowed) triple.
struct D3D9DeviceCombo
{
    d3d9::D3DFORMAT adapterFormat = d3d9::D3DFMT_UNKNOWN;
    d3d9::D3DFORMAT backBufferFormat = d3d9::D3DFMT_UNKNOWN;
    bool windowed = false;
    // In the order they are tried.
    std::vector<d3d9::D3DFORMAT> depthFormats;
    // Ascending, each with its quality count in the parallel list.
    std::vector<d3d9::D3DMULTISAMPLE_TYPE> multiSampleTypes;
    std::vector<d3d9::DWORD> multiSampleQualities;
    struct Conflict
    {
        d3d9::D3DFORMAT depthFormat;
        d3d9::D3DMULTISAMPLE_TYPE multiSampleType;
    };
    std::vector<Conflict> conflicts;
    bool presentImmediate = false;
    bool presentIntervalOne = false;
};

struct D3D9Enumeration
{
    std::vector<D3D9DeviceCombo> combos;
    // The first adapter format that had a usable mode.
    d3d9::D3DFORMAT adapterFormat = d3d9::D3DFMT_X8R8G8B8;
    d3d9::DWORD vertexProcessing = 0;
};

// What InitializeD3DDevice reports about the screen's buffers.
struct D3DScreenBuffers
{
    int backBufferBytes = 4;
    int desktopBytes = 4;
    int depthBytes = 4;
    // The multisample type, or its quality for the non-maskable type.
    int samples = 0;
};

// Loads "d3d9.dll" from the layer's library, makes the Direct3D object and
// lists the device combinations. A failing step prints its line, undoes what
// was loaded and answers false.
bool LoadD3D9();
void UnloadD3D9();

// Creates the device the first time and resets it for every later mode.
// Nothing is changed in outBuffers until the presentation is chosen.
bool InitializeD3DDevice(d3d9::HWND window, int width, int height, int refreshRate, bool fullscreen, bool vsync,
                         int antiAliasing, D3DScreenBuffers& outBuffers);
// Reset with the current presentation parameters; a reset that leaves the
// device lost is no failure.
bool ResetD3DDevice9();
// Gives back and fetches again the back buffer and the depth surface.
void AcquireD3DBackBuffer();
// Makes the back buffer and depth surface the targets again.
void RestoreD3DBackBuffer();
// What a render texture made the target: its height, and its depth surface's
// format (D3DFMT_UNKNOWN without one).
void SetD3DRenderTarget(int height, d3d9::D3DFORMAT depthFormat);
// Releases both surfaces and the device; nothing when there is none.
void ReleaseD3DDevice();
// Frees what a reset destroys, before the screen manager changes the mode:
// the default-pool objects of the back end that registered below.
void ResetD3DDevice();
// What ResetD3DDevice runs to give back the default-pool objects; null for
// none. The back end sets it while it lives.
using D3DDefaultPoolRelease = void (*)(void* owner);
void SetD3DDefaultPoolRelease(D3DDefaultPoolRelease release, void* owner);

bool IsD3DDeviceLost();
void SetD3DDeviceLost(bool lost);
bool IsD3DInScene();
void SetD3DInScene(bool inScene);
// Whether the device was made with mixed vertex processing.
bool IsD3DMixedVertexProcessing();
bool IsD3DWindowed();

// Borrowed; null before LoadD3D9 and InitializeD3DDevice respectively.
d3d9::IDirect3D9* GetD3DObject();
d3d9::IDirect3DDevice9* GetD3DDevice();
d3d9::D3DFORMAT GetD3DAdapterFormat();
const d3d9::D3DPRESENT_PARAMETERS& GetD3DPresentParameters();
const D3D9Enumeration& GetD3DEnumeration();
int GetD3DRenderTargetHeight();
d3d9::D3DFORMAT GetD3DDepthFormat();
bool HasD3DDepthBuffer();

// The presentation for a mode: the best-scored combination's formats, its
// first depth format, the interval vsync asks for, and the multisample type
// that fits video memory; the desktop format, D16 and no multisampling when
// no combination fits.
void ChooseD3DPresentParameters(const D3D9Enumeration& enumeration, int width, int height,
                                d3d9::D3DFORMAT desktopFormat, bool windowed, bool vsync, int samples,
                                d3d9::D3DPRESENT_PARAMETERS& parameters);
