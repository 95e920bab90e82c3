#pragma once

#include <cstdint>
#include <vector>

// PNG and JPEG files made at test time with libpng and libjpeg, so each test
// states the file it decodes instead of shipping opaque bytes.

struct PNGFixture
{
    int width = 1;
    int height = 1;
    // PNG_COLOR_TYPE_* and the bit depth of the samples.
    int colorType = 2;
    int bitDepth = 8;
    bool interlaced = false;
    // Samples as the file stores them, top row first, rows packed (bit depths
    // below 8 packed into bytes, 16-bit samples big-endian).
    std::vector<uint8_t> samples;
    // RGB triples for palette images.
    std::vector<uint8_t> palette;
    // Transparency: alpha per palette entry, or one grey / RGB key.
    std::vector<uint8_t> paletteAlpha;
    // The file's gamma (a gAMA chunk) when above 0.
    double gamma = 0;
};

std::vector<uint8_t> MakePNG(const PNGFixture& fixture);

struct JPEGFixture
{
    int width = 1;
    int height = 1;
    // 1 grey, 3 colour (YCbCr in the file), 4 CMYK.
    int components = 3;
    // Samples top row first, components interleaved.
    std::vector<uint8_t> samples;
    int quality = 100;
    bool progressive = false;
};

std::vector<uint8_t> MakeJPEG(const JPEGFixture& fixture);
