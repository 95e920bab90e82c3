#pragma once

#include "Backends/D3D9/D3D9Types.h"

#include <string>
#include <vector>

// The token stream of shader assembly text, ready for the device's shader
// creation; empty, with the assembler's messages printed, when the text does
// not assemble.
std::vector<d3d9::DWORD> AssembleD3DShader(const std::string& text);
