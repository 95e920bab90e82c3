/*
 * Checks how a font turns a character code into a glyph rectangle, an advance and a pair kerning,
 * for grid fonts and for fonts with per-character records. The direct tests set fields, run
 * AfterLoad and then query. The FontTransfer tests write a font to bytes and load it again, in
 * places after editing the bytes or the type tree. Where a stored member is cut out, bytes and
 * tree change together, because the tree tells the loader how to read the bytes.
 */
#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Ties the uv and the quad to the width, so a looked-up glyph shows which record it came from:
// width 5 gives uv x 0.05 and a quad 5 wide.
CharacterInfo Record(int index, float width)
{
    CharacterInfo record;
    record.index = index;
    record.uv = {width / 100, 0, 0.1f, 0.1f};
    record.vert = {0, 0, width, -10};
    record.width = width;
    return record;
}

struct GridCase
{
    const char* what;
    int startOffset;
    int convertCase;
    int code;
    Rectf uv;
};

// With start offset 0, code 65 is column 65 % 16 = 1 and row 65 / 16 = 4. Rows count from the top
// while v grows upward, so v = 1 - (4 + 1) / 16 = 0.6875. The start offset comes off first: 48 -
// 32 = 16 is column 0 of row 1. With conversion 2, 'A' becomes 97, which is row 6 and v = 0.5625.
const GridCase kGridCases[] = {
    {"A in a 16 x 16 grid", 0, 0, 65, {0.0625f, 0.6875f, 0.0625f, 0.0625f}},
    {"space with start offset 32 is cell 0", 32, 0, 32, {0, 0.9375f, 0.0625f, 0.0625f}},
    {"0 with start offset 32 is cell 16", 32, 0, 48, {0, 0.875f, 0.0625f, 0.0625f}},
    {"a looked up as A", 0, 1, 'a', {0.0625f, 0.6875f, 0.0625f, 0.0625f}},
    {"A looked up as a", 0, 2, 'A', {0.0625f, 0.5625f, 0.0625f, 0.0625f}},
    {"e acute unchanged", 0, 1, 0xE9, {0.5625f, 0.0625f, 0.0625f, 0.0625f}},
};

class GridFontTest : public testing::TestWithParam<GridCase>
{
};

TEST_P(GridFontTest, EachCodeMapsToItsCell)
{
    const GridCase& c = GetParam();
    FontPtr font = CreateOwnedObject<Font>();
    font->SetAsciiStartOffset(c.startOffset);
    font->SetConvertCase(c.convertCase);
    font->AfterLoad(kAfterLoadFromFile);
    const Font::CharacterRects rects = font->GetCharacterRects(c.code);
    ExpectRect(rects.uv, c.uv);
    ExpectRect(rects.vert, {0, 0, 1, -1});
    EXPECT_TRUE(font->HasCharacter(c.code));
}

INSTANTIATE_TEST_SUITE_P(Font, GridFontTest, testing::ValuesIn(kGridCases));

TEST(Font, CaseConversionMakesBothSpellingsOfAWordTheSameGlyphs)
{
    FontPtr font = MakePixelFont();
    font->SetConvertCase(1);
    font->AfterLoad(kAfterLoadFromFile);
    for (char c : std::string("ab"))
    {
        // The font has records for 'A' and 'B' but none for 'a' and 'b'; without conversion the
        // small letters would have width 0 and the comparison would fail.
        const int upper = c - 'a' + 'A';
        EXPECT_EQ(font->GetCharacterRects(c).uv, font->GetCharacterRects(upper).uv);
        EXPECT_EQ(font->GetCharacterWidth(c), font->GetCharacterWidth(upper));
    }
}

TEST(Font, GridAdvanceTakesThePerCharacterFactorKeyedByCodeAndTheFirstPairWins)
{
    // Both offsets must give the same advances: a factor is found by the code itself, not by the
    // cell left after subtracting the offset.
    for (int startOffset : {0, 32})
    {
        SCOPED_TRACE(startOffset);
        FontPtr font = CreateOwnedObject<Font>();
        font->SetAsciiStartOffset(startOffset);
        font->SetKerning(2);
        font->SetPerCharacterKerning({{9, 0.5f}, {'W', 1.5f}, {'W', 3.0f}});
        font->AfterLoad(kAfterLoadFromFile);
        // The space width takes the factor stored for code 9: 2 x 0.5 = 1. 'W' takes the first of
        // its two pairs, 2 x 1.5 = 3, where the second would give 6. 'X' has no pair and keeps the
        // plain kerning of 2.
        EXPECT_FLOAT_EQ(font->GetSpaceWidth(), 1.0f);
        EXPECT_FLOAT_EQ(font->GetCharacterWidth('W'), 3.0f);
        EXPECT_FLOAT_EQ(font->GetCharacterWidth('X'), 2.0f);
    }
}

TEST(Font, PerCharacterTablesPlaceRecordsByIndex)
{
    std::vector<CharacterInfo> records = {Record(-1, 3), Record(300, 5), Record(300, 7),  Record(65, 8),
                                          Record(65, 9), Record(-7, 11), Record(1000, 12)};
    FontPtr font = MakeFontWithRecords(records);
    // -1 stands for the record's place, in the stored table too.
    EXPECT_EQ(font->GetCharacterRecords()[0].index, 0);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(0), 3);
    // The high list keeps the first of two records, the direct table the last.
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(300), 5);
    ExpectRect(font->GetCharacterRects(300).vert, {0, 0, 5, -10});
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(65), 9);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(1000), 12);
    EXPECT_TRUE(font->HasCharacter(1000));
    // Codes the font does not define, and an index below -1, have no glyph.
    for (int code : {-7, 66, 301, 70000})
    {
        SCOPED_TRACE(code);
        EXPECT_FALSE(font->HasCharacter(code));
        EXPECT_EQ(font->GetCharacterWidth(code), 0.0f);
        ExpectRect(font->GetCharacterRects(code).uv, {0, 0, 0, 0});
    }
}

TEST(Font, CodesBelowTheStartOffsetHaveNoGlyphInAPerCharacterFont)
{
    FontPtr font = MakeFontWithRecords({Record(0, 4), Record(1, 6)});
    font->SetAsciiStartOffset(32);
    font->SetKerning(0.5f);
    font->AfterLoad(kAfterLoadFromFile);
    // Code 33 less the offset 32 is record 1, and its width 6 times the kerning 0.5 is 3. Code 31
    // comes to -1, which has to count as no glyph.
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(33), 3);
    EXPECT_FALSE(font->HasCharacter(31));
    EXPECT_EQ(font->GetCharacterWidth(31), 0.0f);
    ExpectRect(font->GetCharacterRects(-5).vert, {0, 0, 0, 0});
}

TEST(Font, PairKerningUsesTheRawCodes)
{
    FontPtr font = MakePixelFont();
    // If the offset were taken off, 'A' would be looked up as 65 - 30 = 35 and the pair missed.
    // The pair is also ordered, so 'V' before 'A' has no entry.
    font->SetAsciiStartOffset(30);
    font->SetKerningValues({{{'A', 'V'}, -1.0f}});
    font->AfterLoad(kAfterLoadFromFile);
    float value = 0;
    EXPECT_TRUE(font->GetPairKerning('A', 'V', value));
    EXPECT_EQ(value, -1.0f);
    EXPECT_FALSE(font->GetPairKerning('V', 'A', value));
}

TEST(Font, GridPixelScaleIsOneOverTheCellWidth)
{
    InstalledFileManager files;
    ObjectPtr<Texture2D> texture = CreateOwnedObject<Texture2D>();
    // Cells are 256 / 16 = 16 pixels wide but 128 / 16 = 8 high, so a scale taken from the height
    // would come out as 1/8.
    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatRGBA32, false, 1));
    FontPtr font = MakeGridFont();
    font->SetTexture(texture->GetInstanceID());
    EXPECT_FLOAT_EQ(font->GetGridPixelScale(), 1.0f / 16);

    FontPtr pixelFont = MakePixelFont();
    pixelFont->SetTexture(texture->GetInstanceID());
    EXPECT_EQ(pixelFont->GetGridPixelScale(), 1.0f);

    // Without a texture there is no cell width to divide by, so the scale falls back to 1 and the
    // failure is logged.
    FontPtr bare = MakeGridFont();
    LogCapture log;
    EXPECT_EQ(bare->GetGridPixelScale(), 1.0f);
    EXPECT_TRUE(log.Contains("Unable to find texture for font"));
}

TEST(FontTransfer, AFontReadsBackWithItsTablesRebuilt)
{
    for (const StoredReadCase& how : kStoredReadCases)
    {
        SCOPED_TRACE(testing::PrintToString(how));
        FontPtr written = MakeFontWithRecords({Record(-1, 3), Record(300, 5), Record(65, 8)});
        written->SetName("Pixel");
        written->SetAsciiStartOffset(2);
        written->SetKerning(1.5f);
        written->SetLineSpacing(14);
        written->SetConvertCase(1);
        written->SetPerCharacterKerning({{3, 0.5f}});
        written->SetKerningValues({{{'A', 'V'}, -1.0f}, {{1, 2}, 0.25f}});
        ObjectPtr<Object> object = LoadThroughFile(*written, how);
        Font* read = ObjectCast<Font>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetName(), "Pixel");
        EXPECT_FALSE(read->IsGridFont());
        EXPECT_EQ(read->GetCharacterRecords(), written->GetCharacterRecords());
        EXPECT_EQ(read->GetAsciiStartOffset(), 2);
        EXPECT_EQ(read->GetKerning(), 1.5f);
        EXPECT_EQ(read->GetLineSpacing(), 14.0f);
        EXPECT_EQ(read->GetConvertCase(), 1);
        // Code 302 less the offset 2 is record 300, width 5 x kerning 1.5 = 7.5; code 67 finds
        // record 65, 8 x 1.5 = 12.
        EXPECT_FLOAT_EQ(read->GetCharacterWidth(302), 7.5f);
        EXPECT_FLOAT_EQ(read->GetCharacterWidth(67), 12.0f);
        float value = 0;
        EXPECT_TRUE(read->GetPairKerning(1, 2, value));
        EXPECT_EQ(value, 0.25f);
    }
}

TEST(FontTransfer, StoredLayoutEndsWithTheUnalignedGridFlag)
{
    FontPtr font = MakeGridFont();
    const std::vector<uint8_t> bytes = WriteObject(*font);
    ASSERT_FALSE(bytes.empty());
    // The last byte is the flag itself, set for a grid font. If the field were aligned, padding
    // could follow and the flag would no longer be last.
    EXPECT_EQ(bytes.back(), 1);
    TypeTree tree;
    BuildObjectTypeTree(*font, tree, kTransferBuildingForFile);
    EXPECT_EQ(tree.m_Version, 3);
    ASSERT_FALSE(tree.m_Children.empty());
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_GridFont");
    EXPECT_EQ(tree.m_Children.back().m_MetaFlag & kFieldFlagAlignAfter, 0u);
}

TEST(FontTransfer, OlderLayoutsAreConverted)
{
    InstalledFileManager files;
    FontPtr written = MakeFontWithRecords({Record(65, 8)});
    written->SetLineSpacing(0.5f);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    tree.m_Version = 1;
    // The first glyph records had no advance.
    std::vector<uint8_t> bytes = WriteObject(*written);
    for (TypeTree& field : tree.m_Children)
    {
        if (field.m_Name != "m_CharacterRects")
            continue;
        // The field's first child is its array, whose last child describes one element. Dropping
        // the element's last member also takes 4 bytes off its size, so the tree still matches the
        // shortened bytes.
        TypeTree& element = field.m_Children.front().m_Children.back();
        element.m_Version = 1;
        element.m_Children.pop_back();
        element.m_ByteSize -= 4;
    }
    // The record's advance is the last 4 bytes before the texture pointer,
    // the pair map's count and the flag.
    bytes.erase(bytes.end() - 1 - 4 - 8 - 4, bytes.end() - 1 - 4 - 8);
    ObjectPtr<Object> object = LoadStoredObject(Font::kClassID, tree, bytes, false);
    Font* read = ObjectCast<Font>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->GetLineSpacing(), 1.5f);
    ASSERT_EQ(read->GetCharacterRecords().size(), 1u);
    // The stored advance is gone, so this 8 comes from the width of the glyph's quad.
    EXPECT_EQ(read->GetCharacterRecords()[0].width, 8.0f);
    EXPECT_FLOAT_EQ(read->GetCharacterWidth(65), 8.0f);
}

TEST(FontTransfer, GridCountsBelowOneBecomeOne)
{
    FontPtr written = MakeGridFont();
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    std::vector<uint8_t> bytes = WriteObject(*written);
    // The grid counts follow the name (an empty string: its count) and the
    // start offset.
    const int32_t zero = 0;
    const int32_t negative = -3;
    // An empty name takes bytes 0 to 3 and the start offset bytes 4 to 7, so the two counts sit at
    // 8 and 12.
    std::memcpy(bytes.data() + 8, &zero, 4);
    std::memcpy(bytes.data() + 12, &negative, 4);
    LogCapture log;
    ObjectPtr<Object> object = LoadStoredObject(Font::kClassID, tree, bytes, false);
    Font* read = ObjectCast<Font>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFontCountX(), 1);
    EXPECT_EQ(read->GetFontCountY(), 1);
    EXPECT_TRUE(log.Contains("taken as at least 1 x 1"));
    // In a 1 x 1 grid code 5 is column 0 of row 5, so v = 1 - (5 + 1) / 1 = -5. A count left at 0
    // would have no valid cell size.
    ExpectRect(read->GetCharacterRects(5).uv, {0, -5, 1, 1});
}
} // namespace
