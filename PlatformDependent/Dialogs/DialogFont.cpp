/*
 * Looks up dialog glyphs, falling back to '?', and measures text without the blank column after
 * its last character.
 */
#include "PlatformDependent/Dialogs/DialogFont.h"

const uint8_t* GetDialogGlyph(char character)
{
    const uint8_t* rows = GetPixelGlyph(static_cast<unsigned char>(character));
    return rows != nullptr ? rows : GetPixelGlyph('?');
}

int MeasureDialogText(std::string_view text, int scale)
{
    if (text.empty())
        return 0;
    return static_cast<int>(text.size()) * (kPixelGlyphWidth + 1) * scale - scale;
}
