#pragma once

#include "Backends/D3D9/D3D9Types.h"

// A plain top-level window for a device to present into, for the programs of
// the Windows build that have no player window of their own. Main thread only.
namespace d3d9
{
// A shown window whose client area is width x height; null when the system
// refuses one.
HWND CreateD3D9Window(int width, int height);
void DestroyD3D9Window(HWND window);
} // namespace d3d9
