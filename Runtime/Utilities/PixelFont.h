#pragma once

#include <cstdint>

// A small bitmap font of our own for text drawn where no font asset exists:
// printable ASCII (codes 32 to 126) in cells of 5 x 7 pixels. The start-up
// dialogs draw with it, and the resources builder draws the built-in font's
// texture from it.
constexpr int kPixelGlyphWidth = 5;
constexpr int kPixelGlyphHeight = 7;

// The seven rows of a printable character from the top, the leftmost column
// in bit 4; nullptr for any other code.
const uint8_t* GetPixelGlyph(int code);
