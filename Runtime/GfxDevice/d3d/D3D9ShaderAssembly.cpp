#include "Runtime/GfxDevice/d3d/D3D9ShaderAssembly.h"

#include "Backends/D3D9/ShaderAssembler.h"
#include "Runtime/Utilities/LogAssert.h"

// Validation is skipped, so whatever the assembler says about a text, a
// warning as much as an error, means the text is not used.
std::vector<d3d9::DWORD> AssembleD3DShader(const std::string& text)
{
    d3d9::ShaderAssembly assembly;
    const bool assembled = d3d9::AssembleShader(text, assembly);
    if (!assembly.errors.empty())
    {
        PrintToConsole("%s\n", ("D3D shader assemble error: " + assembly.errors + "\n  for shader " + text).c_str());
        return {};
    }
    if (!assembled || assembly.tokens.empty())
    {
        PrintToConsole("D3D shader assemble error for shader %s\n", text.c_str());
        return {};
    }
    return std::vector<d3d9::DWORD>(assembly.tokens.begin(), assembly.tokens.end());
}
