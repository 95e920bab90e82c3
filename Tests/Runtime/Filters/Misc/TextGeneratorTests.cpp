/*
 * Lays out short strings with fonts of known glyph sizes and compares vertices, indices, bounds
 * and line measures with sums worked out by hand. Most tests take a generator from the fixture,
 * change one setting and run it through Generate, which supplies the buffers and cuts them to the
 * counts reported. Every code unit of the text owns four vertices, blanks and line feeds included,
 * so a test can find a character's corner from its index in the text. The generator works with a
 * font the fixture owns, and the last test instead supplies one through the default font source.
 */
#include "Runtime/Filters/Misc/TextGenerator.h"

#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Laid-out text: the generator's buffers cut to what it wrote.
struct Layout
{
    std::vector<TextVertex> vertices;
    std::vector<uint16_t> indices;
    AABB bounds;

    // The first of a code unit's four vertices is its upper left corner, so code unit 2 is read
    // from vertex 8. This works only while blanks keep their four vertices.
    float X(size_t codeUnit) const { return vertices[codeUnit * 4].position.x; }
    float Y(size_t codeUnit) const { return vertices[codeUnit * 4].position.y; }
};

Layout Generate(const TextGenerator& generator)
{
    // The length comes from GetText, not from the string passed in, because the generator may have
    // cut or dropped that text. GenerateMesh gets bare pointers without sizes, so the buffers must
    // have room for four vertices and six indices per code unit before the call.
    const size_t length = generator.GetText().size();
    Layout layout;
    layout.vertices.resize(length * 4);
    layout.indices.resize(length * 6);
    const TextGenerator::Generated generated = generator.GenerateMesh(layout.vertices.data(), layout.indices.data());
    EXPECT_LE(generated.vertexCount, static_cast<int>(length * 4));
    EXPECT_LE(generated.indexCount, static_cast<int>(length * 6));
    layout.vertices.resize(static_cast<size_t>(generated.vertexCount));
    layout.indices.resize(static_cast<size_t>(generated.indexCount));
    layout.bounds = generated.bounds;
    return layout;
}

// The pixel font's glyphs: A 8, B 10, V 9, space 4 wide; lines 16 apart.
class TextGeneratorTest : public testing::Test
{
protected:
    TextGenerator MakeGenerator(const char* text)
    {
        TextGenerator generator;
        // The generator is handed a bare pointer, so it must not be used after m_Font is gone.
        generator.SetFont(m_Font.get());
        generator.SetLineSpacing(1);
        generator.SetText(text);
        return generator;
    }

    FontPtr m_Font = MakePixelFont();
};

TEST_F(TextGeneratorTest, EmptyTextGivesNothingAndAPointAtTheOrigin)
{
    TextGenerator generator = MakeGenerator("");
    generator.SetOffsetZ(3);
    const Layout layout = Generate(generator);
    EXPECT_TRUE(layout.vertices.empty());
    EXPECT_TRUE(layout.indices.empty());
    EXPECT_EQ(layout.bounds, AABB::FromMinMax({0, 0, 3}, {0, 0, 3}));
    EXPECT_EQ(generator.GetBounds(), layout.bounds);
}

TEST_F(TextGeneratorTest, BlanksTakeFourVerticesAndNoIndices)
{
    TextGenerator generator = MakeGenerator("A B");
    generator.SetOffsetZ(-2);
    const Layout layout = Generate(generator);
    ASSERT_EQ(layout.vertices.size(), 12u);
    // The two groups of six belong to A (vertices 0 to 3) and B (8 to 11). Nothing refers to 4 to
    // 7, the vertices of the space.
    EXPECT_EQ(layout.indices, (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8}));
    // A's quad reaches down from the pen, uv (0, 0.5, 0.25, 0.5) from the
    // bottom left corner round.
    const Vector3f quadA[] = {{0, 0, -2}, {8, 0, -2}, {8, -12, -2}, {0, -12, -2}};
    // Corners run upper left, upper right, lower right, lower left. The glyph's v range is 0.5 to
    // 1 and v grows upwards, so the top corners get 1.
    const Vector2f uvA[] = {{0, 1}, {0.25f, 1}, {0.25f, 0.5f}, {0, 0.5f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(layout.vertices[k].position, quadA[k]);
        EXPECT_EQ(layout.vertices[k].uv, uvA[k]);
    }
    // The space sits at the pen after A; B after the space.
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(layout.vertices[k].position, (Vector3f{8, 0, -2}));
    // A's 8 plus the space's 4.
    EXPECT_EQ(layout.X(2), 12);
    // The width is 8 + 4 + 10 = 22. The height is the line's 16, not the 12 of the glyph quad.
    EXPECT_EQ(layout.bounds, AABB::FromMinMax({0, -16, -2}, {22, 0, -2}));
}

struct AnchorCase
{
    // Values 0 to 8 run left, centre, right through the top, middle and bottom rows. Those
    // outside, here 9 and -1, act like 0. For 4 the block moves by half its size: 18 / 2 = 9 to
    // the left and 32 / 2 = 16 up.
    int anchor;
    Vector3f min;
    Vector3f max;
};

TEST_F(TextGeneratorTest, TheAnchorPutsItsPointOfTheBlockAtTheOrigin)
{
    // Two lines: "AB" 18 wide, "A" 8; 32 high.
    const AnchorCase cases[] = {
        {0, {0, -32, 0}, {18, 0, 0}},  {1, {-9, -32, 0}, {9, 0, 0}},  {2, {-18, -32, 0}, {0, 0, 0}},
        {3, {0, -16, 0}, {18, 16, 0}}, {4, {-9, -16, 0}, {9, 16, 0}}, {5, {-18, -16, 0}, {0, 16, 0}},
        {6, {0, 0, 0}, {18, 32, 0}},   {7, {-9, 0, 0}, {9, 32, 0}},   {8, {-18, 0, 0}, {0, 32, 0}},
        {9, {0, -32, 0}, {18, 0, 0}},  {-1, {0, -32, 0}, {18, 0, 0}},
    };
    for (const AnchorCase& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        TextGenerator generator = MakeGenerator("AB\nA");
        generator.SetAnchor(c.anchor);
        const AABB expected = AABB::FromMinMax(c.min, c.max);
        // GetBounds is asked before any mesh is generated and must agree with the bounds
        // GenerateMesh returns.
        EXPECT_EQ(generator.GetBounds(), expected);
        const Layout layout = Generate(generator);
        EXPECT_EQ(layout.bounds, expected);
        // The first glyph starts at the block's upper left corner.
        EXPECT_EQ(layout.X(0), c.min.x);
        EXPECT_EQ(layout.Y(0), c.max.y);
    }
}

TEST_F(TextGeneratorTest, AlignmentPlacesEachLineWithinTheWidest)
{
    struct Case
    {
        int alignment;
        // The slack is 36 - 18 = 18: alignment 0 uses none of it, 1 half and 2 all.
        float firstLineX;
    };
    // "AB" is 18 wide, "ABBA" 36.
    for (const Case& c : {Case{0, 0}, Case{1, 9}, Case{2, 18}})
    {
        SCOPED_TRACE(c.alignment);
        TextGenerator generator = MakeGenerator("AB\nABBA");
        generator.SetAlignment(c.alignment);
        const Layout layout = Generate(generator);
        EXPECT_EQ(layout.X(0), c.firstLineX);
        // Code unit 3 is the first A of "ABBA", since the line feed counts as code unit 2. The
        // widest line has no slack, so it starts at 0 under each alignment.
        EXPECT_EQ(layout.X(3), 0);
        EXPECT_EQ(layout.Y(3), -16);
        // The line feed's vertices sit at the start of the next line.
        EXPECT_EQ(layout.X(2), 0);
        EXPECT_EQ(layout.Y(2), -16);
    }
}

TEST_F(TextGeneratorTest, MeasurementSkipsTrailingBlanksAndCountsSpacesBetweenGlyphs)
{
    struct Case
    {
        const char* text;
        float width;
        size_t next;
    };
    // The field next is the index after the line feed, or the text length plus one when the line
    // ends with the text: "A  B" has 4 code units and gives 5. Blanks count once a glyph follows
    // them: 8 + 4 + 4 + 10 = 26, and with the tab 8, on to 16, plus 10 = 26.
    const Case cases[] = {
        {"A  B", 26, 5}, {"AB  ", 18, 5}, {"A B\nBB", 22, 4}, {"\nA", 0, 1}, {"A\tB", 26, 4}, {"", 0, 1}, {"  ", 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextGenerator generator = MakeGenerator(c.text);
        generator.SetTabWidth(16);
        const TextGenerator::LineMeasure line = generator.MeasureLine(0);
        EXPECT_FLOAT_EQ(line.width, c.width);
        EXPECT_EQ(line.next, c.next);
    }
    TextGenerator generator = MakeGenerator("A  B");
    // The mesh advances over both spaces just as the measurement does: 8 + 4 + 4 = 16.
    EXPECT_EQ(Generate(generator).X(3), 16);
}

TEST_F(TextGeneratorTest, TabsMoveThePenToTheNextStopFromTheBlocksLeftEdge)
{
    struct Case
    {
        const char* text;
        float tabWidth;
        size_t glyphAfterTab;
        float xAfterTab;
    };
    const Case cases[] = {
        {"A\tB", 16, 2, 16}, // from half a stop to the stop
        {"B\tA", 10, 2, 20}, // exactly on a stop: to the next one
        {"\tA", 10, 1, 10},
        {"A\tB", 0, 2, 8}, // no stops: the tab stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " every " << c.tabWidth);
        TextGenerator generator = MakeGenerator(c.text);
        generator.SetTabWidth(c.tabWidth);
        // Anchor 2 puts the block's right edge at the origin, so its left edge is negative. Stops
        // counted from x 0 instead of the left edge would fail here.
        generator.SetAnchor(2);
        const Layout layout = Generate(generator);
        const float x0 = layout.bounds.GetMin().x;
        EXPECT_FLOAT_EQ(layout.X(c.glyphAfterTab) - x0, c.xAfterTab);
        EXPECT_FLOAT_EQ(layout.bounds.GetMax().x, 0.0f);
    }
}

TEST_F(TextGeneratorTest, PairKerningMovesTheSecondGlyphBySizeTimesValue)
{
    // The pair is ordered. V after A moves by -1 * 0.1, giving 0.8 - 0.1 = 0.7, while A after V
    // keeps V's full advance of 0.9.
    m_Font->SetKerningValues({{{'A', 'V'}, -1.0f}});
    m_Font->AfterLoad(kAfterLoadFromFile);
    TextGenerator generator = MakeGenerator("AVA");
    generator.SetCharacterSize(0.1f);
    const Layout layout = Generate(generator);
    EXPECT_FLOAT_EQ(layout.X(1), 0.7f);
    EXPECT_FLOAT_EQ(layout.X(2), 0.7f + 0.9f);
    // Measurement leaves kerning out.
    EXPECT_FLOAT_EQ(generator.MeasureLine(0).width, 2.5f);
}

TEST_F(TextGeneratorTest, PixelCorrectRoundsPerCharacterFontsOnly)
{
    TextGenerator generator = MakeGenerator("AB");
    generator.SetCharacterSize(0.55f);
    generator.SetPixelCorrect(true);
    Layout layout = Generate(generator);
    // A is 4.4 wide: its right edge and the pen after it round to 4; 12 * 0.55
    // = 6.6 down rounds away from zero to -7.
    EXPECT_EQ(layout.vertices[1].position.x, 4);
    EXPECT_EQ(layout.vertices[2].position.y, -7);
    EXPECT_EQ(layout.X(1), 4);

    // Cells of a grid font are one unit, so rounding 0.3 would shrink each glyph to nothing.
    FontPtr grid = MakeGridFont();
    generator.SetFont(grid.get());
    generator.SetCharacterSize(0.3f);
    layout = Generate(generator);
    EXPECT_FLOAT_EQ(layout.vertices[1].position.x, 0.3f);
    EXPECT_FLOAT_EQ(layout.X(1), 0.3f);
}

TEST_F(TextGeneratorTest, InvalidUTF8GivesNoGeometry)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and B is
    // one. The bytes C0 80 are not valid UTF-8, and they cost the whole text, the valid A and B
    // included.
    TextGenerator generator = MakeGenerator("A\xC0\x80"
                                            "B");
    EXPECT_TRUE(generator.GetText().empty());
    EXPECT_TRUE(Generate(generator).vertices.empty());
}

TEST_F(TextGeneratorTest, LongTextIsCutWhereSixteenBitIndicesStillReach)
{
    // The capture has to exist before MakeGenerator, because the cut is logged while the text is
    // being set.
    LogCapture log;
    TextGenerator generator = MakeGenerator(std::string(20000, 'A').c_str());
    ASSERT_EQ(generator.GetText().size(), TextGenerator::kMaxTextLength);
    EXPECT_TRUE(log.Contains("cut"));
    const Layout layout = Generate(generator);
    EXPECT_EQ(layout.vertices.size(), TextGenerator::kMaxTextLength * 4);
    // A quad's indices are 1, 2, 0, 2, 3, 0 plus its first vertex, so the fifth from the end is
    // the last quad's 2: 4 * (n - 1) + 2 = 4n - 2. An index that wrapped at 16 bits would not
    // match.
    EXPECT_EQ(layout.indices[layout.indices.size() - 5], TextGenerator::kMaxTextLength * 4 - 2);
}

// The font source is a plain function pointer that can carry no state, so the font it returns has
// to sit in a static.
Font* s_InstalledDefault = nullptr;
Font* InstalledDefaultFont()
{
    return s_InstalledDefault;
}

TEST_F(TextGeneratorTest, WithoutAFontTheDefaultFontLaysOut)
{
    TextGenerator generator;
    generator.SetText("AB");
    EXPECT_EQ(generator.GetFont(), nullptr);
    EXPECT_TRUE(Generate(generator).vertices.empty());

    s_InstalledDefault = m_Font.get();
    SetDefaultFontSource(&InstalledDefaultFont);
    // The generator was made before the source was installed, so the default font is looked up
    // when needed and not fixed at construction.
    EXPECT_EQ(generator.GetFont(), m_Font.get());
    EXPECT_EQ(Generate(generator).vertices.size(), 8u);
    // The source is global while m_Font ends with this test, so it must not stay installed.
    SetDefaultFontSource(nullptr);
}
} // namespace
