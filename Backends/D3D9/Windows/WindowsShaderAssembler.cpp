// The platform's assembler: D3DXAssembleShader of "d3dx9_43.dll", loaded by
// name the first time a text is assembled and kept for the process.
#include "Backends/D3D9/ShaderAssembler.h"

#include <cstring>

#include <windows.h>

#include <d3dx9shader.h>

namespace
{
// Validation is the device's business when it creates the shader.
constexpr DWORD kSkipValidation = 2;

using AssembleFunction = HRESULT(WINAPI*)(LPCSTR, UINT, const D3DXMACRO*, LPD3DXINCLUDE, DWORD, LPD3DXBUFFER*,
                                          LPD3DXBUFFER*);

// Null when the library or its entry point is absent; AssembleShader turns that into an error
// text.
AssembleFunction FindAssembler()
{
    // A static local runs the lookup once, even with several threads calling, and keeps a failed
    // result too.
    static AssembleFunction s_Assemble = []
    {
        // The module is not freed, since the kept function pointer is valid only while it stays
        // loaded.
        HMODULE module = LoadLibraryA("d3dx9_43.dll");
        if (module == nullptr)
            return AssembleFunction(nullptr);
        return reinterpret_cast<AssembleFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "D3DXAssembleShader")));
    }();
    return s_Assemble;
}
} // namespace

namespace d3d9
{
// On failure out.tokens is empty; out.errors may hold text even on success, as it is copied
// whenever the assembler returns some.
bool AssembleShader(std::string_view text, ShaderAssembly& out)
{
    out.tokens.clear();
    out.errors.clear();
    AssembleFunction assemble = FindAssembler();
    if (assemble == nullptr)
    {
        out.errors = "no d3dx9_43.dll with D3DXAssembleShader";
        return false;
    }
    LPD3DXBUFFER code = nullptr;
    LPD3DXBUFFER errors = nullptr;
    HRESULT result =
        assemble(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, kSkipValidation, &code, &errors);
    if (errors != nullptr)
    {
        out.errors.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        errors->Release();
    }
    // A success code without a code buffer still counts as failure.
    const bool ok = SUCCEEDED(result) && code != nullptr;
    if (code != nullptr)
    {
        if (ok)
        {
            // The size is in bytes: 20 bytes give 5 tokens.
            out.tokens.resize(code->GetBufferSize() / sizeof(uint32_t));
            std::memcpy(out.tokens.data(), code->GetBufferPointer(), out.tokens.size() * sizeof(uint32_t));
        }
        code->Release();
    }
    return ok;
}
} // namespace d3d9
