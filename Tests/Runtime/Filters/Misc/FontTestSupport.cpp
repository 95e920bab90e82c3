/*
 * Builds small fonts in memory for tests: settings or glyph records go in first, then AfterLoad
 * prepares the font for lookups.
 */
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"

FontPtr MakeGridFont(float lineSpacing)
{
    FontPtr font = CreateOwnedObject<Font>();
    font->SetGrid(16, 16);
    font->SetLineSpacing(lineSpacing);
    font->AfterLoad(kAfterLoadFromFile);
    return font;
}

FontPtr MakeFontWithRecords(std::vector<CharacterInfo> records)
{
    FontPtr font = CreateOwnedObject<Font>();
    font->SetCharacterRecords(std::move(records));
    font->AfterLoad(kAfterLoadFromFile);
    return font;
}

FontPtr MakePixelFont(float lineSpacing)
{
    auto glyph = [](int code, float width, float cell)
    {
        CharacterInfo record;
        record.index = code;
        // Four cells of a quarter each fill the width: cell 2, for 'V', starts at u = 0.5.
        record.uv = {cell * 0.25f, 0.5f, 0.25f, 0.5f};
        record.vert = {0, 0, width, -12};
        record.width = width;
        return record;
    };
    FontPtr font = MakeFontWithRecords({glyph('A', 8, 0), glyph('B', 10, 1), glyph('V', 9, 2), glyph(' ', 4, 3)});
    font->SetLineSpacing(lineSpacing);
    return font;
}
