/*
 * Checks the pixel helpers on buffers small enough to work out by hand: building mip levels,
 * filling the unused edge of an image, and copying or converting compressed blocks. Expected bytes
 * are written out in full, and filler values such as 0xEE and 0xAA reveal what a helper did or did
 * not touch.
 */
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/ImageUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(ImageUtilities, CreateMipMapsHalvesEachLevel)
{
    // 4 x 1 ARGB32 level 0, then room for 2 x 1 and 1 x 1.
    std::vector<uint8_t> chain(size_t(ComputeImageSizeWithMips(4, 1, kTexFormatARGB32)) + 4, 0xEE);
    const uint8_t level0[] = {255, 0, 0, 0, 255, 100, 0, 0, 255, 0, 40, 0, 255, 0, 80, 0};
    std::memcpy(chain.data(), level0, sizeof level0);
    CreateMipMaps(chain.data(), 4, 1, 1, kTexFormatARGB32);
    // Neighbouring pixels are averaged, (0 + 100) / 2 = 50 and (40 + 80) / 2 = 60, while the
    // height stays at 1.
    const uint8_t level1[] = {255, 50, 0, 0, 255, 0, 60, 0};
    EXPECT_EQ(0, std::memcmp(level1, chain.data() + 16, 8));
    const uint8_t level2[] = {255, 25, 30, 0};
    EXPECT_EQ(0, std::memcmp(level2, chain.data() + 24, 4));
    EXPECT_EQ(0xEE, chain[28]) << "wrote past the chain";
}

TEST(ImageUtilities, ReplicateImageEdgesRepeatsTheLastColumnAndRow)
{
    Image image(4, 3, kTexFormatAlpha8);
    std::memset(image.GetImageData(), 0, 12);
    image.GetRowPtr(0)[0] = 1;
    image.GetRowPtr(0)[1] = 2;
    image.GetRowPtr(1)[0] = 3;
    image.GetRowPtr(1)[1] = 4;
    // Only the lower left 2 x 2 pixels are filled in. Each row is extended to the right, and the
    // finished row 1 is repeated as row 2.
    ReplicateImageEdges(image, 2, 2);
    EXPECT_EQ(0, std::memcmp("\x01\x02\x02\x02\x03\x04\x04\x04\x03\x04\x04\x04", image.GetImageData(), 12));

    Image full(2, 2, kTexFormatAlpha8);
    std::memcpy(full.GetImageData(), "\x05\x06\x07\x08", 4);
    ReplicateImageEdges(full, 2, 2);
    EXPECT_EQ(0, std::memcmp("\x05\x06\x07\x08", full.GetImageData(), 4));
}

TEST(ImageUtilities, DXTBlockRowsCopyAndClear)
{
    // 8 x 4 DXT1 (two blocks) into 16 x 8 (four blocks a row, two rows).
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(64, 0xAA);
    // A DXT1 block covers 4 x 4 pixels in 8 bytes, so 16 source bytes land at the start of a
    // 64-byte destination. The last argument clears the rest.
    CopyDXTBlockRows(kTexFormatDXT1, source.data(), 8, 4, destination.data(), 16, 8, true);
    EXPECT_EQ(0, std::memcmp(source.data(), destination.data(), 16));
    for (size_t i = 16; i < destination.size(); ++i)
        EXPECT_EQ(0, destination[i]) << i;

    std::vector<uint8_t> kept(64, 0xAA);
    CopyDXTBlockRows(kTexFormatDXT1, source.data(), 8, 4, kept.data(), 16, 8, false);
    EXPECT_EQ(0xAA, kept[16]);

    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t expanded[16] = {};
    // Eight 0xFF bytes of opaque alpha go in front of the unchanged colour block, and the result
    // is the size written.
    EXPECT_EQ(16, ExpandDXT1ToDXT5Blocks(block, 4, 4, expanded, 4));
    EXPECT_EQ(0, std::memcmp("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x02\x03\x04\x05\x06\x07\x08", expanded, 16));
}
} // namespace
