/*
 * Produces the GUI skin's data: small grey textures drawn pixel by pixel, and the style fields
 * that refer to them by local id. StoreGameSkinFields builds the styles with the functions below,
 * and the Transfer methods of the Stored types write them member by member in a fixed order.
 * DrawGameSkinTexture paints the picture for one id from kLooks. The ids tie the parts together,
 * so a texture needs its constant, a row in kTextures and a row in kLooks.
 */
#include "Tools/BuiltinResources/GameSkin.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Tests/Support/SerializedFileWriter/StoredScriptFields.h"

#include <array>
#include <string>

namespace
{
// Local ids of the skin's textures in the built-in resources table.
constexpr int32_t kBox = 11001;
constexpr int32_t kButtonActive = 11002;
constexpr int32_t kButtonHover = 11003;
constexpr int32_t kButton = 11006;
constexpr int32_t kHorizontalThumb = 11007;
constexpr int32_t kHorizontalScrollbar = 11008;
constexpr int32_t kToggleOn = 11016;
constexpr int32_t kToggle = 11018;
constexpr int32_t kVerticalThumb = 11019;
constexpr int32_t kVerticalScrollbar = 11020;
constexpr int32_t kWindowOn = 11022;
constexpr int32_t kWindow = 11023;
constexpr int32_t kTextField = 11024;

// The builder creates and writes one texture for each row, in this order, and the file wants
// ascending ids.
constexpr GameSkinTexture kTextures[] = {
    {kBox, "box.png"},
    {kButtonActive, "button active.png"},
    {kButtonHover, "button hover.png"},
    {kButton, "button.png"},
    {kHorizontalThumb, "horizontal scrollbar thumb.png"},
    {kHorizontalScrollbar, "horizontal scrollbar.png"},
    {kToggleOn, "toggle on.png"},
    {kToggle, "toggle.png"},
    {kVerticalThumb, "vertical scrollbar thumb.png"},
    {kVerticalScrollbar, "vertical scrollbar.png"},
    {kWindowOn, "window on.png"},
    {kWindow, "window.png"},
    {kTextField, "textfield.png"},
};

constexpr ColorRGBA Grey(float value, float alpha)
{
    return ColorRGBA{value, value, value, alpha};
}

// An 8 x 8 square with a one-pixel frame, or a toggle's 16 x 16 cell whose
// left 12 columns are a framed box (lit inside when on) and whose right
// edge is clear, so the box keeps its size beside the text.
struct TextureLook
{
    int32_t localID;
    ColorRGBA frame;
    ColorRGBA inside;
    bool toggle;
};

// Needs a row for each id in kTextures, since an id without one is not drawn. Button faces go from
// 0.3 to 0.4 on hover and 0.6 when active.
constexpr TextureLook kLooks[] = {
    {kBox, Grey(0.7f, 0.9f), Grey(0.15f, 0.7f), false},
    {kButtonActive, Grey(1, 1), Grey(0.6f, 1), false},
    {kButtonHover, Grey(1, 1), Grey(0.4f, 1), false},
    {kButton, Grey(0.85f, 1), Grey(0.3f, 1), false},
    {kHorizontalThumb, Grey(0.9f, 1), Grey(0.5f, 1), false},
    {kHorizontalScrollbar, Grey(0.5f, 0.6f), Grey(0.1f, 0.6f), false},
    {kToggleOn, Grey(0.85f, 1), Grey(0.9f, 1), true},
    {kToggle, Grey(0.85f, 1), Grey(0.1f, 1), true},
    {kVerticalThumb, Grey(0.9f, 1), Grey(0.5f, 1), false},
    {kVerticalScrollbar, Grey(0.5f, 0.6f), Grey(0.1f, 0.6f), false},
    {kWindowOn, Grey(1, 1), Grey(0.25f, 0.95f), false},
    {kWindow, Grey(0.8f, 1), Grey(0.2f, 0.9f), false},
    {kTextField, Grey(0.6f, 1), Grey(0.05f, 1), false},
};

constexpr FieldMetaFlags kOneByteFlags = FieldMetaFlags(kFieldFlagSetting | kFieldFlagToggle);

// The stored forms of the managed style classes, field for field in their
// declaration order, under the names the script field reader looks for.
struct StoredRectOffset
{
    // Brace lists fill these in this order, so {8, 8, 22, 8} means 22 at the top.
    int32_t left = 0, right = 0, top = 0, bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeName(left, "m_Left", "int", kFieldFlagSetting);
        transfer.TransferWithTypeName(right, "m_Right", "int", kFieldFlagSetting);
        transfer.TransferWithTypeName(top, "m_Top", "int", kFieldFlagSetting);
        transfer.TransferWithTypeName(bottom, "m_Bottom", "int", kFieldFlagSetting);
    }
};

struct StoredStyleState
{
    // A local id of this file, 0 for none.
    int32_t background = 0;
    ColorRGBA textColor{0, 0, 0, 1};

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Built on the spot from the id, so Transfer only stores: reading through it would not
        // bring background back. The id 0 gives the pair {0, 0}, no texture.
        StoredPointer pointer{{0, background}};
        transfer.TransferWithTypeName(pointer, "m_Background", "PPtr<$Texture>", kFieldFlagSetting);
        transfer.TransferWithTypeName(textColor, "m_TextColor", "ColorRGBA", kFieldFlagSetting);
    }
};

struct StoredStyle
{
    // A state left unset has no background and opaque black text.
    StoredStyleState normal, hover, active, focused, onNormal, onHover, onActive, onFocused;
    StoredRectOffset border, padding, margin, overflow;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool clipping = false;
    Vector2f contentOffset{0, 0};

    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these rows is the order in the file, so it must stay in step with the class
        // that reads it.
        const std::pair<StoredStyleState*, const char*> states[] = {
            {&normal, "normal"},     {&hover, "hover"},     {&active, "active"},     {&focused, "focused"},
            {&onNormal, "onNormal"}, {&onHover, "onHover"}, {&onActive, "onActive"}, {&onFocused, "onFocused"},
        };
        for (const auto& [state, name] : states)
            transfer.Transfer(*state, name, kFieldFlagSetting);
        const std::pair<StoredRectOffset*, const char*> offsets[] = {
            {&border, "border"}, {&padding, "padding"}, {&margin, "margin"}, {&overflow, "overflow"}};
        for (const auto& [offset, name] : offsets)
            transfer.Transfer(*offset, name, kFieldFlagSetting);
        // Styles use the skin's font.
        StoredPointer font;
        transfer.TransferWithTypeName(font, "font", "PPtr<$Font>", kFieldFlagSetting);
        transfer.TransferWithTypeName(alignment, "alignment", "int", kFieldFlagSetting);
        // Stored as one byte, 0 or 1; the alignment after it pads the data so that the next field
        // starts on a multiple of four.
        uint8_t wrap = wordWrap ? 1 : 0;
        transfer.TransferWithTypeName(wrap, "wordWrap", "UInt8", kOneByteFlags);
        transfer.AlignTo4();
        uint8_t clip = clipping ? 1 : 0;
        transfer.TransferWithTypeName(clip, "clipping", "UInt8", kOneByteFlags);
        transfer.AlignTo4();
        // This, the clip offset and the fixed sizes below have no member: they are stored as zero
        // for every style, and must still be written to keep what follows in place.
        int32_t imagePosition = 0;
        transfer.TransferWithTypeName(imagePosition, "imagePosition", "int", kFieldFlagSetting);
        transfer.TransferWithTypeName(contentOffset, "contentOffset", "Vector2f", kFieldFlagSetting);
        Vector2f clipOffset{0, 0};
        transfer.TransferWithTypeName(clipOffset, "clipOffset", "Vector2f", kFieldFlagSetting);
        float fixedWidth = 0, fixedHeight = 0;
        transfer.TransferWithTypeName(fixedWidth, "fixedWidth", "float", kFieldFlagSetting);
        transfer.TransferWithTypeName(fixedHeight, "fixedHeight", "float", kFieldFlagSetting);
    }
};

// TextAnchor values.
constexpr int32_t kUpperCenter = 1;
constexpr int32_t kMiddleLeft = 3;
constexpr int32_t kMiddleCenter = 4;

StoredStyle Label()
{
    StoredStyle style;
    style.normal.textColor = Grey(1, 1);
    style.padding = {2, 2, 2, 2};
    return style;
}

StoredStyle Box()
{
    StoredStyle style;
    style.normal = {kBox, Grey(1, 1)};
    // Of the 8 pixels across the texture, 2 at each edge keep their size and the middle 4 stretch,
    // so the one-pixel frame stays thin.
    style.border = {2, 2, 2, 2};
    style.padding = {4, 4, 4, 4};
    style.alignment = kUpperCenter;
    return style;
}

StoredStyle Button()
{
    StoredStyle style;
    style.normal = {kButton, Grey(0.95f, 1)};
    style.hover = {kButtonHover, Grey(1, 1)};
    // The active face is light, 0.6 grey, so its text turns dark; a button that is on borrows the
    // same look.
    style.active = {kButtonActive, Grey(0.1f, 1)};
    style.onNormal = {kButtonActive, Grey(0.1f, 1)};
    style.onHover = {kButtonActive, Grey(0.1f, 1)};
    style.border = {2, 2, 2, 2};
    style.padding = {4, 4, 3, 3};
    style.alignment = kMiddleCenter;
    return style;
}

// The box sits at the left, the text after it.
StoredStyle Toggle()
{
    StoredStyle style;
    style.normal = style.hover = style.active = {kToggle, Grey(0.95f, 1)};
    style.onNormal = style.onHover = style.onActive = {kToggleOn, Grey(1, 1)};
    // The left 15 columns keep their width, which covers the 12 of the box, and only the clear
    // column 15 stretches. Vertically 7 + 7 of the 16 rows are fixed, so rows 7 and 8 stretch.
    style.border = {15, 0, 7, 7};
    // The text starts at 18, 6 pixels past the box.
    style.padding = {18, 2, 2, 2};
    style.alignment = kMiddleLeft;
    return style;
}

// Light text on a dark field, cut at its edges.
StoredStyle TextStyle(bool wordWrap)
{
    StoredStyle style;
    style.normal = style.hover = style.focused = {kTextField, Grey(0.95f, 1)};
    // Has to follow the shared assignment, which would otherwise set hover's text back to 0.95.
    style.hover.textColor = Grey(1, 1);
    style.border = {2, 2, 2, 2};
    style.padding = {4, 4, 3, 3};
    style.wordWrap = wordWrap;
    style.clipping = true;
    return style;
}

// The title sits in the top padding; the window in front is lit.
StoredStyle Window()
{
    StoredStyle style;
    style.normal = {kWindow, Grey(1, 1)};
    style.onNormal = {kWindowOn, Grey(1, 1)};
    style.border = {3, 3, 3, 3};
    style.padding = {8, 8, 22, 8};
    style.alignment = kUpperCenter;
    // Moves the title up out of the content area: it would start at 22, and 22 - 18 puts it 4
    // pixels below the top edge.
    style.contentOffset = {0, -18};
    return style;
}

// Scrollbars and their thumbs share this style and differ only in the texture.
StoredStyle Bar(int32_t background)
{
    StoredStyle style;
    style.normal = {background, Grey(1, 1)};
    style.border = {2, 2, 2, 2};
    return style;
}
} // namespace

std::span<const GameSkinTexture> GetGameSkinTextures()
{
    return kTextures;
}

void DrawGameSkinTexture(int32_t localID, Texture2D& texture)
{
    const TextureLook* look = nullptr;
    for (const TextureLook& candidate : kLooks)
    {
        if (candidate.localID == localID)
            look = &candidate;
    }
    // An unknown id returns before InitTexture, so the texture stays as it was passed in.
    if (look == nullptr)
        return;
    const int size = look->toggle ? 16 : 8;
    // The toggle's box: columns 0 to 11, rows 2 to 13.
    const int boxRight = look->toggle ? 11 : size - 1;
    // Rows count from the bottom, so the toggle's box has two clear rows below it, 0 and 1, and
    // two above, 14 and 15. The plain square fills its whole texture.
    const int boxBottom = look->toggle ? 2 : 0;
    const int boxTop = look->toggle ? 13 : size - 1;
    texture.InitTexture(size, size, kTexFormatARGB32, false, 1);
    texture.SetWrapMode(kTexWrapClamp);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            ColorRGBA color{0, 0, 0, 0};
            // For a toggle, (5, 2) lies on the frame, (5, 3) inside it and (12, 5) outside the
            // box, where the pixel stays transparent.
            if (x <= boxRight && y >= boxBottom && y <= boxTop)
                color = x == 0 || x == boxRight || y == boxBottom || y == boxTop ? look->frame : look->inside;
            texture.SetPixel(0, x, y, color);
        }
    }
    texture.Apply();
}

// The fields come back in the order the skin stores them, the font first; the builder has them
// written after the object's own fields.
std::vector<SerializedFileWriter::TrailingField> StoreGameSkinFields(int32_t fontLocalID)
{
    std::vector<SerializedFileWriter::TrailingField> fields;
    fields.push_back(StoreTrailingField(
        [&](auto& transfer)
        {
            StoredPointer font{{0, fontLocalID}};
            transfer.TransferWithTypeName(font, "font", "PPtr<$Font>", kFieldFlagSetting);
        }));
    // The skin class's style fields, in its order.
    const std::pair<const char*, StoredStyle> styles[] = {
        {"box", Box()},
        {"button", Button()},
        {"toggle", Toggle()},
        {"label", Label()},
        {"textField", TextStyle(false)},
        {"textArea", TextStyle(true)},
        {"window", Window()},
        {"horizontalScrollbar", Bar(kHorizontalScrollbar)},
        {"horizontalScrollbarThumb", Bar(kHorizontalThumb)},
        {"verticalScrollbar", Bar(kVerticalScrollbar)},
        {"verticalScrollbarThumb", Bar(kVerticalThumb)},
        {"scrollView", StoredStyle()},
    };
    for (const auto& row : styles)
    {
        // Transfer is not const and the table is, so each style is copied. The lambda holds the
        // copy by reference and must run before this iteration ends.
        StoredStyle style = row.second;
        fields.push_back(
            StoreTrailingField([&](auto& transfer) { transfer.Transfer(style, row.first, kFieldFlagSetting); }));
    }
    return fields;
}
