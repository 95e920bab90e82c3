/*
 * Checks the cache that turns a text, font, alignment, wrap width and tab size into a laid-out
 * mesh. A test looks an entry up through the fixture's Get, which creates it on the first request,
 * and then reads pen positions, the text rectangle, the mesh or cursor mappings from it. The
 * entries live in static storage shared by the tests, so the fixture clears them after each one. A
 * fake clock supplies the frame numbers by which entries are stamped and purged.
 */
#include "Runtime/IMGUI/TextMeshCache.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/GameCode/FakeGameClock.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Every lower-case letter and the space 10 pixels wide, 'i' 7; lines 16
// apart.
FontPtr MakeTenPixelFont()
{
    std::vector<CharacterInfo> records;
    for (int code = 'a'; code <= 'z'; ++code)
    {
        // The narrow 'i' puts the pen at 7, off the grid of the other glyphs, so the tab case can
        // tell a jump to the stop at 16 from a fixed advance.
        const float width = code == 'i' ? 7.0f : 10.0f;
        records.push_back({code, {0, 0, 0.1f, 0.1f}, {0, 0, width, -12}, width});
    }
    records.push_back({' ', {0, 0, 0, 0}, {0, 0, 0, 0}, 10});
    FontPtr font = MakeFontWithRecords(std::move(records));
    font->SetLineSpacing(16.4f);
    return font;
}

class TextMeshCacheTest : public testing::Test
{
protected:
    // Clearing here, before m_Font is destroyed with the fixture, keeps entries from outliving
    // their font and from being found by the next test.
    void TearDown() override { TextMeshCache::Clear(); }

    // The defaults are the left-aligned, unwrapped lookup with tab stops 16 apart. The reference
    // points into the cache, so it is valid only until a Purge or Clear drops the entry.
    TextMeshCache& Get(const std::u16string& text, int alignment = 0, float wrap = 0, float tab = 16)
    {
        TextMeshCache* entry = TextMeshCache::Get(text, m_Font.get(), alignment, wrap, tab);
        EXPECT_NE(entry, nullptr);
        return *entry;
    }

    FakeGameClock m_Clock;
    FontPtr m_Font = MakeTenPixelFont();
};

struct LayoutCase
{
    const char* what;
    std::u16string text;
    int alignment;
    float wrapWidth;
    // A code unit and the pen position before it.
    size_t index;
    Vector2f position;
    Rectf textRect;
};

// Positions are relative to the alignment's anchor, so centred and right-aligned lines start at
// negative x. Wrapped at 50, "abcd" takes 40 and the blank fills the line to 50, so "efgh" goes
// down; centring uses 40 and starts at -20. In "abcdefgh" five glyphs fill 50 exactly and still
// fit, and the sixth starts the second line. After the tab, 'b' runs from 16 to 26.
TEST_F(TextMeshCacheTest, LaysOutTabsWrapsAndAlignmentsInWholePixels)
{
    // The line spacing 16.4 lays lines 16 apart.
    const LayoutCase cases[] = {
        {"a tab reaches the next stop", u"i\tb", 0, 0, 2, {16, 0}, {0, 0, 26, 16}},
        {"a word that passes the width moves to the next line", u"abcd efgh", 0, 50, 5, {0, 16}, {0, 0, 40, 32}},
        {"the first line is centred by its width without the blank",
         u"abcd efgh",
         1,
         50,
         0,
         {-20, 0},
         {-20, 0, 40, 32}},
        {"a word longer than the width breaks before the glyph that passes it",
         u"abcdefgh",
         0,
         50,
         5,
         {0, 16},
         {0, 0, 50, 32}},
        {"centred, a 40-pixel line moves by -20", u"abcd", 1, 0, 1, {-10, 0}, {-20, 0, 40, 16}},
        {"right-aligned, a line ends at 0", u"abcd", 2, 0, 4, {0, 0}, {-40, 0, 40, 16}},
        {"a line feed starts a line", u"ab\ncd", 0, 0, 4, {10, 16}, {0, 0, 20, 32}},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextMeshCache& entry = Get(c.text, c.alignment, c.wrapWidth);
        // There is one position before each code unit and one more after the last, so a cursor at
        // the end of the text has a place. The assertion also guards the indexing below.
        ASSERT_EQ(entry.GetCharacterPositions().size(), c.text.size() + 1);
        EXPECT_EQ(entry.GetCharacterPositions()[c.index].x, c.position.x);
        EXPECT_EQ(entry.GetCharacterPositions()[c.index].y, c.position.y);
        EXPECT_EQ(entry.GetTextRect().x, c.textRect.x);
        EXPECT_EQ(entry.GetTextRect().y, c.textRect.y);
        EXPECT_EQ(entry.GetTextRect().width, c.textRect.width);
        EXPECT_EQ(entry.GetTextRect().height, c.textRect.height);
    }
}

TEST_F(TextMeshCacheTest, TheMeshHoldsFourVerticesPerCodeUnitAndTwoTrianglesPerGlyph)
{
    const TextMeshCache& entry = Get(u"ab c\td");
    Mesh* mesh = entry.GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Six code units give 6 * 4 = 24 vertices: the blank and the tab keep their four although they
    // show nothing, so the vertices of unit n start at 4 * n. Only the four letters add indices.
    EXPECT_EQ(mesh->GetVertexCount(), 24);
    EXPECT_EQ(mesh->GetSubMeshes().at(0).indexCount, 4 * 6);
    // 'b' starts at 10 and its quad reaches 12 pixels down.
    EXPECT_EQ(mesh->GetVertices()[4].x, 10);
    // Vertex 6 is the third of the four that belong to 'b'. The font record has height -12, and
    // the mesh turns that into +12 because y grows downwards.
    EXPECT_EQ(mesh->GetVertices()[6].y, 12);
}

TEST_F(TextMeshCacheTest, TheOriginSitsInTheRectangleByTheAlignment)
{
    const Rectf rect{100, 50, 80, 41};
    struct Case
    {
        int alignment;
        Vector2f origin;
    };
    // Middle: round((50 + 50 + 41 - 16) / 2) = 63 (62.5 rounds away from 0).
    const Case cases[] = {{0, {100, 50}}, {4, {140, 63}}, {8, {180, 75}}};
    // The origin is the anchor, not the left end of the text: 100 + 80 / 2 = 140 for the centre
    // and 100 + 80 = 180 for the right. The lines already carry their own negative offsets. At the
    // bottom the 16-pixel text starts at 50 + 41 - 16 = 75.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        const Vector2f origin = Get(u"abcd", c.alignment).GetTextPosition(rect);
        EXPECT_EQ(origin.x, c.origin.x);
        EXPECT_EQ(origin.y, c.origin.y);
    }
}

TEST_F(TextMeshCacheTest, CursorIndicesAndPixelsMapBothWays)
{
    const Rectf rect{0, 0, 200, 100};
    const TextMeshCache& entry = Get(u"abcd efgh", 0, 50);
    // Points outside the text are pulled to the nearest end: left of a line gives its start, far
    // right gives its end, and below the last line counts as the last line.
    EXPECT_EQ(entry.GetCursorIndex(rect, {-30, 5}), 0);
    EXPECT_EQ(entry.GetCursorIndex(rect, {500, 20}), 9);
    EXPECT_EQ(entry.GetCursorIndex(rect, {500, 300}), 9);
    // The nearest pen position wins: 14 is closer to 10 than to 20, so index 1.
    EXPECT_EQ(entry.GetCursorIndex(rect, {14, 5}), 1);
    // The second line starts at index 5, and 16 is closest to its pen position 20, which is index
    // 7. The reverse lookup below returns that same 20.
    EXPECT_EQ(entry.GetCursorIndex(rect, {16, 20}), 7);
    const Vector2f pixel = entry.GetCursorPixelPosition(rect, 7);
    EXPECT_EQ(pixel.x, 20);
    EXPECT_EQ(pixel.y, 16);
    // An index past the end is clamped to the text length, 9.
    EXPECT_EQ(entry.GetCursorPixelPosition(rect, 99).x, entry.GetCursorPixelPosition(rect, 9).x);
}

TEST_F(TextMeshCacheTest, LookupsMatchEveryKeyAndAnyAlignmentMatchesTheFirst)
{
    m_Clock.SetFrameCount(3);
    TextMeshCache& centred = Get(u"abc", 1);
    // Creating an entry does not stamp it; a later lookup that finds it does. Until then it reads
    // as last used at frame 0.
    EXPECT_EQ(centred.GetLastUsedFrame(), 0);
    EXPECT_EQ(&Get(u"abc", 1), &centred);
    EXPECT_EQ(centred.GetLastUsedFrame(), 3);
    EXPECT_EQ(&Get(u"abc", TextMeshCache::kAnyAlignment), &centred);
    // -0.0f and 0 compare equal, so a negative zero must not lead to a second entry for the same
    // layout.
    EXPECT_EQ(&Get(u"abc", 1, -0.0f), &centred);
    EXPECT_NE(&Get(u"abc", 0), &centred);
    EXPECT_NE(&Get(u"abc", 1, 40), &centred);
    EXPECT_NE(&Get(u"abc", 1, 0, 8), &centred);
    EXPECT_NE(&Get(u"abd", 1), &centred);
    FontPtr other = MakeTenPixelFont();
    EXPECT_NE(TextMeshCache::Get(u"abc", other.get(), 1, 0, 16), &centred);
    // The entries are the centred one and one each for the other alignment, wrap width, tab size,
    // text and font. The any-alignment and negative-zero lookups added none.
    EXPECT_EQ(TextMeshCache::GetCacheSize(), 6u);
    // A new entry asked for any alignment is stored as left-aligned.
    EXPECT_EQ(Get(u"xyz", TextMeshCache::kAnyAlignment).GetAlignment(), 0);
}

TEST_F(TextMeshCacheTest, PurgeDropsWhatWasNotUsedForMoreThanFiveFrames)
{
    m_Clock.SetFrameCount(10);
    // Made first and dropped first: the right-aligned twin must not take
    // the left-aligned "kept" down with it.
    Get(u"kept", 2);
    TextMeshCache& kept = Get(u"kept");
    Get(u"kept");
    Get(u"dropped");
    // This second lookup also stamps "dropped" with frame 10; after the first alone it would count
    // as used at frame 0 and go at the first purge.
    const InstanceID droppedMesh = Get(u"dropped").GetMesh()->GetInstanceID();
    // "kept" is looked up before each purge, so its age is 0 when the purge looks. "dropped"
    // reaches an age of 16 - 10 = 6, the first above five.
    for (int frame = 11; frame <= 16; ++frame)
    {
        m_Clock.SetFrameCount(frame);
        Get(u"kept");
        TextMeshCache::Purge();
    }
    // "dropped" was last used at frame 10: still there at 15, gone at 16.
    ASSERT_EQ(TextMeshCache::GetCacheSize(), 1u);
    EXPECT_EQ(&Get(u"kept", TextMeshCache::kAnyAlignment), &kept);
    // The entry owns its mesh: dropping one destroys the other, so the old ID no longer finds an
    // object.
    EXPECT_EQ(FindObjectByInstanceID(droppedMesh), nullptr);
    EXPECT_NE(&Get(u"kept", 2), &kept);
}

TEST_F(TextMeshCacheTest, LongTextsAreCutWhereTheMeshStillFits)
{
    const std::u16string longText(TextMeshCache::kMaxTextLength + 100, u'a');
    const TextMeshCache& entry = Get(longText);
    EXPECT_EQ(entry.GetText().size(), TextMeshCache::kMaxTextLength);
    // Four vertices per code unit make 65000 / 4 = 16250 the longest text that is kept; the 100
    // units beyond it are gone from the stored text as well.
    EXPECT_EQ(entry.GetMesh()->GetVertexCount(), 65000);
}
} // namespace
