#pragma once

#include "Runtime/Utilities/PixelFont.h"

#include <cstdint>
#include <string_view>

// The dialogs' text: the small pixel font drawn at a whole-number scale with
// one blank column between characters. Other bytes show as '?'.

// The seven rows of a character, the leftmost cell in bit 4.
const uint8_t* GetDialogGlyph(char character);
// Width in pixels of the text at the scale.
int MeasureDialogText(std::string_view text, int scale);
