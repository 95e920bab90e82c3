/*
 * Picks the D3D9 library anew on each call, so replacing the installed pointer affects later calls
 * only, not references already handed out.
 */
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Backends/D3D9/D3D9PlatformLibrary.h"
#include "Backends/D3D9/MemoryD3D9.h"

#include <cstdlib>
#include <cstring>

namespace d3d9
{
namespace
{
D3D9Library* s_Installed = nullptr;
} // namespace

D3D9Library& GetD3D9Library()
{
    if (s_Installed != nullptr)
        return *s_Installed;
    const char* choice = std::getenv("KORVA_D3D9");
    if (choice != nullptr && std::strcmp(choice, "memory") == 0)
    {
        // Built on the first request for it; later requests share it.
        static MemoryD3D9Runtime s_Memory;
        return s_Memory;
    }
    return GetPlatformD3D9Library();
}

void SetD3D9Library(D3D9Library* library)
{
    s_Installed = library;
}
} // namespace d3d9
