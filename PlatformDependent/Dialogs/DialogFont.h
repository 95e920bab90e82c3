#pragma once

#include <cstdint>
#include <string_view>

// The dialogs' own small font: printable ASCII in cells of 5 x 7 pixels,
// drawn at a whole-number scale with one blank column between characters.
// Other bytes show as '?'.
constexpr int kDialogGlyphWidth = 5;
constexpr int kDialogGlyphHeight = 7;

// The seven rows of a character, the leftmost cell in bit 4.
const uint8_t* GetDialogGlyph(char character);
// Width in pixels of the text at the scale.
int MeasureDialogText(std::string_view text, int scale);
