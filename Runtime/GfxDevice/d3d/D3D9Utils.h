#pragma once

#include "Backends/D3D9/D3D9Types.h"

// The text of a Direct3D result for the log: a name for the results the
// back end meets, else "unknown error, code 0x%X". The text lives in static
// storage and stays valid until the next call with an unknown code; main
// thread only.
const char* D3DErrorText(d3d9::HRESULT result);

// Bits per pixel of the colour and depth formats the context chooses; 0 for
// no format. An unknown format logs "Unknown D3D format %x" and counts as 32.
int GetD3DFormatBits(d3d9::D3DFORMAT format);
