#pragma once

#include "Runtime/GfxDevice/Image.h"

#include <cstdint>

// Mip levels and the block and edge work of textures kept at a larger size
// than the picture they show. Main thread only.

// Fills the levels after level 0 of a packed mip chain (each level's rows
// packed, depth images per level) by halving the previous level with bilinear
// filtering. The buffer must hold the whole chain.
void CreateMipMaps(uint8_t* data, int width, int height, int depth, TextureFormat format);

// Copies the block rows of a DXT level into the top-left of a larger one;
// clearRest zeroes the rest of each row and the block rows below.
void CopyDXTBlockRows(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                      uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest);

// Turns DXT1 blocks into DXT5 blocks with a fully opaque alpha half; returns
// the destination's row bytes.
int ExpandDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);

// Repeats the last used column of each used row to its right, then the last
// used row (with its repeated edge) over every row below.
void ReplicateImageEdges(const ImageReference& image, int usedWidth, int usedHeight);
