#pragma once

#include "Runtime/GfxDevice/Image.h"

#include <cstddef>
#include <cstdint>

// Decoding of JPEG and PNG bytes from outside (downloads, scripts). Rows land
// bottom row first: the file's first row goes into the view's last row.
// Never crashes or reads past the data on malformed bytes; nothing is logged
// (the callers word their own messages). Main thread only.

// The largest side a decoded image may have: textures refuse larger ones.
constexpr int kMaxDecodedImageSide = 10000;

// Where decoded pixels go. Called once the decoder knows the size, before any
// pixel is decoded; an empty view refuses the image and the decode fails.
class DecodedImageTarget
{
public:
    virtual ~DecodedImageTarget() = default;
    // A view of width x height pixels in the given format (both sides are
    // between 1 and kMaxDecodedImageSide).
    virtual ImageReference PrepareImage(int width, int height, TextureFormat format) = 0;
};

// JPEG: grey or colour pictures (one or three components) as RGB24, or as
// RGBA32 with opaque alpha when forDXT is set. Data cut short decodes as far
// as it goes. False for anything else.
bool LoadJPEGIntoImage(const uint8_t* data, size_t size, bool forDXT, DecodedImageTarget& target);

// PNG of any colour type, bit depth and interlacing, as ARGB32, or as RGBA32
// when forDXT is set; palette transparency becomes alpha, images without
// alpha are opaque, a gAMA chunk is corrected to a screen gamma of 2.0. Data
// cut short fails.
bool LoadPNGIntoImage(const uint8_t* data, size_t size, bool forDXT, DecodedImageTarget& target);
