#pragma once

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>

// Byte sizes of images and mip chains, shared by every texture path. Block
// formats take 8 (DXT1) or 16 (DXT3, DXT5) bytes per 4x4 block, rounding the
// sides up to whole blocks. Sizes come in 64 bits: sides and counts may come
// from files, and a large float image with mips passes 2^31 bytes. A side or
// depth below 0 counts as 0.

// Bytes of one image of the given size and depth (depth 1 for a flat image).
int64_t ComputeImageSize(int width, int height, TextureFormat format, int depth = 1);

// Levels of a full mip chain down to 1 x 1 x 1: 1 + the highest set bit of
// the largest side.
int CalculateMipMapCount(int width, int height, int depth = 1);

// Bytes of the first mipCount levels, each half the previous (at least 1);
// 0 for a count below 1. Also the offset of level mipCount in a chain.
int64_t ComputeMipChainSize(int width, int height, TextureFormat format, int mipCount);

// Bytes of a full mip chain of a flat image.
int64_t ComputeImageSizeWithMips(int width, int height, TextureFormat format);
