#pragma once

#include <cstdint>
#include <string_view>

// The global set of enabled shader keywords: bit i in word i / 32.
struct ShaderKeywordMask
{
    uint32_t words[2] = {0, 0};

    bool IsEnabled(int index) const { return (words[index / 32] >> (index % 32)) & 1u; }
    bool operator==(const ShaderKeywordMask&) const = default;
};

inline constexpr int kMaxShaderKeywords = 64;
// Names registered after the table is full share this index.
inline constexpr int kSharedShaderKeywordIndex = 63;

// The bit index of a keyword name (exact text). The first call registers
// the light and shadow keywords ("SPOT" 0 ... "SHADOWS_PCF4" 10); new names
// get the next index up to 62, later names all share 63.
int GetShaderKeywordIndex(std::string_view name);
// index 0..63, as answered by GetShaderKeywordIndex.
void EnableShaderKeyword(int index);
void DisableShaderKeyword(int index);
const ShaderKeywordMask& GetShaderKeywordMask();

// Creates the table with the built-in names and clears the mask.
void InitLightKeywords();
// Frees the table and clears the mask (shut-down).
void CleanupShaderKeywords();
