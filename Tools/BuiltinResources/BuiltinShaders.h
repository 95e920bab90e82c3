#pragma once

#include <cstdint>
#include <span>

// A shader of the built-in resources file: the local id the player's table
// of built-in resources gives its file name, and its text.
struct BuiltinShaderRow
{
    int32_t localID;
    const char* text;
};

// Every shader the built-in resources file holds, by ascending local id.
// Levels list them by the names in their texts, so that scripts find them.
std::span<const BuiltinShaderRow> GetBuiltinShaders();
// The text of the built-in shader at the local id; null for any other id.
const char* FindBuiltinShaderText(int32_t localID);

// Local ids of the built-in shaders that levels and the resources file
// refer to by id.
constexpr int32_t kBuiltinVertexLitShaderID = 6;
constexpr int32_t kBuiltinDiffuseShaderID = 7;
constexpr int32_t kBuiltinSixSidedSkyShaderID = 104;
constexpr int32_t kBuiltinFontShaderID = 10101;
