#pragma once

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <string>

namespace d3d9
{
class IDirect3D9;
}

// What the Direct3D back end knows of its adapter: the capability record
// filled from adapter 0, and the adapter's own caps, kept beside it for the
// back end's state code. Main thread only.

// The adapter's caps as read at start-up, after the workarounds changed them.
const d3d9::D3DCAPS9& GetD3DCaps();

// Fills the record once from adapter 0 of the Direct3D object (caps,
// identifier and format checks against the adapter format), prints the
// "Direct3D:" block with the video memory given, applies the workarounds and
// derives the limits and shader level. A check that fails leaves its flag
// false; nothing else fails.
void InitializeD3DCaps(GraphicsCaps& caps, d3d9::IDirect3D9& d3d, d3d9::D3DFORMAT adapterFormat, int videoMemoryMB);

// Vendor and driver corrections, the lines they print and the video memory
// floor. Changes the adapter caps as well (a shader version the driver only
// claims).
void ApplyD3DCapsWorkarounds(GraphicsCaps& caps, d3d9::D3DCAPS9& d3dCaps, uint32_t vendorId,
                             const DriverVersion& driver);

// The name of a PCI vendor, "Unknown (ID=%x)" for one not known.
std::string GetD3DVendorName(uint32_t vendorId);

// The Direct3D format a texture format is uploaded as; D3DFMT_UNKNOWN for none.
d3d9::D3DFORMAT GetD3DTextureFormat(TextureFormat format);
