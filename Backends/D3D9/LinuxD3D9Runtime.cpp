#include "Backends/D3D9/D3D9Interfaces.h"
#include "Backends/D3D9/D3D9PlatformLibrary.h"
#include "Backends/D3D9/ShaderAssembler.h"

// What Linux has in place of the installed runtime: no library to load, and
// the engine's own assembler.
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

bool AssembleShader(std::string_view text, ShaderAssembly& out)
{
    return AssembleShaderStandIn(text, out);
}
} // namespace d3d9
