#pragma once

class Font;
class Material;
class Shader;
class Texture2D;

// The built-in font is a grid font of our own drawing: 16 x 8 cells of
// 16 x 16 pixels from code 32, each printable ASCII character a 5 x 7 glyph
// drawn twice its size; lower-case letters are looked up as upper case.
extern const char* const kBuiltinFontShaderText;

// Draws the glyphs into texture (white, the glyphs in the alpha channel).
void DrawBuiltinFontTexture(Texture2D& texture);
// Sets the font's grid, spacing and case conversion and points it at its
// material and texture.
void SetUpBuiltinFont(Font& font, const Material& material, const Texture2D& texture);
