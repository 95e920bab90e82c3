/*
 * Holds the text shader of the built-in font, paints its glyph sheet and configures the font
 * object to read that sheet. DrawBuiltinFontTexture and SetUpBuiltinFont share the grid constants,
 * so a character is looked up in the cell it was drawn in. The sheet keeps white in its colour
 * channels and puts the shapes in alpha, the one channel the shader takes from it.
 */
#include "Tools/BuiltinResources/BuiltinFont.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/PixelFont.h"

#include <cstdint>

const char* const kBuiltinFontShaderText =
    "Shader \"GUI/Text Shader\" {\n"
    "Properties {\n"
    "\t_MainTex (\"Font Texture\", 2D) = \"white\" {}\n"
    "\t_Color (\"Text Color\", Color) = (1,1,1,1)\n"
    "}\n"
    "SubShader {\n"
    "\tTags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Overlay\" }\n"
    "\tLighting Off Cull Off ZWrite Off Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha\n"
    "\tPass {\n"
    "\t\tColor [_Color]\n"
    "\t\tSetTexture [_MainTex] { combine primary, texture alpha * primary }\n"
    "\t}\n"
    "}\n"
    "}\n";

namespace
{
constexpr int kColumns = 16;
constexpr int kRows = 8;
constexpr int kCell = 16;
constexpr int kFirstCode = 32;

// The cells of lower-case letters hold the capitals: the font converts case,
// and a text laid out without the conversion still shows its letters.
const uint8_t* GlyphOf(int code)
{
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    return GetPixelGlyph(code);
}

// The advance: 12 of a cell's 16 pixels, so glyphs of 10 stand 2 apart.
constexpr float kAdvance = 0.75f;
} // namespace

void DrawBuiltinFontTexture(Texture2D& texture)
{
    constexpr int kWidth = kColumns * kCell;
    constexpr int kHeight = kRows * kCell;
    texture.InitTexture(kWidth, kHeight, kTexFormatARGB32, false, 1);
    texture.SetWrapMode(kTexWrapClamp);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
            texture.SetPixel(0, x, y, ColorRGBA{1, 1, 1, 0});
    }
    for (int cell = 0; cell < kColumns * kRows; ++cell)
    {
        // The 128 cells cover codes 32 to 159; a code without a glyph leaves its cell clear.
        const uint8_t* glyph = GlyphOf(kFirstCode + cell);
        if (glyph == nullptr)
            continue;
        // Row 0 of the grid is the top of the image; pixel row 0 its bottom.
        const int left = (cell % kColumns) * kCell + 1;
        // Both corners skip a pixel of margin: 'A', code 65, is cell 33, column 1 of row 2, so
        // left is 17 and top 94.
        const int top = kHeight - 1 - (cell / kColumns) * kCell - 1;
        for (int row = 0; row < kPixelGlyphHeight; ++row)
        {
            for (int column = 0; column < kPixelGlyphWidth; ++column)
            {
                // Bit 4 of a glyph row is its leftmost column.
                if ((glyph[row] & (0x10 >> column)) == 0)
                    continue;
                // The bits of k step over the 2 x 2 block, bit 0 to the right and bit 1 downwards.
                for (int k = 0; k < 4; ++k)
                    texture.SetPixel(0, left + column * 2 + (k & 1), top - row * 2 - (k >> 1), ColorRGBA{1, 1, 1, 1});
            }
        }
    }
    texture.Apply();
}

void SetUpBuiltinFont(Font& font, const Material& material, const Texture2D& texture)
{
    font.SetGrid(kColumns, kRows);
    font.SetAsciiStartOffset(kFirstCode);
    font.SetConvertCase(1);
    font.SetKerning(kAdvance);
    font.SetLineSpacing(1.0f);
    font.SetMaterial(material.GetInstanceID());
    font.SetTexture(texture.GetInstanceID());
    font.AfterLoad(kAfterLoadFromFile);
}
