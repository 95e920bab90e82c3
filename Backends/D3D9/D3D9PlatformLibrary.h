#pragma once

namespace d3d9
{
class D3D9Library;

// The runtime this platform installs, as the platform's own file of the layer
// finds it: on Linux one that is never there. Lives for the whole process.
D3D9Library& GetPlatformD3D9Library();
} // namespace d3d9
