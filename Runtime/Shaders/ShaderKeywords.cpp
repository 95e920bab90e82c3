/*
 * Gives keyword names bit indices and keeps the global mask of enabled ones. The table is built by
 * InitLightKeywords, called directly or by the first lookup. Running it again forgets added names
 * and clears the mask, so indices obtained earlier for such names no longer hold.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>
#include <memory>
#include <string>

namespace
{
using KeywordTable = std::map<std::string, int, std::less<>>;

std::unique_ptr<KeywordTable> s_Keywords;
ShaderKeywordMask s_Mask;

// Position here is the index, so reordering changes the bits: SPOT is 0, SHADOWS_PCF4 is 10.
const char* const kBuiltinKeywords[] = {
    "SPOT",        "DIRECTIONAL",    "DIRECTIONAL_COOKIE", "POINT",        "POINT_COOKIE", "POINT_NOATT",
    "SHADOWS_OFF", "SHADOWS_NATIVE", "SHADOWS_SCREEN",     "SHADOWS_CUBE", "SHADOWS_PCF4",
};
} // namespace

void InitLightKeywords()
{
    s_Keywords = std::make_unique<KeywordTable>();
    s_Mask = ShaderKeywordMask();
    for (const char* name : kBuiltinKeywords)
        s_Keywords->emplace(name, static_cast<int>(s_Keywords->size()));
}

void CleanupShaderKeywords()
{
    s_Keywords.reset();
    s_Mask = ShaderKeywordMask();
}

int GetShaderKeywordIndex(std::string_view name)
{
    if (!s_Keywords)
        InitLightKeywords();
    auto it = s_Keywords->find(name);
    if (it != s_Keywords->end())
        return it->second;
    // With 63 names stored (0 to 62), a new name gets 63 and is not stored.
    if (s_Keywords->size() >= kSharedShaderKeywordIndex)
        return kSharedShaderKeywordIndex;
    const int index = static_cast<int>(s_Keywords->size());
    s_Keywords->emplace(std::string(name), index);
    return index;
}

void EnableShaderKeyword(int index)
{
    // Index 35 lands in word 1, bit 3; indices outside the mask are ignored.
    if (index >= 0 && index < kMaxShaderKeywords)
        s_Mask.words[index / 32] |= 1u << (index % 32);
}

void DisableShaderKeyword(int index)
{
    if (index >= 0 && index < kMaxShaderKeywords)
        s_Mask.words[index / 32] &= ~(1u << (index % 32));
}

const ShaderKeywordMask& GetShaderKeywordMask()
{
    return s_Mask;
}
