/*
 * Turns a font's stored records into look-up tables and answers layout's questions about quads,
 * texture rectangles and advances. A character code first becomes a glyph index; a grid font then
 * computes its cell, while a per-character font looks in a 256-entry array or, above 255, in a
 * sorted vector. AfterLoad derives those tables and the per-glyph kerning map, so setters that
 * change records or the start offset need it to run again. Pair kerning stands apart: it is read
 * straight from the stored map by raw codes.
 */
#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(Font);

template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.DeclareVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    // Only a transfer that reads by name can meet an older layout; the others always carry the
    // width.
    if constexpr (TransferFunction::IsReadingByName())
    {
        // The first layout had no advance: the quad's width was the advance.
        if (!transfer.StoredVersionIs(2))
        {
            width = vert.width;
            return;
        }
    }
    transfer.Transfer(width, "width");
}

// No alignment point after any field: the object's data ends with the one
// byte of the grid flag.
template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_CharacterRects, "m_CharacterRects", kFieldFlagHidden);
    transfer.Transfer(m_Texture, "m_Texture", kFieldFlagHidden);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kFieldFlagHidden);
    transfer.Transfer(m_GridFont, "m_GridFont", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReadingByName())
    {
        // The first layout measured the spacing from the bottom of one line
        // to the top of the next, one unit less than from base line to base line.
        if (transfer.StoredVersionIs(1))
            m_LineSpacing += 1.0f;
    }
}
KORVA_IMPLEMENT_TRANSFER(Font);

Font::Font(ObjectCreationMode mode)
    : Super(mode)
{
}

void Font::ResetToDefaults()
{
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_PerCharacterKerning.clear();
    m_ConvertCase = 0;
    m_DefaultMaterial.SetInstanceID(0);
    m_CharacterRects.clear();
    m_Texture.SetInstanceID(0);
    m_KerningValues.clear();
}

void Font::CheckConsistency()
{
    if (m_FontCountX < 1 || m_FontCountY < 1)
    {
        ErrorStringObject(
            FormatString("Font grid of %d x %d cells is taken as at least 1 x 1", m_FontCountX, m_FontCountY), this);
        // Each count is raised on its own: 0 x 8 becomes 1 x 8.
        m_FontCountX = std::max(m_FontCountX, 1);
        m_FontCountY = std::max(m_FontCountY, 1);
    }
}

void Font::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_CharacterKerning.clear();
    // Keys are shifted like glyph indices: with a start offset of 32, the entry for code 65 is
    // stored under 33. When a code appears twice, emplace keeps the first entry.
    for (const std::pair<int, float>& kerning : m_PerCharacterKerning)
        m_CharacterKerning.emplace(kerning.first - m_AsciiStartOffset, kerning.second);
    BuildCharacterTables();
    if ((mode & kAfterLoadFromFile) == 0)
        RebuildAllTextMeshes();
}

void Font::BuildCharacterTables()
{
    // An unused entry keeps index -1, which matches no glyph from 0 to 255, so FindCharacter
    // reports it as undefined.
    m_DirectCharacters.fill(CharacterInfo{});
    m_HighCharacters.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = m_CharacterRects[i];
        // The place is written back into the stored record, not just the table: the third record
        // becomes index 2 and keeps that number in later rebuilds.
        if (record.index == -1)
            record.index = static_cast<int32_t>(i);
        if (record.index < 0)
            continue; // no place in any table
        if (record.index > 255)
        {
            // Inserting at the lower bound keeps the vector ascending, which FindHighCharacter's
            // binary search relies on. Of several records with one index the first stays here,
            // while in the direct table the last one overwrites the others.
            auto at = std::lower_bound(m_HighCharacters.begin(), m_HighCharacters.end(), record.index,
                                       [](const CharacterInfo& a, int32_t index) { return a.index < index; });
            if (at == m_HighCharacters.end() || at->index != record.index)
                m_HighCharacters.insert(at, record);
        }
        else
        {
            m_DirectCharacters[static_cast<size_t>(record.index)] = record;
        }
    }
}

const CharacterInfo* Font::FindHighCharacter(int glyph) const
{
    auto at = std::lower_bound(m_HighCharacters.begin(), m_HighCharacters.end(), glyph,
                               [](const CharacterInfo& a, int index) { return a.index < index; });
    return at != m_HighCharacters.end() && at->index == glyph ? &*at : nullptr;
}

Font::CharacterRects Font::GetCharacterRects(int code) const
{
    const int glyph = ToGlyphIndex(code);
    if (m_GridFont)
    {
        // Cells are counted in 16 bits, so a code past the last cell wraps
        // into texture coordinates outside the texture instead of failing.
        const uint16_t column = static_cast<uint16_t>(glyph % m_FontCountX);
        const uint16_t row = static_cast<uint16_t>(glyph / m_FontCountX);
        const float w = 1.0f / static_cast<float>(m_FontCountX);
        const float h = 1.0f / static_cast<float>(m_FontCountY);
        // With 16 x 16 cells, glyph 65 is column 1, row 4: x is 0.0625 and y is 1 - 0.25 - 0.0625
        // = 0.6875. Rows count down from the top while y grows upwards, so the extra h reaches the
        // cell's lower edge.
        return {Rectf{0, 0, 1, -1}, Rectf{column * w, 1.0f - row * h - h, w, h}, GridCellAdvance(glyph)};
    }
    if (const CharacterInfo* record = FindCharacter(glyph))
        return {record->vert, record->uv, m_Kerning * record->width};
    return {Rectf{0, 0, 0, 0}, Rectf{0, 0, 0, 0}, 0.0f};
}

// A glyph's own value multiplies the font's factor instead of replacing it: a factor of 2 and a
// value of 0.5 give an advance of 1.
float Font::GridCellAdvance(int glyph) const
{
    auto kerning = m_CharacterKerning.find(glyph);
    return kerning != m_CharacterKerning.end() ? m_Kerning * kerning->second : m_Kerning;
}

float Font::GetSpaceWidth() const
{
    return GetCharacterWidth(m_GridFont ? 9 : 32);
}

bool Font::HasCharacter(int code) const
{
    const int glyph = ToGlyphIndex(code);
    if (m_GridFont)
        return static_cast<int64_t>(glyph) < static_cast<int64_t>(m_FontCountX) * m_FontCountY;
    const CharacterInfo* record = FindCharacter(glyph);
    if (record == nullptr)
        return false;
    // Up to 255 a record of zero width counts as no character; above that, having a record is
    // enough.
    return glyph > 255 || record->width != 0.0f;
}

// The key holds the low 16 bits of each code. The order of the two matters, and outValue keeps its
// old content when the pair has no entry.
bool Font::GetPairKerning(int left, int right, float& outValue) const
{
    auto at = m_KerningValues.find(KerningPair(static_cast<uint16_t>(left), static_cast<uint16_t>(right)));
    if (at == m_KerningValues.end())
        return false;
    outValue = at->second;
    return true;
}

Material* Font::GetMaterial() const
{
    return m_DefaultMaterial.Dereference();
}

void Font::SetMaterial(InstanceID material)
{
    m_DefaultMaterial.SetInstanceID(material);
    SetDirty();
}

Texture* Font::FindTexture() const
{
    if (Texture* texture = m_Texture.Dereference())
        return texture;
    Material* material = m_DefaultMaterial.Dereference();
    if (material == nullptr)
        return nullptr;
    // Static, so the name is resolved once and not at each call.
    static const FastPropertyName kMainTex("_MainTex");
    return material->GetTexture(kMainTex);
}

float Font::GetGridPixelScale()
{
    if (FindTexture() == nullptr)
    {
        ErrorStringObject("Unable to find texture for font", this);
        return 1.0f;
    }
    // A 256 pixel wide texture with 16 columns has 16 pixel cells and gives 0.0625. A width of 0
    // would divide by zero, so it gives 1.
    const int cell = GetGridCellPixelWidth();
    return cell > 0 ? 1.0f / static_cast<float>(cell) : 1.0f;
}

int Font::GetGridCellPixelWidth() const
{
    const Texture* texture = m_GridFont ? FindTexture() : nullptr;
    // A texture narrower than its columns has no whole pixel per cell.
    return texture != nullptr ? texture->GetDataWidth() / m_FontCountX : 0;
}

// Clamps the counts itself, so the cell arithmetic has a divisor of at least 1 even before
// CheckConsistency runs.
void Font::SetGrid(int countX, int countY)
{
    m_GridFont = true;
    m_FontCountX = std::max(countX, 1);
    m_FontCountY = std::max(countY, 1);
}
