/*
 * Checks how a GUIStyle picks its state, lays out and measures content, and draws it. The fixture
 * gives the style a font with 10-pixel glyphs and 16-pixel lines, so the expected sizes are plain
 * sums of glyphs and lines. The tests set the style's fields directly, ask for a rectangle, size
 * or state, and compare exact pixels. The drawing test goes through a recording device instead and
 * looks at the calls it collected. The GUI enabled flag and the text mesh cache outlive a test, so
 * they are put back after each one.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/TextMeshCache.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace
{
class GUIStyleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Glyphs 10 pixels wide, lines 16 apart.
        std::vector<CharacterInfo> records;
        for (int code = 'a'; code <= 'z'; ++code)
            records.push_back({code, {0, 0, 0.1f, 0.1f}, {0, 0, 10, -12}, 10});
        // The blank has an empty quad but still advances the pen by 10, so it counts in measured
        // widths: "abcd efgh" is 9 * 10 = 90 wide.
        records.push_back({' ', {0, 0, 0, 0}, {0, 0, 0, 0}, 10});
        m_Font = MakeFontWithRecords(std::move(records));
        m_Font->SetLineSpacing(16);
        style.m_Font.AssignObject(m_Font.get());
    }

    // Runs before the members are destroyed, so the cached entries go while m_Font still exists.
    // The enabled flag is restored here because the state test leaves it off after its last case.
    void TearDown() override
    {
        GetGUIEventDispatcher().SetEnabled(true);
        TextMeshCache::Clear();
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
    }

    // The texture belongs to the fixture: it is remembered in m_Textures and destroyed in
    // TearDown, so a test must not destroy it itself.
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32, false, 1);
        m_Textures.push_back(texture);
        return texture;
    }

    GUIStyle style;
    FontPtr m_Font;
    std::vector<Texture2D*> m_Textures;
};

TEST_F(GUIStyleTest, AStateCountsOnlyWithABackgroundAndADisabledGUIDrawsTheNormalOne)
{
    Texture2D* background = MakeTexture(4, 4);
    // The focused state is left without a background on purpose; the focus case below relies on
    // that to fall through to hover.
    for (GUIStyle::StateIndex state : {GUIStyle::kHover, GUIStyle::kActive, GUIStyle::kOnNormal, GUIStyle::kOnActive})
        style.m_States[state].background.AssignObject(background);
    struct Case
    {
        const char* what;
        bool hover, active, on, focus, enabled;
        GUIStyle::StateIndex expected;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false, true, GUIStyle::kNormal},
        {"hover", true, false, false, false, true, GUIStyle::kHover},
        {"active needs hover", false, true, false, false, true, GUIStyle::kNormal},
        {"active and hover", true, true, false, false, true, GUIStyle::kActive},
        {"focus without a focused background takes hover's", false, false, false, true, true, GUIStyle::kHover},
        {"on, hover without background", true, false, true, false, true, GUIStyle::kOnNormal},
        {"on, active", true, true, true, false, true, GUIStyle::kOnActive},
        {"disabled", true, true, false, false, false, GUIStyle::kNormal},
        {"disabled and on", true, true, true, false, false, GUIStyle::kOnNormal},
    };
    // The flag is set anew for each case, since the disabled rows come last and would otherwise
    // colour whatever ran after them.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGUIEventDispatcher().SetEnabled(c.enabled);
        EXPECT_EQ(style.GetStyleState(c.hover, c.active, c.on, c.focus), c.expected);
    }
}

TEST_F(GUIStyleTest, AFixedWidthReplacesTheRectsAndIsTheMeasuredWidth)
{
    style.m_FixedWidth = 100;
    style.m_Inset = {5, 7, 2, 3};
    // The position is rounded to whole pixels, 10.5 to 11 and 20.4 to 20. The width 30 gives way
    // to the fixed 100, while the height 40 stays because no fixed height is set.
    const std::optional<Rectf> drawn = style.ApplyFixedSize({10.5f, 20.4f, 30, 40});
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(*drawn, (Rectf{11, 20, 100, 40}));
    const Vector2f size = style.CalcSize({u"abc", nullptr});
    EXPECT_EQ(size.x, 100);
    // One line of 16 plus the last two insets, 2 + 3. The width above is the fixed 100 with no
    // inset added.
    EXPECT_EQ(size.y, 16 + 5);
    EXPECT_EQ(style.CalcMinMaxWidth({u"abc", nullptr}), (std::pair<float, float>{100, 100}));
}

TEST_F(GUIStyleTest, AnImageShrinksToTheContentNextToItsText)
{
    style.m_ImagePosition = GUIStyle::kImageLeft;
    const GUIContent content{u"ab", MakeTexture(64, 64)};
    // The 64x64 image is taller than the 32-pixel rectangle, so it is scaled by a half in both
    // directions and keeps its proportions.
    const Rectf rect{0, 0, 100, 32};
    const GUIStyle::ContentLayout layout = style.LayoutContent(rect, content, style.GetTextMesh(rect, content));
    EXPECT_EQ(layout.imageRect, (Rectf{0, 0, 32, 32}));
    // The text sits one pixel right of the image, centred on it.
    EXPECT_EQ(layout.textRect, (Rectf{33, 8, 20, 16}));
    // 32 for the image plus 20 for two glyphs; the one-pixel gap before the text is not part of
    // the content size.
    EXPECT_EQ(layout.contentSize.x, 52);
}

TEST_F(GUIStyleTest, MeasuresTextImagesAndWrappedMinimums)
{
    const GUIContent words{u"abcd efgh", nullptr};
    // Without word wrap the text cannot get narrower, so minimum and maximum are both the full
    // line of 90.
    EXPECT_EQ(style.CalcMinMaxWidth(words), (std::pair<float, float>{90, 90}));
    style.m_WordWrap = true;
    EXPECT_EQ(style.CalcMinMaxWidth(words), (std::pair<float, float>{32, 90}));
    // At width 50 "efgh" no longer fits behind "abcd " and moves down, which gives two lines of
    // 16.
    EXPECT_EQ(style.CalcHeight(words, 50), 32);
    style.m_ImagePosition = GUIStyle::kImageAbove;
    const GUIContent withImage{u"ab", MakeTexture(64, 48)};
    // Stacked, the widths compete and the heights add up: max(64, 20) = 64 wide and 48 + 16 = 64
    // high.
    EXPECT_EQ(style.CalcSize(withImage), (Vector2f{64, 64}));
    EXPECT_EQ(style.CalcSize({u"", nullptr}).y, 16);
}

// A script's rectangle may hold anything a float can: what has no whole
// pixel draws nothing, and the player says so in a line at most, however
// often it is drawn.
TEST_F(GUIStyleTest, ARectangleWithoutWholePixelsDrawsNothing)
{
    // With a background the style has something to draw besides its text, so a rectangle that
    // slips through shows up in the recorded calls.
    style.m_States[GUIStyle::kNormal].background.AssignObject(MakeTexture(4, 4));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const GUIContent content{u"abc", nullptr};
    ScopedRecordingDevice device;
    style.Draw({10, 10, 50, 20}, content, false, false, false, false);
    // This is the control: it proves that the device records a normal draw, without which the
    // empty call lists below would mean nothing.
    ASSERT_GT(device->GetCalls().size(), 0u) << "a rectangle on the screen draws";

    struct Case
    {
        const char* what;
        Rectf rect;
    };
    // -3e9 lies below the smallest 32-bit int. In the last case the corner, the width and even
    // their sum 2e9 still fit an int, so a check for int overflow alone would let it pass.
    const Case cases[] = {
        {"not a number and too wide for an int", {nan, 10, 1e30f, 20}},
        {"an infinite height", {10, 10, 50, infinity}},
        {"far left of any screen", {-3e9f, 10, 50, 20}},
        {"a corner and a width far beyond any screen", {1e9f, 10, 1e9f, 20}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device->ClearCalls();
        style.Draw(c.rect, content, false, false, false, false);
        style.DrawWithTextSelection(c.rect, content, false, false, false, true, 0, 2, {1, 1, 1, 1}, {1, 1, 1, 1});
        style.DrawCursor(c.rect, content, 1, {1, 1, 1, 1});
        EXPECT_EQ(device->GetCalls(), std::vector<std::string>{});
        // The cursor queries have no pixel to report either and fall back to the zero position and
        // index 0.
        EXPECT_EQ(style.GetCursorPixelPosition(c.rect, content, 2), (Vector2f{0, 0}));
        EXPECT_EQ(style.GetCursorStringIndex(c.rect, content, {20, 15}), 0);
    }
    // A fixed size replaces the rectangle's before it is drawn.
    style.m_FixedWidth = 1e30f;
    // The rectangle itself is valid here, so an empty call list can only come from the fixed
    // width.
    device->ClearCalls();
    style.Draw({10, 10, 50, 20}, content, false, false, false, false);
    EXPECT_EQ(device->GetCalls(), std::vector<std::string>{}) << "a fixed width beyond any screen";
    // The log has been captured since before the loop, so this one line at most covers the four
    // rectangles and the fixed width together.
    EXPECT_LE(std::count(log.GetText().begin(), log.GetText().end(), '\n'), 1) << log.GetText();
    // What the GUI made for the recording device goes with it.
    TextMeshCache::Clear();
    // This has to happen while the recording device is still in place; TearDown runs after the
    // device has left its scope.
    GUIClip::Release();
    ReleaseGUIMaterials();
}

TEST_F(GUIStyleTest, ASelectionOverTwoLinesHasAThirdPartOnlyAwayFromTheLeftEdge)
{
    const Rectf content{10, 0, 200, 100};
    EXPECT_EQ(GUIStyle::GetSelectionRects({30, 0}, {60, 0}, content, 16).size(), 1u);
    // The selection runs from x 60 on the first line to x 40 on the next. The first part reaches
    // the right edge, 10 + 200 - 60 = 150 wide. The middle part has height 0 because no full line
    // lies between. The last spans 40 - 10 + 1 = 31.
    const std::vector<Rectf> middle = GUIStyle::GetSelectionRects({60, 0}, {40, 16}, content, 16);
    ASSERT_EQ(middle.size(), 3u);
    EXPECT_EQ(middle[0], (Rectf{60, 0, 150, 16}));
    EXPECT_EQ(middle[1], (Rectf{10, 16, 200, 0}));
    EXPECT_EQ(middle[2], (Rectf{10, 16, 31, 16}));
    // The end sits on the left edge x 10, so nothing is selected on the last line and its part is
    // left out.
    EXPECT_EQ(GUIStyle::GetSelectionRects({60, 0}, {10, 16}, content, 16).size(), 2u);
}
} // namespace
