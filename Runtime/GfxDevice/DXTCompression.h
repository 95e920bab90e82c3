#pragma once

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>

// DXT block compression of RGBA32 images and decoding of DXT1, DXT3 and DXT5
// blocks back into RGBA32 pixels. Main thread only: the block compressor
// builds its tables on first use without a lock.

// Compresses width x height RGBA32 pixels (rows width x 4 bytes apart) into
// DXT5 blocks when alpha is set, else DXT1 blocks. Edge blocks repeat the
// last whole pixels so partial blocks fit their picture; dither selects the
// compressor's dithering mode. destination holds ComputeImageSize bytes.
void CompressImageDXT(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool dither);

// Decodes every block of a DXT1, DXT3 or DXT5 image into RGBA32 pixels whose
// rows are destinationPitch pixels apart; other formats do nothing. Whole
// blocks are written: the destination must hold the sides rounded up to
// multiples of 4.
void DecompressDXTImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationPitch,
                        uint8_t* destination);
