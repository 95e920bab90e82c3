#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Shader assembly text to the runtime's token stream. The back end assembles
// with validation skipped, so only the assembler's own checks refuse a text:
// its grammar, the instructions and registers of the text's shader version.
namespace d3d9
{
struct ShaderAssembly
{
    // The version token, the instructions and the end token.
    std::vector<uint32_t> tokens;
    // What the assembler said about a refused text; empty for an accepted one.
    std::string errors;
};

// The platform's assembler: "d3dx9_43.dll"'s D3DXAssembleShader in the
// Windows build (loaded by name on first use), the stand-in on Linux. False
// when the text is refused or no assembler is there.
bool AssembleShader(std::string_view text, ShaderAssembly& out);

// The assembler of this engine, in every build. It turns "ps_1_1" texts into
// tokens, the way the runtime's assembler does, and for the other versions
// the engine writes ("vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0") checks
// the grammar only: an accepted text of those gives the version and end
// tokens alone. A refused text gives no tokens and one error line.
bool AssembleShaderStandIn(std::string_view text, ShaderAssembly& out);
} // namespace d3d9
