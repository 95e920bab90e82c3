/*
 * Converts RGBA32 images to DXT blocks and back, working in 4x4 pixel tiles, left to right and top
 * to bottom. Compression gathers each tile into a full 16-pixel block, padding it at the edges,
 * and hands it to stb_dxt. Decoding writes the colour block first, all four bytes of each pixel,
 * and then for DXT3 and DXT5 overwrites the alpha byte from the block's first half, so that order
 * must stay.
 */
#include "Runtime/GfxDevice/DXTCompression.h"

#include <stb_dxt.h>

#include <cstring>

namespace
{
constexpr int kBlockPixels = 16;

// Widens the 5-6-5 colour to 8 bits a channel by repeating the top bits.
void UnpackColor(uint16_t packed, uint8_t out[4])
{
    // Repeating the top bits makes the range reach both ends: 31 becomes 248 | 7 = 255, and 16
    // becomes 128 | 4 = 132.
    const int r = (packed >> 11) & 0x1F;
    const int g = (packed >> 5) & 0x3F;
    const int b = packed & 0x1F;
    out[0] = uint8_t(r << 3 | r >> 2);
    out[1] = uint8_t(g << 2 | g >> 4);
    out[2] = uint8_t(b << 3 | b >> 2);
    out[3] = 255;
}

uint16_t ReadUInt16(const uint8_t* bytes)
{
    // Assembled low byte first, so the result depends on neither the host's byte order nor the
    // pointer's alignment.
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// Writes the 4x4 colour block at the block's destination corner.
void WriteDXTColorBlock(const uint8_t* block, uint8_t* destination, int64_t pitchBytes)
{
    const uint16_t c0 = ReadUInt16(block);
    const uint16_t c1 = ReadUInt16(block + 2);
    uint8_t palette[4][4];
    UnpackColor(c0, palette[0]);
    UnpackColor(c1, palette[1]);
    for (int channel = 0; channel < 3; ++channel)
    {
        const int a = palette[0][channel];
        const int b = palette[1][channel];
        // The order of the packed endpoints selects the palette. With channel values 255 and 0,
        // the first case adds 170 and 85; the other adds the midpoint 127 and a transparent black
        // entry.
        if (c0 > c1)
        {
            palette[2][channel] = uint8_t((2 * a + b) / 3);
            palette[3][channel] = uint8_t((a + 2 * b) / 3);
        }
        else
        {
            palette[2][channel] = uint8_t((a + b) / 2);
            palette[3][channel] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = c0 > c1 ? 255 : 0;

    for (int y = 0; y < 4; ++y)
    {
        // One byte per row, two bits per pixel, lowest bits leftmost: 0xE4 picks entries 0, 1, 2,
        // 3.
        const uint8_t indices = block[4 + y];
        uint8_t* row = destination + y * pitchBytes;
        for (int x = 0; x < 4; ++x)
            std::memcpy(row + x * 4, palette[(indices >> (2 * x)) & 3], 4);
    }
}

// Each row is 16 bits with four bits per pixel, lowest bits leftmost. Multiplying by 17 spreads
// 0..15 over 0..255, so 8 gives 136. Only the alpha byte is touched.
void ApplyDXT3AlphaBlock(const uint8_t* block, uint8_t* destination, int64_t pitchBytes)
{
    for (int y = 0; y < 4; ++y)
    {
        const uint16_t alphas = ReadUInt16(block + 2 * y);
        uint8_t* row = destination + y * pitchBytes;
        for (int x = 0; x < 4; ++x)
            row[x * 4 + 3] = uint8_t(((alphas >> (4 * x)) & 0xF) * 17);
    }
}

void ApplyDXT5AlphaBlock(const uint8_t* block, uint8_t* destination, int64_t pitchBytes)
{
    const int a0 = block[0];
    const int a1 = block[1];
    uint8_t alphas[8] = {uint8_t(a0), uint8_t(a1)};
    // Endpoints 255 and 0 give six steps between them, from 218 down to 36. Endpoints 0 and 255
    // take the other case: 51, 102, 153, 204, then fixed 0 and 255.
    if (a0 > a1)
    {
        for (int i = 1; i <= 6; ++i)
            alphas[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    }
    else
    {
        for (int i = 1; i <= 4; ++i)
            alphas[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The sixteen 3-bit indices fill six bytes, read as two 24-bit groups of eight pixels, or two
    // rows each. Index 5 of the first group lands on row 1, column 1.
    for (int half = 0; half < 2; ++half)
    {
        const uint8_t* bits = block + 2 + 3 * half;
        const uint32_t indices = uint32_t(bits[0]) | uint32_t(bits[1]) << 8 | uint32_t(bits[2]) << 16;
        for (int p = 0; p < 8; ++p)
        {
            const int pixel = half * 8 + p;
            destination[(pixel / 4) * pitchBytes + (pixel % 4) * 4 + 3] = alphas[(indices >> (3 * p)) & 7];
        }
    }
}

// Fills a 16-pixel block from m rows of n pixels: missing columns repeat the
// pixels to their left in the order the compressor has always used, missing
// rows repeat the first rows.
void GatherBlock(const uint8_t* source, int64_t sourcePitch, int n, int m, uint8_t block[kBlockPixels * 4])
{
    for (int y = 0; y < m; ++y)
    {
        uint8_t* row = block + y * 16;
        std::memcpy(row, source + y * sourcePitch, size_t(n) * 4);
        switch (n)
        {
        case 1:
            std::memcpy(row + 4, row, 4);
            std::memcpy(row + 8, row, 4);
            std::memcpy(row + 12, row, 4);
            break;
        case 2:
            std::memcpy(row + 8, row, 8);
            break;
        case 3:
            std::memcpy(row + 12, row + 4, 4);
            break;
        default:
            break;
        }
    }
    // Ascending order matters: with m = 1, row 2 copies row 1, which this loop has just filled
    // from row 0.
    for (int y = m; y < 4; ++y)
        std::memcpy(block + y * 16, block + (y - m) * 16, 16);
}
} // namespace

void CompressImageDXT(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool dither)
{
    if (width <= 0 || height <= 0)
        return;
    // 64-bit so that the byte offsets below do not overflow int on large images.
    const int64_t sourcePitch = int64_t(width) * 4;
    const int mode = dither ? STB_DXT_DITHER : STB_DXT_NORMAL;
    uint8_t block[kBlockPixels * 4];
    for (int y = 0; y < height; y += 4)
    {
        const int rows = height - y < 4 ? height - y : 4;
        for (int x = 0; x < width; x += 4)
        {
            // A width of 6 gives a full tile at x = 0 and two columns at x = 4.
            const int columns = x + 3 < width ? 4 : width - x;
            GatherBlock(source + y * sourcePitch + int64_t(x) * 4, sourcePitch, columns, rows, block);
            stb_compress_dxt_block(destination, block, alpha ? 1 : 0, mode);
            destination += alpha ? 16 : 8;
        }
    }
}

void DecompressDXTImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationPitch,
                        uint8_t* destination)
{
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int64_t pitchBytes = int64_t(destinationPitch) * 4;
    // Partial blocks count as whole ones: a 5x5 image reads 2x2 blocks and writes 8x8 pixels.
    for (int by = 0; by < (height + 3) / 4; ++by)
    {
        for (int bx = 0; bx < (width + 3) / 4; ++bx, source += blockBytes)
        {
            uint8_t* corner = destination + int64_t(by) * 4 * pitchBytes + int64_t(bx) * 16;
            const uint8_t* colorBlock = format == kTexFormatDXT1 ? source : source + 8;
            WriteDXTColorBlock(colorBlock, corner, pitchBytes);
            if (format == kTexFormatDXT3)
                ApplyDXT3AlphaBlock(source, corner, pitchBytes);
            else if (format == kTexFormatDXT5)
                ApplyDXT5AlphaBlock(source, corner, pitchBytes);
        }
    }
}
