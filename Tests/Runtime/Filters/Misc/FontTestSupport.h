#pragma once

#include "Runtime/Filters/Misc/Font.h"
#include "Tests/Support/ObjectPtr.h"

#include <vector>

using FontPtr = ObjectPtr<Font>;

// A grid font of 16 x 16 cells over no texture, with the given line spacing.
FontPtr MakeGridFont(float lineSpacing = 1.0f);
// A per-character font with glyphs for 'A' (8 wide), 'B' (10 wide), 'V'
// (9 wide) and space (4 wide); each glyph's quad is its width by 12 pixels
// reaching down from the pen, and its uv a cell of its own.
FontPtr MakePixelFont(float lineSpacing = 16.0f);
// A per-character font over the given records, tables built.
FontPtr MakeFontWithRecords(std::vector<CharacterInfo> records);
