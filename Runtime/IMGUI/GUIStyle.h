#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class Font;
class Texture;
class TextMeshCache;

// Pixels at each edge of a rectangle.
struct EdgeOffsets
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    Rectf Grow(const Rectf& rect) const;
    Rectf Shrink(const Rectf& rect) const;
};

struct GUIStyleState
{
    // Null when the state has no background.
    PPtr<Texture> background;
    ColorRGBA textColor{0, 0, 0, 1};
};

// What a control shows: a text (UTF-16, read in place) and an image.
struct GUIContent
{
    std::u16string_view text;
    Texture* image = nullptr;
};

// How one kind of immediate-mode GUI control looks: a background per
// interaction state (a state counts only while its background resolves)
// with borders that do not stretch, a text colour per state, the font, and
// the placement of an image and a text inside the control. Draws with the
// GUI-wide tint, colours and enabled flag of the event dispatcher, lays its
// texts out through the text mesh cache and clips through GUIClip. Scripts
// own the records. Rectangles are GUI pixels, y growing downwards. Main
// thread only.
struct GUIStyle
{
    enum StateIndex
    {
        kNormal,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused,
        kStateCount
    };
    enum ImagePosition
    {
        kImageLeft,
        kImageAbove,
        kImageOnly,
        kTextOnly
    };
    // Every text is laid out with tab stops this far apart.
    static constexpr float kTabWidth = 16.0f;

    std::array<GUIStyleState, kStateCount> m_States;
    EdgeOffsets m_Border;
    // Kept for scripts; nothing here reads them.
    EdgeOffsets m_FourthOffsets;
    EdgeOffsets m_Inset;
    EdgeOffsets m_Overflow;
    PPtr<Font> m_Font;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    int m_Clipping = 0;
    int m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset{0, 0};
    Vector2f m_ClipOffset{0, 0};
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;

    // The font of styles that name none; null gives the built-in font.
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();

    // The state drawn for the flags.
    StateIndex GetStyleState(bool hover, bool active, bool on, bool keyboardFocus) const;
    float GetLineHeight() const;
    // The laid-out text of the content in rect; null for an image-only
    // style or when there is no font.
    TextMeshCache* GetTextMesh(const Rectf& rect, const GUIContent& content) const;

    // Where drawing puts the content: the image and text rectangles (empty
    // when not drawn) and the content size.
    struct ContentLayout
    {
        Rectf imageRect{0, 0, 0, 0};
        Rectf textRect{0, 0, 0, 0};
        Vector2f contentSize{0, 0};
        bool hasImage = false;
        bool hasText = false;
    };
    ContentLayout LayoutContent(const Rectf& rect, const GUIContent& content, const TextMeshCache* text) const;
    // A fixed size replaces the rect's, then every edge is rounded; nothing
    // when a value is not finite or lies beyond any screen (no control is
    // drawn there).
    std::optional<Rectf> ApplyFixedSize(const Rectf& rect) const;

    void Draw(const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on, bool keyboardFocus);
    void DrawCursor(const Rectf& rect, const GUIContent& content, int cursorIndex, const ColorRGBA& color);
    void DrawWithTextSelection(const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
                               bool keyboardFocus, int cursorIndex, int selectionIndex, const ColorRGBA& cursorColor,
                               const ColorRGBA& selectionColor);

    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const;
    int GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const;
    // The rectangles that show a selection between two pen positions a and
    // b (a first) inside content, lines lineHeight high.
    static std::vector<Rectf> GetSelectionRects(const Vector2f& a, const Vector2f& b, const Rectf& content,
                                                float lineHeight);

    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    // (minimum, maximum).
    std::pair<float, float> CalcMinMaxWidth(const GUIContent& content) const;

private:
    // The style's font, else the GUI default font; null leaves the choice to
    // the text mesh cache (the built-in font).
    Font* GetMeasuringFont() const;
    // Drawing keeps the GUI default font in the style.
    Font* ResolveDrawingFont();
    void DrawBackground(const Rectf& rect, StateIndex state);
    void DrawContent(const Rectf& rect, const GUIContent& content, StateIndex state);
    void DrawText(const Rectf& rect, TextMeshCache& text, const ColorRGBA& color);
    void DrawSelection(const Rectf& rect, const GUIContent& content, int cursorIndex, int selectionIndex,
                       const ColorRGBA& cursorColor, const ColorRGBA& selectionColor);
    void DrawBar(const Rectf& bar, const ColorRGBA& color);
};
