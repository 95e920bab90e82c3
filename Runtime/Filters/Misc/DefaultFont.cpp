/*
 * Stores one function pointer and calls it on every request, keeping no font itself.
 */
#include "Runtime/Filters/Misc/DefaultFont.h"

namespace
{
DefaultFontSource s_DefaultFontSource = nullptr;
} // namespace

void SetDefaultFontSource(DefaultFontSource source)
{
    s_DefaultFontSource = source;
}

Font* GetDefaultFont()
{
    return s_DefaultFontSource != nullptr ? s_DefaultFontSource() : nullptr;
}
