/*
 * Checks the DXT decoder against pixels worked out by hand, and the encoder by decoding what it
 * wrote. The decoder tests build single 4 x 4 blocks from bytes: two 5:6:5 endpoints, low byte
 * first, then a 2-bit index for each pixel, with 8 bytes of alpha in front for DXT3 and DXT5. The
 * encoder tests rely on the decoder, so a failure there is worth reading only once the decoder
 * tests pass. Decoded images are padded to whole blocks, so their rows can be longer than the
 * image's.
 */
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/ImageSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Vectors of this type are passed to the codec as raw bytes, so it must stay four bytes in the
// order R, G, B, A.
struct Rgba
{
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Channels are widened to int because a uint8_t would print as a character.
std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
}

// One decoded 4 x 4 block.
std::vector<Rgba> DecodeBlock(TextureFormat format, const std::vector<uint8_t>& block)
{
    // The odd fill value makes a pixel the decoder skipped show up in a comparison.
    std::vector<Rgba> pixels(16, Rgba{1, 2, 3, 4});
    DecompressDXTImage(format, 4, 4, block.data(), 4, reinterpret_cast<uint8_t*>(pixels.data()));
    return pixels;
}

// A colour block whose row bytes put index i at pixel i of row 0.
std::vector<uint8_t> ColorBlock(uint16_t c0, uint16_t c1)
{
    // 0xE4 is 11 10 01 00 in binary, and the lowest two bits belong to the leftmost pixel, which
    // gives indices 0, 1, 2, 3.
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0xE4, 0xE4, 0xE4, 0xE4};
}

// A colour block whose every pixel takes entry 0.
std::vector<uint8_t> SolidBlock(uint16_t color)
{
    // Equal endpoints select the three-colour palette in DXT1, but entry 0 is the first endpoint
    // in either palette.
    return {uint8_t(color), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 8), 0, 0, 0, 0};
}

TEST(DXTDecode, ColourPaletteFollowsTheEndpointOrder)
{
    // With c0 above c1, entries 2 and 3 lie a third and two thirds of the way to c1: white to
    // black gives 170 and 85. Otherwise entry 2 is the midpoint and entry 3 is transparent black.
    // In the third case red widens to 132 and 123, so entry 2 is (2 x 132 + 123) / 3 = 129.
    const struct
    {
        const char* what;
        uint16_t c0, c1;
        Rgba expected[4];
    } cases[] = {
        {"FourColours",
         0xFFFF,
         0x0000,
         {{255, 255, 255, 255}, {0, 0, 0, 255}, {170, 170, 170, 255}, {85, 85, 85, 255}}},
        {"EqualEndpointsGiveTransparentBlack",
         0xF800,
         0xF800,
         {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}}},
        // 16-bit compare: 0x8000 > 0x7FFF although the top bit is set.
        {"EndpointsCompareUnsigned",
         0x8000,
         0x7FFF,
         {{132, 0, 0, 255}, {123, 255, 255, 255}, {129, 85, 85, 255}, {126, 170, 170, 255}}},
        // Green widens by its own top bits: 6-bit 1 becomes 4, 5-bit 1 becomes 8.
        {"TopBitsRepeatWhenWidening", 0x0020, 0x0821, {{0, 4, 0, 255}, {8, 4, 8, 255}, {4, 4, 4, 255}, {0, 0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        const std::vector<Rgba> pixels = DecodeBlock(kTexFormatDXT1, ColorBlock(c.c0, c.c1));
        for (int index = 0; index < 4; ++index)
        {
            EXPECT_EQ(c.expected[index], pixels[index]) << c.what << " index " << index;
            // All four rows carry the same index byte, so the last row must repeat the first.
            EXPECT_EQ(c.expected[index], pixels[12 + index]) << c.what << " last row, index " << index;
        }
    }
}

TEST(DXTDecode, AlphaBlocks)
{
    // DXT3: explicit 4-bit alpha times 17, row 0 holds 0, 1, 14, 15.
    std::vector<uint8_t> dxt3 = {0x10, 0xFE, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> white = SolidBlock(0xFFFF);
    dxt3.insert(dxt3.end(), white.begin(), white.end());
    // The low half of a byte is the left pixel: 0x10 gives alpha 0 then 17, and 0xFE gives 14 x 17
    // = 238 then 255.
    const std::vector<Rgba> explicitAlpha = DecodeBlock(kTexFormatDXT3, dxt3);
    EXPECT_EQ((Rgba{255, 255, 255, 0}), explicitAlpha[0]);
    EXPECT_EQ((Rgba{255, 255, 255, 17}), explicitAlpha[1]);
    EXPECT_EQ((Rgba{255, 255, 255, 238}), explicitAlpha[2]);
    EXPECT_EQ((Rgba{255, 255, 255, 255}), explicitAlpha[3]);
    EXPECT_EQ(0, explicitAlpha[4].a);

    // DXT5: pixels 0..7 take indices 0..7; pixel 15 (last three bytes) index 7.
    const uint32_t low = 0 | 1 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15 | 6 << 18 | 7 << 21;
    // With a0 above a1, indices 2 to 7 step down in sevenths, rounded down: index 2 is 6 x 255 / 7
    // = 218. Otherwise indices 2 to 5 step in fifths, and 6 and 7 are fixed at 0 and 255. Equal
    // endpoints take the second form, as the last row shows.
    const struct
    {
        uint8_t a0, a1;
        uint8_t expected[8];
    } cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> dxt5 = {c.a0, c.a1, uint8_t(low), uint8_t(low >> 8), uint8_t(low >> 16), 0, 0, 0xE0};
        dxt5.insert(dxt5.end(), white.begin(), white.end());
        const std::vector<Rgba> pixels = DecodeBlock(kTexFormatDXT5, dxt5);
        for (int index = 0; index < 8; ++index)
            EXPECT_EQ(c.expected[index], pixels[index].a) << int(c.a0) << "/" << int(c.a1) << " index " << index;
        EXPECT_EQ(c.expected[7], pixels[15].a);
        EXPECT_EQ(255, pixels[0].r) << "alpha changes only alpha";
    }
}

TEST(DXTDecode, WholeBlocksAreWrittenAndOtherFormatsLeftAlone)
{
    // A 1 x 1 image fills the whole 4 x 4 block of a 6-pixel-wide destination.
    std::vector<Rgba> destination(6 * 5, Rgba{9, 9, 9, 9});
    const std::vector<uint8_t> block = SolidBlock(0xF800);
    // The pitch counts pixels, not bytes. Whoever decodes a small image needs room for whole
    // blocks, here 4 x 4 for a single pixel, while columns 4 and 5 and row 4 keep their 9.
    DecompressDXTImage(kTexFormatDXT1, 1, 1, block.data(), 6, reinterpret_cast<uint8_t*>(destination.data()));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const bool inBlock = x < 4 && y < 4;
            EXPECT_EQ(inBlock ? 255 : 9, destination[y * 6 + x].r) << x << "," << y;
        }

    std::vector<Rgba> untouched(16, Rgba{9, 9, 9, 9});
    DecompressDXTImage(kTexFormatRGBA32, 4, 4, block.data(), 4, reinterpret_cast<uint8_t*>(untouched.data()));
    EXPECT_EQ((Rgba{9, 9, 9, 9}), untouched[0]);
}

// The result has the padded width as its row length, so callers must index it with that and not
// with the image width.
std::vector<Rgba> CompressAndDecode(const std::vector<Rgba>& pixels, int width, int height, bool alpha)
{
    const TextureFormat format = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
    // One extra byte behind the blocks keeps its value unless the encoder writes too far.
    std::vector<uint8_t> blocks(size_t(ComputeImageSize(width, height, format)) + 1, 0xCD);
    CompressImageDXT(width, height, reinterpret_cast<const uint8_t*>(pixels.data()), blocks.data(), alpha, false);
    EXPECT_EQ(0xCD, blocks.back()) << "compressed past the image";
    // Rounds up to whole blocks: 5 becomes 8, 37 becomes 40 and 64 stays 64.
    const int paddedWidth = (width + 3) / 4 * 4;
    const int paddedHeight = (height + 3) / 4 * 4;
    std::vector<Rgba> decoded(size_t(paddedWidth) * paddedHeight);
    DecompressDXTImage(format, width, height, blocks.data(), paddedWidth, reinterpret_cast<uint8_t*>(decoded.data()));
    return decoded;
}

TEST(DXTCompress, EdgeBlocksRepeatTheLastPixels)
{
    // 5 x 5: green everywhere except red column 4 and blue row 4, so the
    // edge blocks hold only the repeated edge pixels.
    std::vector<Rgba> image(25, Rgba{0, 255, 0, 255});
    for (int i = 0; i < 5; ++i)
    {
        image[i * 5 + 4] = {255, 0, 0, 255};
        image[4 * 5 + i] = {0, 0, 255, 255};
    }
    // The result is 8 x 8. The corner block, which mixes in the blue row's end, is not compared.
    const std::vector<Rgba> decoded = CompressAndDecode(image, 5, 5, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            EXPECT_EQ((Rgba{255, 0, 0, 255}), decoded[y * 8 + x]) << x << "," << y;
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ((Rgba{0, 0, 255, 255}), decoded[y * 8 + x]) << x << "," << y;

    // Three columns: column 3 repeats column 1, not column 2.
    std::vector<Rgba> narrow(3 * 4);
    for (int y = 0; y < 4; ++y)
    {
        narrow[y * 3 + 0] = {0, 0, 0, 255};
        narrow[y * 3 + 1] = {255, 255, 255, 255};
        narrow[y * 3 + 2] = {0, 0, 0, 255};
    }
    // Only column 1 is white, so white in the padded column can have come from nowhere else.
    const std::vector<Rgba> narrowDecoded = CompressAndDecode(narrow, 3, 4, false);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ((Rgba{255, 255, 255, 255}), narrowDecoded[y * 4 + 3]) << y;

    // Three rows: row 3 repeats row 0.
    std::vector<Rgba> shallow(4 * 3, Rgba{0, 0, 0, 255});
    for (int x = 0; x < 4; ++x)
        shallow[x] = {255, 255, 255, 255};
    // Only row 0 is white, and pixels 12 to 15 are the padded row.
    const std::vector<Rgba> shallowDecoded = CompressAndDecode(shallow, 4, 3, false);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ((Rgba{255, 255, 255, 255}), shallowDecoded[12 + x]) << x;
}

// Root-mean-square error per channel over the visible pixels.
double RmsError(const std::vector<Rgba>& original, const std::vector<Rgba>& decoded, int width, int height,
                int decodedPitch, bool alpha)
{
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba& a = original[y * width + x];
            const Rgba& b = decoded[y * decodedPitch + x];
            const double d[4] = {double(a.r) - b.r, double(a.g) - b.g, double(a.b) - b.b, double(a.a) - b.a};
            // Alpha counts only where the format stores it, and the divisor below follows the same
            // choice.
            for (int c = 0; c < (alpha ? 4 : 3); ++c)
                sum += d[c] * d[c];
        }
    return std::sqrt(sum / (double(width) * height * (alpha ? 4 : 3)));
}

TEST(DXTCompress, CompressThenDecodeStaysCloseToTheImage)
{
    // Besides whole blocks, the sizes cover images that end inside a block on one or both sides,
    // down to a single pixel.
    const struct
    {
        int width, height;
        bool alpha;
    } cases[] = {{64, 64, false}, {64, 64, true}, {37, 23, false}, {37, 23, true}, {1, 1, true}, {2, 7, false}};
    // Gradients of a few levels a pixel, as in photos, with a little
    // deterministic noise.
    for (const auto& c : cases)
    {
        std::vector<Rgba> image(size_t(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // Keeping the top three bits of the 32-bit product gives 0 to 7, so blue stays
                // within 128 to 135 and is the same on every run.
                const int noise = int((uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 29);
                image[y * c.width + x] = {uint8_t(std::min(x * 4, 255)), uint8_t(std::min(y * 4, 255)),
                                          uint8_t(128 + noise), uint8_t(c.alpha ? std::min((x + y) * 3, 255) : 255)};
            }
        const std::vector<Rgba> decoded = CompressAndDecode(image, c.width, c.height, c.alpha);
        // The decoded pitch repeats the padding rule of CompressAndDecode; with the plain width,
        // rows of the 37-pixel images would be compared out of step.
        EXPECT_LT(RmsError(image, decoded, c.width, c.height, (c.width + 3) / 4 * 4, c.alpha), 8.0)
            << c.width << "x" << c.height << (c.alpha ? " with alpha" : "");
    }
}
} // namespace
