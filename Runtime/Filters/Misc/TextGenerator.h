#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

class Font;

// One vertex of laid-out text: position and texture coordinate.
struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(std::is_trivially_copyable_v<TextVertex>);

// Lays a string out with a font into quads: four vertices and six indices
// per glyph, with an anchor, a line alignment, tab stops, a line spacing and
// optional rounding to whole pixels. Blanks (space, tab, line feed) get four
// vertices and no indices, so vertex 4k always belongs to code unit k.
// A short-lived request on the caller's stack: set the inputs, then ask for
// the bounds or the geometry any number of times. Main thread only.
class TextGenerator
{
public:
    // 4 vertices per code unit must stay below the 65 000 a 16-bit index
    // buffer can address.
    static constexpr size_t kMaxTextLength = 16250;

    // Null selects the default font (the built-in one).
    void SetFont(Font* font) { m_Font = font; }
    // The font set, else the default font; null when there is neither.
    Font* GetFont() const;
    // UTF-8 text; an illegal sequence gives an empty text, a text longer
    // than kMaxTextLength UTF-16 code units is cut there with a log line.
    void SetText(std::string_view text);
    const std::vector<uint16_t>& GetText() const { return m_Text; }

    void SetOffsetZ(float z) { m_OffsetZ = z; }
    // 0 left, 1 centre, 2 right: where each line sits within the widest.
    void SetAlignment(int alignment) { m_Alignment = alignment; }
    // 0..8, upper left to lower right: the point of the block at the origin;
    // any other value acts as 0.
    void SetAnchor(int anchor) { m_Anchor = anchor; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    // A factor on the font's line spacing.
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    // Distance between tab stops in output units; a tab does not move the
    // pen while it is not positive.
    void SetTabWidth(float width) { m_TabWidth = width; }
    // Rounds x and y of every vertex to whole numbers (per-character fonts).
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }

    struct LineMeasure
    {
        float width = 0.0f;
        size_t next = 0; // first code unit of the next line
    };
    // The width of the line starting at code unit start, without the blanks
    // after its last glyph and without pair kerning.
    LineMeasure MeasureLine(size_t start) const;

    // The block's bounds, without generating geometry.
    AABB GetBounds() const;

    struct Generated
    {
        int vertexCount = 0;
        int indexCount = 0;
        AABB bounds;
    };
    // Writes into caller buffers of at least 4 vertices and 6 indices per
    // code unit of GetText(); allocates nothing.
    Generated GenerateMesh(TextVertex* vertices, uint16_t* indices) const;

private:
    struct Block
    {
        float widest = 0.0f;
        int lineCount = 0;
        float x0 = 0.0f;
        float y0 = 0.0f;
        float height = 0.0f;
    };
    Block MeasureBlock(const Font& font) const;
    LineMeasure MeasureLine(const Font& font, size_t start) const;
    float NextTabStop(float penFromOrigin) const;

    Font* m_Font = nullptr;
    std::vector<uint16_t> m_Text;
    float m_OffsetZ = 0.0f;
    int m_Alignment = 0;
    int m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 0.0f;
    float m_TabWidth = 0.0f;
    bool m_PixelCorrect = false;
};
