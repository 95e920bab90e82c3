#pragma once

#include <memory>
#include <string_view>

class IntShader;
class ShaderState;

// The longest shader text accepted, in bytes.
inline constexpr size_t kMaxMirolexTextSize = 16u << 20;
// How deep categories may nest.
inline constexpr int kMaxMirolexNesting = 100;

// Parses one shader text (up to its first zero byte) into a new shader
// with its fallbacks resolved and the sub-shaders this hardware cannot run
// removed. Null on any error: every problem is logged as a "Mirolex error: "
// line, a syntax error with the shader's name, the offending token and its
// line. Not re-entrant: a parse started from inside a parse is refused;
// fallbacks may parse other shaders once the text itself is read. Main
// thread only; needs the graphics device for programs and combiners.
std::unique_ptr<IntShader> ParseMirolexShader(std::string_view text);

// The state every parsed shader starts from: a copy of state without its
// channel bindings, or with null a default state.
void SetBaseShaderState(const ShaderState* state);
const ShaderState& GetBaseShaderState();
