#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Material;
class Texture;

// One glyph of a per-character font: where it sits in the texture, the quad
// drawn for it relative to the pen (font units; a negative height reaches
// downwards) and how far it moves the pen. Records stored before the advance
// was kept take the quad's width as their advance.
struct CharacterInfo
{
    int32_t index = -1; // converted code; -1 stands for the record's place in the table
    Rectf uv{0, 0, 0, 0};
    Rectf vert{0, 0, 0, 0};
    float width = 0.0f;

    bool operator==(const CharacterInfo&) const = default;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A bitmap font: every text of the engine is built from it. A grid font cuts
// its texture into equal cells, character n in cell n in reading order; a
// per-character font looks each character up in its glyph table. Both kinds
// share case conversion, a start offset, a kerning factor, a line spacing,
// pair kerning and the material that draws them.
//
// Lookups read only the tables the rebuild after each load derives from the
// stored records; codes outside them answer "no glyph" (zero rectangles and
// width). Main thread only.
class Font : public NamedObject
{
    KORVA_SERIALIZED_CLASS(Font, NamedObject)
public:
    using KerningPair = std::pair<uint16_t, uint16_t>;
    using KerningValues = std::map<KerningPair, float>;

    explicit Font(ObjectCreationMode mode);

    void ResetToDefaults() override;
    // Grid counts below 1 become 1 (with an error) before the tables are
    // built, so the cell arithmetic never divides by zero.
    void CheckConsistency() override;
    // Rebuilds the derived tables; unless the font was just read from its
    // file, every text mesh shows the font's new state at once.
    void AfterLoad(AfterLoadMode mode) override;

    // Case conversion, then the start offset; negative below the offset.
    int ToGlyphIndex(int code) const;
    // What laying out one glyph needs, found with one look-up: its quad, its
    // texture rectangle and its advance (as GetCharacterWidth gives it).
    struct CharacterRects
    {
        Rectf vert;
        Rectf uv;
        float advance = 0.0f;
    };
    CharacterRects GetCharacterRects(int code) const;
    // The advance in font units, the kerning factor applied.
    float GetCharacterWidth(int code) const;
    // A grid font's space is code 9, a per-character font's code 32.
    float GetSpaceWidth() const;
    bool HasCharacter(int code) const;
    // The extra advance between two raw (unconverted) codes, when the font
    // has one for them.
    bool GetPairKerning(int left, int right, float& outValue) const;
    bool HasKerningPairs() const { return !m_KerningValues.empty(); }
    // Texture pixels to grid units: 1 over the cell width in pixels for a
    // grid font, else 1; 1 with an error when the font has no texture.
    float GetGridPixelScale();
    // A grid cell's width in pixels of the font's texture; 0 for a
    // per-character font, without a texture or with more columns than
    // texture pixels.
    int GetGridCellPixelWidth() const;

    bool IsGridFont() const { return m_GridFont; }
    float GetLineSpacing() const { return m_LineSpacing; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    int GetFontCountX() const { return m_FontCountX; }
    int GetFontCountY() const { return m_FontCountY; }
    float GetKerning() const { return m_Kerning; }
    int GetConvertCase() const { return m_ConvertCase; }
    const std::vector<CharacterInfo>& GetCharacterRecords() const { return m_CharacterRects; }

    InstanceID GetMaterialID() const { return m_DefaultMaterial.GetInstanceID(); }
    Material* GetMaterial() const;
    // Scripts set it; the font uses it from its next use on.
    void SetMaterial(InstanceID material);
    InstanceID GetTextureID() const { return m_Texture.GetInstanceID(); }
    void SetTexture(InstanceID texture) { m_Texture.SetInstanceID(texture); }
    // The texture the glyphs come from: the font's own, else its material's
    // main texture; null when neither has one.
    Texture* FindTexture() const;

    Vector2f GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }

    // Setters for fonts made in code (the built-in font, tests); call
    // AfterLoad afterwards to rebuild the tables.
    void SetGrid(int countX, int countY);
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetConvertCase(int mode) { m_ConvertCase = mode; }
    void SetPerCharacterKerning(std::vector<std::pair<int, float>> kerning)
    {
        m_PerCharacterKerning = std::move(kerning);
    }
    void SetCharacterRecords(std::vector<CharacterInfo> records)
    {
        m_GridFont = false;
        m_CharacterRects = std::move(records);
    }
    void SetKerningValues(KerningValues values) { m_KerningValues = std::move(values); }

private:
    void BuildCharacterTables();
    // The record of a converted code; null when the font defines none.
    const CharacterInfo* FindCharacter(int glyph) const;
    const CharacterInfo* FindHighCharacter(int glyph) const;
    // A grid cell's advance: the font's kerning factor, or the glyph's own.
    float GridCellAdvance(int glyph) const;

    int32_t m_AsciiStartOffset = 0;
    int32_t m_FontCountX = 16;
    int32_t m_FontCountY = 16;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    std::vector<std::pair<int, float>> m_PerCharacterKerning;
    int32_t m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    bool m_GridFont = true;

    Vector2f m_PixelOffset{0, 0};
    std::array<CharacterInfo, 256> m_DirectCharacters;
    std::vector<CharacterInfo> m_HighCharacters; // ascending index, one record per index
    std::map<int, float> m_CharacterKerning;     // keyed by code minus the start offset
};

// Layout asks for these once or twice per character: defined here so they
// fold into its loops.
inline int Font::ToGlyphIndex(int code) const
{
    if (m_ConvertCase == 1 && code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    else if (m_ConvertCase == 2 && code >= 'A' && code <= 'Z')
        code += 'a' - 'A';
    // In 64 bits: a hostile offset must not overflow the subtraction.
    const int64_t glyph = static_cast<int64_t>(code) - m_AsciiStartOffset;
    return static_cast<int>(std::clamp<int64_t>(glyph, INT32_MIN, INT32_MAX));
}

inline const CharacterInfo* Font::FindCharacter(int glyph) const
{
    if (glyph < 0)
        return nullptr;
    if (glyph <= 255)
    {
        const CharacterInfo& record = m_DirectCharacters[static_cast<size_t>(glyph)];
        return record.index == glyph ? &record : nullptr;
    }
    return FindHighCharacter(glyph);
}

inline float Font::GetCharacterWidth(int code) const
{
    const int glyph = ToGlyphIndex(code);
    if (m_GridFont)
        return GridCellAdvance(glyph);
    const CharacterInfo* record = FindCharacter(glyph);
    return record != nullptr ? m_Kerning * record->width : 0.0f;
}
