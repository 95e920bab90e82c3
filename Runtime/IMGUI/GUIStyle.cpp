/*
 * Draws and measures immediate-mode GUI controls. Drawing settles the rectangle, picks one
 * interaction state, then paints the background, the cursor or selection where asked for, and the
 * content, each over the one before. Drawing and measuring both take their text from the text mesh
 * cache and choose the font in the same order, so they work on the same layouts. Measuring leaves
 * the style untouched, whereas drawing may store the default font in it. The clip rectangle is
 * shared with the rest of the GUI, so code that narrows it puts the saved one back.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/TextMeshCache.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
PPtr<Font> s_DefaultFont;
// Words wrap, so a wrapped text can always shrink to this.
constexpr float kWrappedMinimumWidth = 32.0f;

float Round(float value)
{
    return static_cast<float>(RoundToInt(value));
}

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A disabled GUI draws at half alpha.
ColorRGBA ForEnabledState(ColorRGBA color)
{
    if (!GetGUIEventDispatcher().IsEnabled())
        color.a *= 0.5f;
    return color;
}

Vector2f TextureSize(const Texture* texture)
{
    if (texture == nullptr)
        return {0, 0};
    return {static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())};
}

const FastPropertyName& ColorName()
{
    static const FastPropertyName name("_Color");
    return name;
}

const FastPropertyName& MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// Texts are laid out in screen pixels, whatever units the font counts in.
float LineHeightOf(const Font& font)
{
    return font.GetLineSpacing() * TextMeshCache::GetPixelsPerFontUnit(font);
}

// A rectangle a script computed may hold values that are not finite, or so
// far outside any screen that the sums of a few of them, which placing the
// content takes, are no whole pixel.
bool HasWholePixels(const Rectf& rect)
{
    constexpr float kLimit = 1 << 24;
    for (const float value : {rect.x, rect.y, rect.width, rect.height})
    {
        // Written as a negated test because NaN fails each comparison: value > kLimit would let it
        // through, while this form rejects NaN and infinity alike.
        if (!(std::abs(value) <= kLimit))
            return false;
    }
    return true;
}

// Nothing is drawn in such a rectangle; a script that makes one every frame
// is told once.
void ReportUndrawnRect()
{
    static bool s_Reported = false;
    if (s_Reported)
        return;
    s_Reported = true;
    WarningString("GUI: a control's rectangle is not finite or lies beyond any screen; it is not drawn.");
}

Vector2f ContentSizeOf(int imagePosition, const Vector2f& text, const Vector2f& image)
{
    switch (imagePosition)
    {
    case GUIStyle::kImageLeft:
        return {text.x + image.x, std::max(text.y, image.y)};
    case GUIStyle::kImageAbove:
        return {std::max(text.x, image.x), text.y + image.y};
    case GUIStyle::kImageOnly:
        return image;
    default:
        return text;
    }
}
} // namespace

Rectf EdgeOffsets::Grow(const Rectf& rect) const
{
    return {rect.x - float(left), rect.y - float(top), rect.width + float(left + right),
            rect.height + float(top + bottom)};
}

// The result is not clamped: a width of 10 with 6 at either side becomes -2. Code that needs at
// least 0 sees to it itself, as GetTextMesh does for the wrap width.
Rectf EdgeOffsets::Shrink(const Rectf& rect) const
{
    return {rect.x + float(left), rect.y + float(top), rect.width - float(left + right),
            rect.height - float(top + bottom)};
}

void GUIStyle::SetDefaultFont(Font* font)
{
    s_DefaultFont.AssignObject(font != nullptr ? font : ::GetDefaultFont());
}

Font* GUIStyle::GetDefaultFont()
{
    return s_DefaultFont.Dereference();
}

// Candidates are tried from weakest to strongest: hover, focus, active. A later one that counts
// replaces an earlier one. Active needs hover as well, so a pressed control looks unpressed while
// the pointer is off it. kNormal is the last resort and is returned even without a background.
GUIStyle::StateIndex GUIStyle::GetStyleState(bool hover, bool active, bool on, bool keyboardFocus) const
{
    auto counts = [this](int state) { return state >= 0 && m_States[size_t(state)].background.IsValid(); };
    const bool enabled = GetGUIEventDispatcher().IsEnabled();
    // The on states repeat the off states in the same order, so the base turns kHover (1) into
    // kOnHover (4 + 1 = 5). The enumerators must keep that order.
    const int base = on ? kOnNormal : kNormal;
    int candidate = -1;
    if (hover && counts(base + kHover))
        candidate = base + kHover;
    if (keyboardFocus)
    {
        // Focus without a background of its own borrows the hover look, even when the pointer is
        // elsewhere.
        if (counts(base + kFocused))
            candidate = base + kFocused;
        else if (counts(base + kHover))
            candidate = base + kHover;
    }
    if (active && hover && counts(base + kActive))
        candidate = base + kActive;
    if (!enabled)
        candidate = kNormal;
    if (!on)
        return counts(candidate) ? StateIndex(candidate) : kNormal;
    if (counts(candidate) && enabled)
        return StateIndex(candidate);
    // An on control never borrows kHover, kActive or kFocused: hovered, with backgrounds for
    // kNormal and kHover alone, it shows kNormal.
    return counts(kOnNormal) ? kOnNormal : kNormal;
}

Font* GUIStyle::GetMeasuringFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    return s_DefaultFont.Dereference();
}

Font* GUIStyle::ResolveDrawingFont()
{
    if (Font* font = m_Font.Dereference())
        return font;
    // Writes into the style: from now on it names this font itself, and a later SetDefaultFont
    // does not reach it while the font still resolves.
    m_Font = s_DefaultFont;
    if (Font* font = m_Font.Dereference())
        return font;
    // Neither names one: the built-in font, reported when it cannot be had.
    Font* builtin = ::GetDefaultFont();
    if (builtin == nullptr || builtin->GetMaterial() == nullptr)
        LogString("Couldn't load default font or font material!");
    return builtin;
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetMeasuringFont();
    if (font == nullptr)
        font = ::GetDefaultFont();
    return font != nullptr ? LineHeightOf(*font) : 0.0f;
}

// Only the wrap width depends on rect, so a style without word wrap gets the same entry for any
// rectangle. The cache owns the entry: the pointer must not be kept past TextMeshCache::Purge or
// Clear.
TextMeshCache* GUIStyle::GetTextMesh(const Rectf& rect, const GUIContent& content) const
{
    if (m_ImagePosition == kImageOnly)
        return nullptr;
    float wrapWidth = 0;
    if (m_WordWrap)
    {
        const Rectf inner = m_Inset.Shrink(rect);
        wrapWidth = inner.width;
        if (m_ImagePosition == kImageLeft && content.image != nullptr)
        {
            const Vector2f image = TextureSize(content.image);
            // The image is scaled as if it had the inner rectangle to itself, because the text is
            // not laid out yet: a 32 x 32 image in an inner 100 x 16 gets 0.5 and leaves 100 - 16
            // = 84 to wrap in. The test for empty sides avoids a division by zero.
            const float s = image.x > 0 && image.y > 0
                                ? Clamp(std::min(inner.height / image.y, inner.width / image.x), 0.0f, 1.0f)
                                : 0.0f;
            wrapWidth = inner.width - Round(image.x * s);
        }
        // A content narrower than nothing wraps nowhere rather than
        // putting every glyph on a line of its own.
        wrapWidth = std::max(wrapWidth, 0.0f);
    }
    return TextMeshCache::Get(content.text, GetMeasuringFont(), m_Alignment, wrapWidth, kTabWidth);
}

std::optional<Rectf> GUIStyle::ApplyFixedSize(const Rectf& rect) const
{
    Rectf result = rect;
    if (m_FixedWidth != 0)
        result.width = m_FixedWidth;
    if (m_FixedHeight != 0)
        result.height = m_FixedHeight;
    if (!HasWholePixels(result))
        return std::nullopt;
    // Position and size are rounded apart, so the far edge can move: x 10.4 and width 20.4 give 10
    // and 20, an edge at 30 instead of 30.8.
    return Rectf{Round(result.x), Round(result.y), Round(result.width), Round(result.height)};
}

// Each step needs the one before: text size, image scaled into the room that is left, content
// size, aligned corner, then the single positions. The text passed in should be what GetTextMesh
// gives for the same rect and content, or null.
GUIStyle::ContentLayout GUIStyle::LayoutContent(const Rectf& rect, const GUIContent& content,
                                                const TextMeshCache* text) const
{
    ContentLayout layout;
    const Rectf inner = m_Inset.Shrink(rect);
    Vector2f textSize{0, 0};
    // The cache gives an empty text one line of height, so it is left out here to measure 0 by 0.
    if (text != nullptr && m_ImagePosition != kImageOnly && !content.text.empty())
        textSize = {text->GetTextRect().width, text->GetTextRect().height};
    const Vector2f fullImage = m_ImagePosition != kTextOnly ? TextureSize(content.image) : Vector2f{0, 0};
    Vector2f imageSize = fullImage;
    if (m_ImagePosition != kTextOnly && imageSize.x > 0 && imageSize.y > 0)
    {
        // Images shrink but never grow. A 64 x 32 image in an inner 100 x 16 beside a text 60 wide
        // gets min(16 / 32, 40 / 64) = 0.5 and becomes 32 x 16. A text at least as wide as the
        // inner rectangle leaves a scale of 0, and the image is not drawn.
        const float s =
            Clamp(std::min(inner.height / fullImage.y, (inner.width - textSize.x) / fullImage.x), 0.0f, 1.0f);
        imageSize = {Round(fullImage.x * s), Round(fullImage.y * s)};
    }
    const Vector2f size = ContentSizeOf(m_ImagePosition, textSize, imageSize);
    layout.contentSize = size;
    // Alignments run row by row from 0 to 8: 5 is column 2 of row 1, with factors 1 and 0.5, so
    // right and middle.
    const int column = m_Alignment % 3;
    const int row = m_Alignment / 3;
    const float fx = column * 0.5f;
    const float fy = row * 0.5f;
    const float x0 = Round((inner.width - size.x) * fx + inner.x + m_ContentOffset.x);
    const float y0 = Round((inner.height - size.y) * fy + inner.y + m_ContentOffset.y);

    Vector2f imagePosition{0, 0};
    Vector2f textPosition{0, 0};
    switch (m_ImagePosition)
    {
    case kImageLeft:
        imagePosition = {x0, y0 + (size.y - imageSize.y) / 2.0f};
        textPosition = {x0 + imageSize.x + 1.0f, y0 + (size.y - textSize.y) / 2.0f};
        break;
    case kImageAbove:
    case kImageOnly:
        imagePosition = {Round(x0 + (size.x - imageSize.x) / 2.0f), y0};
        textPosition = {Round(x0 + (size.x - textSize.x) / 2.0f), y0 + imageSize.y};
        break;
    default:
        textPosition = {x0, y0};
        break;
    }
    // An image scaled to nothing and a text without visible width, such as blanks alone, count as
    // absent and keep empty rectangles.
    layout.hasImage = m_ImagePosition != kTextOnly && imageSize.x > 0;
    layout.hasText = m_ImagePosition != kImageOnly && textSize.x > 0;
    if (layout.hasImage)
        layout.imageRect = {imagePosition.x, imagePosition.y, imageSize.x, imageSize.y};
    if (layout.hasText)
        layout.textRect = {textPosition.x, textPosition.y, textSize.x, textSize.y};
    return layout;
}

void GUIStyle::DrawBackground(const Rectf& rect, StateIndex state)
{
    Texture* background = m_States[size_t(state)].background.Dereference();
    if (background == nullptr)
        return;
    const GUIEventDispatcher& gui = GetGUIEventDispatcher();
    const ColorRGBA color = ForEnabledState(Multiply(gui.GetBackgroundColor(), gui.GetTint()));
    GUIClip::DrawTextureClipped(color, m_Overflow.Grow(rect), background, float(m_Border.left), float(m_Border.right),
                                float(m_Border.top), float(m_Border.bottom));
}

void GUIStyle::DrawContent(const Rectf& rect, const GUIContent& content, StateIndex state)
{
    const Rectf inner = m_Inset.Shrink(rect);
    TextMeshCache* text = GetTextMesh(rect, content);
    const ContentLayout layout = LayoutContent(rect, content, text);
    const GUIEventDispatcher& gui = GetGUIEventDispatcher();
    const ColorRGBA contentTint = Multiply(gui.GetTint(), gui.GetContentColor());
    const ColorRGBA textColor = ForEnabledState(Multiply(m_States[size_t(state)].textColor, contentTint));
    const ColorRGBA imageColor = ForEnabledState(contentTint);

    const Rectf savedClip = GUIClip::GetClipRect();
    const bool clip = m_Clipping != 0 && (layout.contentSize.x > inner.width || layout.contentSize.y > inner.height);
    if (clip)
    {
        Rectf clipRect{inner.x + m_ContentOffset.x + m_ClipOffset.x, inner.y + m_ContentOffset.y + m_ClipOffset.y,
                       inner.width, inner.height};
        clipRect.Clip(savedClip);
        GUIClip::SetClipRect(clipRect);
    }
    if (layout.hasText && text != nullptr)
    {
        Rectf textRect = layout.textRect;
        // Drawn one pixel left of the layout in every placement; beside an image this cancels the
        // gap LayoutContent added.
        textRect.x -= 1.0f;
        DrawText(textRect, *text, textColor);
    }
    if (layout.hasImage)
        GUIClip::DrawTextureClipped(imageColor, layout.imageRect, content.image, 0, 0, 0, 0);
    if (clip)
        GUIClip::SetClipRect(savedClip);
}

// The mesh is built around its alignment, not its left edge: centred lines lie around x = 0. For a
// rect at 30 that is 40 wide the translation is 50, and a line of 40 starts at 50 - 20 = 30 again,
// before the font's pixel offset.
void GUIStyle::DrawText(const Rectf& rect, TextMeshCache& text, const ColorRGBA& color)
{
    Font* font = ResolveDrawingFont();
    Material* material = GUIClip::GetTextClipMaterial();
    GUIClip::InitializeClipTexture();
    if (font == nullptr || material == nullptr || !IsGfxDevice())
        return;
    PropertySheet& sheet = material->GetProperties();
    // The material is shared by the styles, so colour and font texture are set anew for each text,
    // before its passes are.
    sheet.SetVector(ColorName(), Vector4f{color.r, color.g, color.b, color.a});
    sheet.SetTexture(MainTexName(), font->FindTexture());

    // The mesh is laid out in screen pixels: it only moves into place.
    const Vector2f position = text.GetTextPosition(rect);
    GfxDevice& device = GetGfxDevice();
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    device.PushWorldMatrix();
    Matrix4x4f translate;
    translate.SetTranslate({position.x, position.y, 0});
    device.SetWorldMatrix(translate);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (material->SetPass(pass))
            text.Draw();
    }
    device.PopWorldMatrix();
}

void GUIStyle::Draw(const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on, bool keyboardFocus)
{
    const std::optional<Rectf> fixed = ApplyFixedSize(rect);
    if (!fixed)
    {
        ReportUndrawnRect();
        return;
    }
    const StateIndex state = GetStyleState(hover, active, on, keyboardFocus);
    DrawBackground(*fixed, state);
    DrawContent(*fixed, content, state);
}

// The result carries the clip offset and, from the cache, the font's pixel offset; the cursor and
// selection code takes both off again. The style's fixed size is not applied to rect. Without a
// text mesh the answer is (0, 0), which looks like a real position.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index) const
{
    const TextMeshCache* text = HasWholePixels(rect) ? GetTextMesh(rect, content) : nullptr;
    if (text == nullptr)
        return {0, 0};
    const Vector2f pixel = text->GetCursorPixelPosition(m_Inset.Shrink(rect), index);
    return {pixel.x + m_ContentOffset.x + m_ClipOffset.x, pixel.y + m_ContentOffset.y + m_ClipOffset.y};
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    const TextMeshCache* text = HasWholePixels(rect) ? GetTextMesh(rect, content) : nullptr;
    if (text == nullptr)
        return 0;
    const Font* font = ObjectCast<Font>(FindObjectByInstanceID(text->GetFontID()));
    // The cache adds the font's pixel offset to the origin of the text, so the same amount is
    // added to the point to cancel it. The search then runs against bare pen positions, which is
    // where the cursor is drawn. With the font gone, neither side adds anything.
    const Vector2f offset = font != nullptr ? font->GetPixelOffset() : Vector2f{0, 0};
    return text->GetCursorIndex(m_Inset.Shrink(rect),
                                {point.x - m_ContentOffset.x + offset.x, point.y - m_ContentOffset.y + offset.y});
}

// Stretches the white texture, so the tinted colour is what shows. The half alpha of a disabled
// GUI is not applied, as DrawCursor and DrawSelection return early then.
void GUIStyle::DrawBar(const Rectf& bar, const ColorRGBA& color)
{
    Material* material = GUIClip::GetImageClipMaterial();
    GUIClip::InitializeClipTexture();
    Texture* white = GetWhiteTexture();
    if (material == nullptr || white == nullptr)
        return;
    const ColorRGBA tinted = Multiply(color, GetGUIEventDispatcher().GetTint());
    const ColorRGBA32 bytes{NormalizedFloatToByte(tinted.r), NormalizedFloatToByte(tinted.g),
                            NormalizedFloatToByte(tinted.b), NormalizedFloatToByte(tinted.a)};
    DrawGUITexture(bar, white, bytes, material);
}

void GUIStyle::DrawCursor(const Rectf& rect, const GUIContent& content, int cursorIndex, const ColorRGBA& color)
{
    if (!GetGUIEventDispatcher().IsEnabled())
        return;
    // Tested here because GetCursorPixelPosition would answer (0, 0) and the bar would land near
    // the corner of the screen.
    if (!HasWholePixels(rect))
    {
        ReportUndrawnRect();
        return;
    }
    Font* font = ResolveDrawingFont();
    if (font == nullptr)
        return;
    Vector2f p = GetCursorPixelPosition(rect, content, cursorIndex);
    p.x -= m_ClipOffset.x + font->GetPixelOffset().x;
    p.y -= m_ClipOffset.y + font->GetPixelOffset().y;
    // A pen at x = 50 puts the bar on the column from 49 to 50, just before the glyph. At index 0
    // it is not moved, which keeps it inside the left edge of the text.
    DrawBar({cursorIndex != 0 ? p.x - 1.0f : p.x, p.y, 1.0f, LineHeightOf(*font)}, color);
}

std::vector<Rectf> GUIStyle::GetSelectionRects(const Vector2f& a, const Vector2f& b, const Rectf& content,
                                               float lineHeight)
{
    if (a.y == b.y)
        return {{a.x, a.y, b.x - a.x + 1.0f, lineHeight}};
    std::vector<Rectf> rects{{a.x, a.y, content.x + content.width - a.x, lineHeight},
                             {content.x, a.y + lineHeight, content.width, b.y - a.y - lineHeight}};
    // An end at the very start of a line selects nothing on it, so no one-pixel sliver is made.
    if (b.x != content.x)
        rects.push_back({content.x, b.y, b.x - content.x + 1.0f, lineHeight});
    return rects;
}

void GUIStyle::DrawSelection(const Rectf& rect, const GUIContent& content, int cursorIndex, int selectionIndex,
                             const ColorRGBA& cursorColor, const ColorRGBA& selectionColor)
{
    if (!GetGUIEventDispatcher().IsEnabled())
        return;
    Font* font = ResolveDrawingFont();
    if (font == nullptr)
        return;
    Rectf inner = m_Inset.Shrink(rect);
    const float lineHeight = LineHeightOf(*font);
    const Rectf savedClip = GUIClip::GetClipRect();
    if (m_Clipping != 0)
    {
        Rectf clipRect = inner;
        clipRect.Clip(savedClip);
        clipRect.x += m_ClipOffset.x + m_ContentOffset.x;
        clipRect.y += m_ClipOffset.y + m_ContentOffset.y;
        GUIClip::SetClipRect(clipRect);
    }
    auto pen = [&](int index)
    {
        Vector2f p = GetCursorPixelPosition(rect, content, index);
        p.x -= font->GetPixelOffset().x + m_ClipOffset.x;
        p.y -= font->GetPixelOffset().y + m_ClipOffset.y;
        return p;
    };
    if (cursorIndex == selectionIndex)
    {
        const Vector2f p = pen(cursorIndex);
        DrawBar({cursorIndex != 0 ? p.x - 1.0f : p.x, p.y, 1.0f, lineHeight}, cursorColor);
    }
    else
    {
        // A selection made backwards has the cursor before its other end, and GetSelectionRects
        // wants the earlier position first.
        const int first = std::min(cursorIndex, selectionIndex);
        const int last = std::max(cursorIndex, selectionIndex);
        for (const Rectf& part : GetSelectionRects(pen(first), pen(last), inner, lineHeight))
            DrawBar(part, selectionColor);
    }
    if (m_Clipping != 0)
        GUIClip::SetClipRect(savedClip);
}

void GUIStyle::DrawWithTextSelection(const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
                                     bool keyboardFocus, int cursorIndex, int selectionIndex,
                                     const ColorRGBA& cursorColor, const ColorRGBA& selectionColor)
{
    const std::optional<Rectf> fixed = ApplyFixedSize(rect);
    if (!fixed)
    {
        ReportUndrawnRect();
        return;
    }
    const StateIndex state = GetStyleState(hover, active, on, keyboardFocus);
    DrawBackground(*fixed, state);
    // Between background and content, so the bars cover the one and lie beneath the glyphs. The
    // rectangle passed on is already fixed and rounded.
    if (keyboardFocus)
        DrawSelection(*fixed, content, cursorIndex, selectionIndex, cursorColor, selectionColor);
    DrawContent(*fixed, content, state);
}

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    if (m_FixedWidth != 0 && m_FixedHeight != 0)
        return {m_FixedWidth, m_FixedHeight};
    Vector2f textSize{0, 0};
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
    {
        // With insets of 0 or more the empty rectangle leaves no inner width, which GetTextMesh
        // turns into no wrapping, so the text is measured on its natural lines.
        if (const TextMeshCache* text = GetTextMesh({0, 0, 0, 0}, content))
            textSize = {text->GetTextRect().width, text->GetTextRect().height};
    }
    const Vector2f imageSize =
        content.image != nullptr && m_ImagePosition != kTextOnly ? TextureSize(content.image) : Vector2f{0, 0};
    Vector2f size = ContentSizeOf(m_ImagePosition, textSize, imageSize);
    if (content.text.empty() && content.image == nullptr && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    return {m_FixedWidth != 0 ? m_FixedWidth : float(m_Inset.left + m_Inset.right) + size.x,
            m_FixedHeight != 0 ? m_FixedHeight : float(m_Inset.top + m_Inset.bottom) + size.y};
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0)
        return m_FixedHeight;
    float textHeight = 0;
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
    {
        // Wraps at the given width. The height of 1000 only feeds the image scale in GetTextMesh,
        // where it keeps images of ordinary size from being shrunk by height.
        if (const TextMeshCache* text = GetTextMesh({0, 0, width, 1000}, content))
            textHeight = text->GetTextRect().height;
    }
    const float imageHeight = TextureSize(content.image).y;
    float height = textHeight;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        height = std::max(imageHeight, textHeight);
        break;
    case kImageAbove:
        height = imageHeight + textHeight;
        break;
    case kImageOnly:
        height = imageHeight;
        break;
    default:
        break;
    }
    return height + float(m_Inset.top + m_Inset.bottom);
}

std::pair<float, float> GUIStyle::CalcMinMaxWidth(const GUIContent& content) const
{
    if (m_FixedWidth != 0)
        return {m_FixedWidth, m_FixedWidth};
    float width = 0;
    if (const TextMeshCache* text = TextMeshCache::Get(content.text, GetMeasuringFont(), m_Alignment, 0, kTabWidth))
        width = text->GetTextRect().width;
    float maximum = width;
    // Wrapping text 120 wide, an image 16 wide at its left and 8 of inset in all give a minimum of
    // 32 + 16 + 8 = 56 and a maximum of 120 + 16 + 8 = 144. Without word wrap both are 144. A text
    // narrower than 32 keeps its own width.
    float minimum = m_WordWrap ? std::min(width, kWrappedMinimumWidth) : width;
    if (content.image != nullptr)
    {
        const float imageWidth = TextureSize(content.image).x;
        switch (m_ImagePosition)
        {
        case kImageLeft:
            minimum += imageWidth;
            maximum += imageWidth;
            break;
        case kImageAbove:
            minimum = std::max(minimum, imageWidth);
            maximum = std::max(maximum, imageWidth);
            break;
        case kImageOnly:
            minimum = maximum = imageWidth;
            break;
        default:
            break;
        }
    }
    const float inset = float(m_Inset.left + m_Inset.right);
    return {minimum + inset, maximum + inset};
}
