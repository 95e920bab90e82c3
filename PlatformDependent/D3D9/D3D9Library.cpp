/*
 * Chooses the Direct3D 9 library the program talks to. An installed library wins; otherwise an
 * environment variable selects the in-memory runtime, and without it every load fails.
 */
#include "PlatformDependent/D3D9/D3D9Interfaces.h"
#include "PlatformDependent/D3D9/MemoryD3D9.h"

#include <cstdlib>
#include <cstring>

namespace d3d9
{
namespace
{
// This platform has no Direct3D runtime to load.
class MissingD3D9Library final : public D3D9Library
{
public:
    bool Load(const char*) override { return false; }
    bool FindEntryPoint(const char*) override { return false; }
    IDirect3D9* Direct3DCreate9(UINT) override { return nullptr; }
    void Free() override {}
};

D3D9Library* s_Installed = nullptr;

D3D9Library& GetDefaultLibrary()
{
    const char* choice = std::getenv("KORVA_D3D9");
    if (choice != nullptr && std::strcmp(choice, "memory") == 0)
    {
        // Built on first use and kept until exit, as the runtime must outlive its objects.
        static MemoryD3D9Runtime s_Memory;
        return s_Memory;
    }
    static MissingD3D9Library s_Missing;
    return s_Missing;
}
} // namespace

D3D9Library& GetD3D9Library()
{
    return s_Installed != nullptr ? *s_Installed : GetDefaultLibrary();
}

// Null restores the default; the caller keeps ownership.
void SetD3D9Library(D3D9Library* library)
{
    s_Installed = library;
}
} // namespace d3d9
