/*
 * Lays a string out as textured quads. SetText stores it as UTF-16, MeasureLine finds the width of
 * one line, and MeasureBlock adds the lines up and places the block by its anchor; GetBounds and
 * GenerateMesh both start from that block. GenerateMesh then walks the text with a pen, writing
 * into the caller's arrays, which need room for four vertices per UTF-16 unit and six indices per
 * glyph.
 */
#include "Runtime/Filters/Misc/TextGenerator.h"

#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

#include <cmath>

namespace
{
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kTab = 9;
constexpr uint16_t kSpace = 32;

// Halves away from zero, as pixels are snapped everywhere; values beyond
// the int range are whole numbers already and stay as they are.
float RoundToWhole(float value)
{
    // Written as a negated test so that NaN, which no int can hold, also comes back unchanged.
    if (!(std::fabs(value) < 2.0e9f))
        return value;
    return static_cast<float>(RoundToInt(value));
}

// Which fraction of the widest line (x) and of the block height (y) the
// anchor moves the block by.
struct AnchorShift
{
    float x;
    float y;
};
// Rows of three: left, centre, right within top, middle, bottom. Anchor 4 puts the upper left
// corner of a block 100 wide and 40 high at (-50, 20), since y points up.
constexpr AnchorShift kAnchorShifts[9] = {{0, 0},     {-0.5f, 0}, {-1, 0},    {0, 0.5f}, {-0.5f, 0.5f},
                                          {-1, 0.5f}, {0, 1},     {-0.5f, 1}, {-1, 1}};
} // namespace

Font* TextGenerator::GetFont() const
{
    // Still null when there is no default font either, so callers test the result.
    return m_Font != nullptr ? m_Font : GetDefaultFont();
}

void TextGenerator::SetText(std::string_view text)
{
    if (!ConvertUTF8ToUTF16(text, m_Text))
        m_Text.clear();
    // Counted in UTF-16 units. GenerateMesh writes four vertices for each and numbers them in 16
    // bits, which 16384 units would use up.
    if (m_Text.size() > kMaxTextLength)
    {
        LogString(FormatString("Text of %zu characters is cut to its first %zu", m_Text.size(), kMaxTextLength));
        m_Text.resize(kMaxTextLength);
    }
}

float TextGenerator::NextTabStop(float penFromOrigin) const
{
    // A tab width of zero, below zero or NaN makes tabs advance nothing and keeps the division
    // below from zero.
    if (!(m_TabWidth > 0.0f))
        return penFromOrigin;
    // A pen already on a stop moves on to the next: with a tab width of 40, 25 goes to 40 and 40
    // goes to 80.
    return (std::floor(penFromOrigin / m_TabWidth) + 1.0f) * m_TabWidth;
}

TextGenerator::LineMeasure TextGenerator::MeasureLine(size_t start) const
{
    const Font* font = GetFont();
    // Even without a font, next moves past start, so a loop over lines still ends.
    if (font == nullptr)
        return {0.0f, start + 1};
    return MeasureLine(*font, start);
}

TextGenerator::LineMeasure TextGenerator::MeasureLine(const Font& font, size_t start) const
{
    const size_t length = m_Text.size();
    if (start >= length || m_Text[start] == kLineFeed)
        return {0.0f, start + 1};
    float width = 0.0f;
    // Blanks not yet followed by a glyph: spaces in font units, the jumps
    // of tabs in output units.
    float pendingSpaces = 0.0f;
    // Blanks count only once a glyph follows, so those at the end of a line do not push centred or
    // right-aligned text aside.
    float pendingTabs = 0.0f;
    const float spaceWidth = font.GetCharacterWidth(kSpace);
    for (size_t i = start; i < length; ++i)
    {
        const uint16_t code = m_Text[i];
        if (code == kLineFeed)
            return {width, i + 1};
        if (code == kSpace)
        {
            pendingSpaces += spaceWidth;
        }
        else if (code == kTab)
        {
            // The stop is sought from the pen with all pending blanks included: after a glyph of
            // 10 and a space of 5, a tab width of 40 adds a jump of 25.
            const float pen = width + pendingSpaces * m_CharacterSize + pendingTabs;
            pendingTabs += NextTabStop(pen) - pen;
        }
        else
        {
            width += (font.GetCharacterWidth(code) + pendingSpaces) * m_CharacterSize + pendingTabs;
            pendingSpaces = 0.0f;
            pendingTabs = 0.0f;
        }
    }
    return {width, length + 1};
}

TextGenerator::Block TextGenerator::MeasureBlock(const Font& font) const
{
    Block block;
    // A line feed ending the text opens no further line here: "A\n" counts one line, "A\nB" two,
    // and empty text none.
    for (size_t start = 0; start < m_Text.size();)
    {
        const LineMeasure line = MeasureLine(font, start);
        block.widest = MaxOf(block.widest, line.width);
        ++block.lineCount;
        start = line.next;
    }
    const float lineHeight = font.GetLineSpacing() * m_LineSpacing * m_CharacterSize;
    block.height = lineHeight * static_cast<float>(block.lineCount);
    // An anchor outside 0 to 8 falls back to the upper left.
    const AnchorShift& shift = kAnchorShifts[m_Anchor >= 0 && m_Anchor <= 8 ? m_Anchor : 0];
    block.x0 = shift.x * block.widest;
    block.y0 = shift.y * block.height;
    return block;
}

AABB TextGenerator::GetBounds() const
{
    const Font* font = GetFont();
    if (font == nullptr)
        return AABB::FromMinMax({0, 0, m_OffsetZ}, {0, 0, m_OffsetZ});
    const Block block = MeasureBlock(*font);
    // The block hangs down from y0: three lines of 20 with a middle anchor reach from 30 to -30.
    return AABB::FromMinMax({block.x0, block.y0 - block.height, m_OffsetZ},
                            {block.x0 + block.widest, block.y0, m_OffsetZ});
}

TextGenerator::Generated TextGenerator::GenerateMesh(TextVertex* vertices, uint16_t* indices) const
{
    Generated out;
    const Font* font = GetFont();
    if (font == nullptr)
    {
        out.bounds = AABB::FromMinMax({0, 0, m_OffsetZ}, {0, 0, m_OffsetZ});
        return out;
    }
    const Block block = MeasureBlock(*font);
    out.bounds = AABB::FromMinMax({block.x0, block.y0 - block.height, m_OffsetZ},
                                  {block.x0 + block.widest, block.y0, m_OffsetZ});
    const float lineHeight = font->GetLineSpacing() * m_LineSpacing * m_CharacterSize;
    // Grid fonts keep their exact positions even when the text is pixel correct.
    const bool rounding = m_PixelCorrect && !font->IsGridFont();
    const bool kerning = font->HasKerningPairs();

    auto emit = [&](float x, float y, float u, float v)
    {
        TextVertex& vertex = vertices[out.vertexCount++];
        vertex.position = {rounding ? RoundToWhole(x) : x, rounding ? RoundToWhole(y) : y, m_OffsetZ};
        vertex.uv = {u, v};
    };
    // Four vertices on one point and no indices: nothing is drawn, but the character at i still
    // starts at vertex 4 * i. In "A B" the B starts at vertex 8.
    auto emitBlank = [&](float x, float y)
    {
        for (int k = 0; k < 4; ++k)
            emit(x, y, 0.0f, 0.0f);
    };

    const float spaceAdvance = font->GetCharacterWidth(kSpace) * m_CharacterSize;
    float penX = block.x0;
    float penY = block.y0;
    bool lineStart = true;
    for (size_t i = 0; i < m_Text.size(); ++i)
    {
        const uint16_t code = m_Text[i];
        // A left-aligned line starts at the block's edge, so only the
        // others are measured again.
        if (lineStart)
        {
            lineStart = false;
            // The line's slack against the widest one is shared out: 60 in a block of 100 moves by
            // 20 when centred and by 40 when right-aligned.
            if (m_Alignment == 1)
                penX += (block.widest - MeasureLine(*font, i).width) * 0.5f;
            else if (m_Alignment == 2)
                penX += block.widest - MeasureLine(*font, i).width;
        }
        if (code == kSpace)
        {
            emitBlank(penX, penY);
            penX += spaceAdvance;
            continue;
        }
        if (code == kTab)
        {
            penX = block.x0 + NextTabStop(penX - block.x0);
            emitBlank(penX, penY);
            continue;
        }
        if (code == kLineFeed)
        {
            penY -= lineHeight;
            penX = block.x0;
            emitBlank(penX, penY);
            lineStart = true;
            continue;
        }
        Font::CharacterRects rects = font->GetCharacterRects(code);
        Rectf& vert = rects.vert;
        const Rectf& uv = rects.uv;
        // The rects are a copy in font units, so scaling them here leaves the font alone.
        vert.x *= m_CharacterSize;
        vert.y *= m_CharacterSize;
        vert.width *= m_CharacterSize;
        vert.height *= m_CharacterSize;
        float pairKerning = 0.0f;
        // Kerning moves the pen itself, so it shifts this glyph and the rest of the line.
        if (i > 0 && kerning && font->GetPairKerning(m_Text[i - 1], code, pairKerning))
            penX += pairKerning * m_CharacterSize;

        const int base = out.vertexCount;
        // v runs against y: the edge at vert.y takes the far end of the uv rectangle.
        emit(penX + vert.x, penY + vert.y, uv.x, uv.y + uv.height);
        emit(penX + vert.x + vert.width, penY + vert.y, uv.x + uv.width, uv.y + uv.height);
        emit(penX + vert.x + vert.width, penY + vert.y + vert.height, uv.x + uv.width, uv.y);
        emit(penX + vert.x, penY + vert.y + vert.height, uv.x, uv.y);
        const uint16_t b = static_cast<uint16_t>(base);
        // Two triangles sharing the diagonal from corner 0 to corner 2: base 8 gives 9, 10, 8 and
        // 10, 11, 8.
        const uint16_t quad[6] = {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                  static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
        for (uint16_t index : quad)
            indices[out.indexCount++] = index;

        penX += rects.advance * m_CharacterSize;
        // The pen is snapped after each glyph, so equal advances stay equal: steps of 7.4 from 0
        // give 7 and 14, where rounding the running sum would give 7 and 15.
        if (rounding)
            penX = RoundToWhole(penX);
    }
    return out;
}
