/*
 * Fills the place of the Direct3D 9 loader where there is no runtime: loading and entry point
 * lookup report failure, creation returns null, and callers share one static object.
 */
#include "PlatformDependent/D3D9/D3D9Interfaces.h"
#include "PlatformDependent/D3D9/D3D9PlatformLibrary.h"

namespace d3d9
{
namespace
{
// Linux has no Direct3D runtime to load.
class MissingD3D9Library final : public D3D9Library
{
public:
    bool Load(const char*) override { return false; }
    bool FindEntryPoint(const char*) override { return false; }
    IDirect3D9* Direct3DCreate9(UINT) override { return nullptr; }
    void Free() override {}
};
} // namespace

D3D9Library& GetPlatformD3D9Library()
{
    static MissingD3D9Library s_Missing;
    return s_Missing;
}
} // namespace d3d9
