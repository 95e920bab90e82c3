/*
 * Pins down the size arithmetic of texture formats and the behaviour of Image and ImageReference.
 * The first test covers byte counts and mip chains, which need no pixels. The others build small
 * images by hand and compare bytes or pointers after clipping, blitting, reformatting, flipping
 * and clearing. The tests share no state, so they can run in any order.
 */
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(ImageSize, ImageAndMipChainSizes)
{
    // DXT sizes round up to whole 4 x 4 blocks: 5 x 5 needs 2 x 2 blocks of 8 bytes, so 32. Plain
    // formats multiply out with no row padding: 10 * 3 * 2 * 3 = 180. A zero or negative side, or
    // no format, gives 0.
    const struct
    {
        int width, height, depth;
        TextureFormat format;
        int64_t bytes;
    } cases[] = {
        {5, 5, 1, kTexFormatDXT1, 32},
        {4, 4, 1, kTexFormatDXT5, 16},
        {1, 1, 1, kTexFormatDXT3, 16},
        {10, 3, 2, kTexFormatRGB24, 180},
        {7, 1, 1, kTexFormatAlpha8, 7},
        {0, 9, 1, kTexFormatARGB32, 0},
        {-4, 4, 1, kTexFormatRGBA32, 0},
        {4, 4, 1, kTexFormatNone, 0},
        // Past 2^31: sizes from files must not wrap before they are checked.
        {10000, 10000, 2, kTexFormatRGBAFloat, 3200000000LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, ComputeImageSize(c.width, c.height, c.format, c.depth))
            << c.width << "x" << c.height << "x" << c.depth << " format " << c.format;

    // The largest side decides the count, and halving rounds down: 300, 150, 75, 37, 18, 9, 4, 2,
    // 1 is nine levels.
    EXPECT_EQ(9, CalculateMipMapCount(256, 64));
    EXPECT_EQ(1, CalculateMipMapCount(1, 1));
    EXPECT_EQ(9, CalculateMipMapCount(300, 1));
    // The depth counts as a side too: 32 halves down to 1 in six levels, although 4 x 4 alone
    // would have three.
    EXPECT_EQ(6, CalculateMipMapCount(4, 4, 32));

    // Levels of 4 x 2, 2 x 1 and 1 x 1 at four bytes a pixel; a side that has reached 1 stays
    // there.
    EXPECT_EQ(32 + 8 + 4, ComputeImageSizeWithMips(4, 2, kTexFormatARGB32));
    // Every DXT level takes at least one whole block.
    EXPECT_EQ(8 * 4 + 8 + 8 + 8, ComputeImageSizeWithMips(8, 8, kTexFormatDXT1));
    // The last argument is the number of levels to add up: none gives 0, one gives the base
    // level's 4 * 4 * 4 bytes.
    EXPECT_EQ(0, ComputeMipChainSize(4, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ(64, ComputeMipChainSize(4, 4, kTexFormatRGBA32, 1));
}

TEST(Image, OnlySizedViewFormatsHaveData)
{
    EXPECT_FALSE(Image(0, 10, kTexFormatRGB24).HasData());
    EXPECT_FALSE(Image(4, 4, kTexFormatDXT1).HasData());
    EXPECT_FALSE(Image(4, 4, kTexFormatAlpha16).HasData());
    EXPECT_FALSE(Image(4, 4, TextureFormat(13)).HasData());
    const Image image(3, 2, kTexFormatRGB24);
    ASSERT_TRUE(image.HasData());
    // Three pixels of three bytes: rows are packed, not rounded up to a multiple of four.
    EXPECT_EQ(9, image.GetRowBytes());
    uint8_t byte = 0;
    // A non-null pointer isn't enough: a view without height has no data.
    EXPECT_FALSE(ImageReference(4, 0, 16, kTexFormatRGBA32, &byte).HasData());
}

TEST(Image, ClipImageClampsToTheImage)
{
    Image image(8, 8, kTexFormatRGBA32);
    // x moves from -5 to 0 and the width of 10 is then cut to 8. Taking the overshoot off the
    // width as well would give 5.
    const ImageReference clipped = image.ClipImage(-5, 2, 10, 10);
    // The corner moves inside; the size is then measured from there.
    EXPECT_EQ(8, clipped.GetWidth());
    EXPECT_EQ(6, clipped.GetHeight());
    EXPECT_EQ(image.GetRowPtr(2), clipped.GetImageData());
    // A view points into the image's own pixels and so must keep its row pitch; a pitch made from
    // the clipped width would land in the wrong row.
    EXPECT_EQ(image.GetRowBytes(), clipped.GetRowBytes());

    const ImageReference inside = image.ClipImage(3, 1, 2, 4);
    // Three pixels in, at four bytes each, is 12 bytes past the start of row 1.
    EXPECT_EQ(image.GetRowPtr(1) + 12, inside.GetImageData());
    EXPECT_EQ(2, inside.GetWidth());

    // A corner beyond the right side leaves an empty view instead of being pulled back inside.
    const ImageReference outside = image.ClipImage(9, 0, 4, 4);
    EXPECT_FALSE(outside.HasData());
    EXPECT_EQ(0, outside.GetWidth());
    EXPECT_FALSE(ImageReference().ClipImage(0, 0, 4, 4).HasData());
}

// The layouts of the texture formats, checked through a conversion of one
// known colour into each and back into RGBA32 bytes.
TEST(Image, TextureFormatsHaveTheirByteOrder)
{
    Image rgba(1, 1, kTexFormatRGBA32);
    // Each channel has its own value, and both its hex digits are equal, so a swapped channel
    // shows up even after narrowing to four bits.
    std::memcpy(rgba.GetImageData(), "\x11\x22\x33\x44", 4);
    // ARGB4444 packs to the 16-bit value 0x4123, which lies in memory low byte first as 0x23,
    // 0x41.
    const struct
    {
        TextureFormat format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {kTexFormatARGB32, {0x44, 0x11, 0x22, 0x33}}, {kTexFormatRGB24, {0x11, 0x22, 0x33}},
        {kTexFormatBGR24, {0x33, 0x22, 0x11}},        {kTexFormatAlpha8, {0x44}},
        {kTexFormatARGB4444, {0x23, 0x41}},
    };
    for (const auto& c : cases)
    {
        Image converted(1, 1, c.format);
        converted.BlitImage(rgba, kBlitScaleNone);
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(converted.GetImageData(), converted.GetImageData() + c.bytes.size()))
            << "format " << c.format;
    }
}

TEST(Image, ReformatCarriesThePixelsOverAndRefusesBadValues)
{
    Image image(2, 1, kTexFormatRGB24);
    std::memcpy(image.GetImageData(), "\x10\x20\x30\x40\x50\x60", 6);
    // Doubling the width with nearest sampling repeats each source pixel twice. RGB24 has no
    // alpha, so the new alpha bytes must come out as 0xFF.
    image.Reformat(4, 1, kTexFormatARGB32, kBlitScaleNearest);
    ASSERT_TRUE(image.HasData());
    EXPECT_EQ(16, image.GetRowBytes());
    const uint8_t expected[] = {0xFF, 0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30,
                                0xFF, 0x40, 0x50, 0x60, 0xFF, 0x40, 0x50, 0x60};
    EXPECT_EQ(0, std::memcmp(expected, image.GetImageData(), sizeof expected));

    // A refused format leaves the image empty; the earlier pixels don't survive the call.
    image.Reformat(4, 4, kTexFormatDXT5, kBlitScaleNone);
    EXPECT_FALSE(image.HasData());
}

TEST(Image, FlipAndClearWorkOnTheView)
{
    // Three rows of two bytes: the outer rows swap and the middle one, 3 and 4, stays in place.
    Image image(2, 3, kTexFormatAlpha8);
    std::memcpy(image.GetImageData(), "\x01\x02\x03\x04\x05\x06", 6);
    image.FlipVertical();
    EXPECT_EQ(0, std::memcmp("\x05\x06\x03\x04\x01\x02", image.GetImageData(), 6));

    Image colour(2, 1, kTexFormatRGBA32);
    colour.ClearImage({1, 2, 3, 4});
    EXPECT_EQ(0, std::memcmp("\x01\x02\x03\x04\x01\x02\x03\x04", colour.GetImageData(), 8));
    // With kFillAlpha only the alpha byte changes, to 200 or 0xC8; the 9s must not reach the
    // colour channels.
    colour.ClearImage({9, 9, 9, 200}, ImageBlitter::kFillAlpha);
    EXPECT_EQ(0, std::memcmp("\x01\x02\x03\xC8", colour.GetImageData(), 4));
}
} // namespace
