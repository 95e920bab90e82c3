/*
 * Checks how texture data gets to the driver and back: first the plan that picks a size, then real
 * uploads read back level by level, and last the copy of the frame into an image. The plan test is
 * pure arithmetic and needs no device. The others upload through m_Device and compare the bytes
 * the driver returns with expected ones. Several switch capability flags off to force the
 * conversion paths, and the fixture restores those flags after each test.
 */
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/GfxDevice/opengl/TextureUploadGL.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(TextureUploadPlan, DropsLevelsOrScalesToFitTheDevice)
{
    const struct
    {
        const char* what;
        int width, height;
        TextureFormat format;
        // The skip is limited by the last level and by what an int can be shifted by: 3 levels
        // with skip 9 gives 2, so 64 >> 2 = 16, while 40 levels with skip 35 gives 30, where the
        // size has long reached its minimum of 1.
        int mipCount, skip, maxSize;
        // May be negative. The budget is then 1 KB: 64 x 64 at 4 bytes a pixel takes 16 KB, 32 x
        // 32 takes 4 KB, and 16 x 16 exactly 1 KB.
        double freeKB;
        // Levels skipped, size of the first level kept, and size to scale it to. The two sizes
        // differ only in the cases with a single level, where nothing can be dropped.
        TextureUploadPlan expected;
    } cases[] = {
        // 32 MB of video memory with 20 MB taken: 40 % of 12 MB is 4.8 MB,
        // and 1024 x 1024 with mips needs 5.3 MB.
        {"LevelsDroppedToFitMemory", 1024, 1024, kTexFormatARGB32, 11, 0, 4096, 12 * 1024, {1, 512, 512, 512, 512}},
        {"FitsAsItIs", 256, 128, kTexFormatARGB32, 9, 0, 4096, 12 * 1024, {0, 256, 128, 256, 128}},
        {"AskedLevelsDropped", 256, 128, kTexFormatRGB24, 9, 2, 4096, 12 * 1024, {2, 64, 32, 64, 32}},
        // Block levels stop at one whole block: skip 5 of 64 x 64 would be 2 x 2.
        {"BlockLevelsKeepAWholeBlock", 64, 64, kTexFormatDXT5, 7, 5, 4096, 12 * 1024, {4, 4, 4, 4, 4}},
        {"SkipNeverPassesTheLastLevel", 64, 64, kTexFormatRGBA32, 3, 9, 4096, 12 * 1024, {2, 16, 16, 16, 16}},
        // Level counts beyond what an int holds, as hostile data may give them.
        {"HugeSkipOnBlocks", 64, 64, kTexFormatDXT5, 7, 40, 4096, 12 * 1024, {4, 4, 4, 4, 4}},
        {"HugeLevelCount", 64, 64, kTexFormatRGBA32, 40, 35, 4096, 12 * 1024, {30, 1, 1, 1, 1}},
        // Without levels to drop the picture is scaled down instead.
        {"TooLargeWithoutMipsIsScaled", 2048, 512, kTexFormatRGBA32, 1, 0, 1024, 12 * 1024, {0, 2048, 512, 1024, 256}},
        // Never below 4 pixels a side, however small the device's limit.
        {"StopsAtFourPixels", 64, 64, kTexFormatRGBA32, 1, 0, 1, 12 * 1024, {0, 64, 64, 4, 4}},
        // The budget is at least 1 KB, however little memory is left: 16 x 16 fits it.
        {"BudgetOfAtLeastOneKB", 64, 64, kTexFormatRGBA32, 1, 0, 4096, -1000, {0, 64, 64, 16, 16}},
    };
    for (const auto& c : cases)
    {
        const TextureUploadPlan plan = PlanTextureUpload2D(
            c.width, c.height, c.format, IsCompressedTextureFormat(c.format), c.mipCount, c.skip, c.maxSize, c.freeKB);
        EXPECT_EQ(c.expected.skipLevels, plan.skipLevels) << c.what;
        EXPECT_EQ(c.expected.levelWidth, plan.levelWidth) << c.what;
        EXPECT_EQ(c.expected.levelHeight, plan.levelHeight) << c.what;
        EXPECT_EQ(c.expected.targetWidth, plan.targetWidth) << c.what;
        EXPECT_EQ(c.expected.targetHeight, plan.targetHeight) << c.what;
    }
}

// Adds readback helpers and texture ids to the device fixture, and lets tests overwrite the global
// capabilities freely.
class TextureUploadGLTest : public GfxDeviceGLTest
{
protected:
    void TearDown() override
    {
        // Restored before the base class tears down, so that it and later tests work with the real
        // capabilities.
        GetGraphicsCaps() = m_SavedCaps;
        GfxDeviceGLTest::TearDown();
    }

    std::vector<uint8_t> ReadLevel(TextureID texture, int level, int width, int height, GLenum target = GL_TEXTURE_2D)
    {
        return ReadTextureLevel(texture, target, level, width, height);
    }

    int LevelWidth(TextureID texture, int level)
    {
        auto getTexLevelParameteriv =
            GetGLEntryPoint<void (*)(GLenum, GLint, GLenum, GLint*)>("glGetTexLevelParameteriv");
        // The size query reads the bound texture. Binding through the device and not directly
        // keeps its state cache in step with the driver.
        m_Device->SetTexture(0, texture, kTexDim2D, false);
        GLint value = 0;
        getTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &value);
        return value;
    }

    // Ids are simply counted up and not asked from the driver; OpenGL creates such a texture when
    // it is first bound. Every test has its own fixture object, so counting starts at 9000 again.
    TextureID NewTexture() { return TextureID{m_NextTexture++}; }

    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
    int32_t m_NextTexture = 9000;
};

TEST_F(TextureUploadGLTest, EveryFormatReachesTheDeviceWithItsByteOrder)
{
    // One pixel of about R 0x80, G 0x40, B 0x20, A 0xC0 in each layout, as
    // 8-bit RGBA after upload (the driver widens by repeating the top bits).
    const struct
    {
        TextureFormat format;
        // Bytes as they lie in memory; 16-bit formats have the low byte first. RGB565 {0x04, 0x82}
        // is 0x8204: red 16, green 16, blue 4. Repeating the top bits gives 16 * 8 + 4 = 0x84, 16
        // * 4 + 1 = 0x41 and 4 * 8 + 1 = 0x21.
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {kTexFormatAlpha8, {0xC0}, {0, 0, 0, 0xC0}},
        {kTexFormatARGB4444, {0x42, 0xC8}, {0x88, 0x44, 0x22, 0xCC}},
        {kTexFormatRGB24, {0x80, 0x40, 0x20}, {0x80, 0x40, 0x20, 0xFF}},
        {kTexFormatRGBA32, {0x80, 0x40, 0x20, 0xC0}, {0x80, 0x40, 0x20, 0xC0}},
        {kTexFormatARGB32, {0xC0, 0x80, 0x40, 0x20}, {0x80, 0x40, 0x20, 0xC0}},
        {kTexFormatRGB565, {0x04, 0x82}, {0x84, 0x41, 0x21, 0xFF}},
        {kTexFormatBGR24, {0x20, 0x40, 0x80}, {0x80, 0x40, 0x20, 0xFF}},
    };
    for (bool packed : {true, false})
    {
        // Switching this off sends the packed formats through the conversion. The widest gap is
        // the 4-bit alpha 0xC, which becomes 0xC0 with zero bits and 0xCC with repeated ones: 12
        // apart, hence the tolerance.
        GetGraphicsCaps().hasPackedPixelFormats = packed;
        for (const auto& c : cases)
        {
            const TextureID texture = NewTexture();
            m_Device->UploadTexture2D(texture, kTexDim2D, c.bytes.data(), 1, 1, c.format, 1, false, 0);
            std::vector<uint8_t> pixel = ReadLevel(texture, 0, 1, 1);
            // Converting to 8 bits a channel without packed formats widens
            // with zero bits, the driver by repeating them: compare the top bits.
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(c.rgba[size_t(channel)], pixel[size_t(channel)], packed ? 0 : 12)
                    << "format " << c.format << " channel " << channel << (packed ? "" : " converted");
            m_Device->DeleteTexture(texture);
        }
    }
}

TEST_F(TextureUploadGLTest, MipLevelsAndReplacementOfExistingStorage)
{
    // 4 x 4 RGBA32 with its 2 x 2 and 1 x 1 levels, each one solid colour.
    std::vector<uint8_t> chain(size_t(ComputeImageSizeWithMips(4, 4, kTexFormatRGBA32)));
    // The levels follow each other without gaps: 4 * 4 * 4 = 64 bytes, then 2 * 2 * 4 = 16 from
    // offset 64, then 4 from offset 80.
    std::memset(chain.data(), 10, 64);
    std::memset(chain.data() + 64, 20, 16);
    std::memset(chain.data() + 80, 30, 4);
    const TextureID texture = NewTexture();
    m_Device->UploadTexture2D(texture, kTexDim2D, chain.data(), 4, 4, kTexFormatRGBA32, 3, false, 0);
    EXPECT_EQ(std::vector<uint8_t>(16 * 4, 10), ReadLevel(texture, 0, 4, 4));
    EXPECT_EQ(std::vector<uint8_t>(4 * 4, 20), ReadLevel(texture, 1, 2, 2));
    EXPECT_EQ(std::vector<uint8_t>(4, 30), ReadLevel(texture, 2, 1, 1));

    // Skipping a level makes the 2 x 2 level the first.
    std::memset(chain.data() + 64, 40, 16);
    m_Device->UploadTexture2D(texture, kTexDim2D, chain.data(), 4, 4, kTexFormatRGBA32, 3, true, 1);
    // The first upload left a 4 x 4 level 0. A width of 2 shows that it was replaced and not just
    // partly overwritten.
    EXPECT_EQ(2, LevelWidth(texture, 0));
    EXPECT_EQ(std::vector<uint8_t>(4 * 4, 40), ReadLevel(texture, 0, 2, 2));

    // A part of a level.
    const uint8_t white[4] = {255, 255, 255, 255};
    m_Device->UploadTextureSubData2D(texture, white, 0, 1, 0, 1, 1, kTexFormatRGBA32);
    const std::vector<uint8_t> updated = ReadLevel(texture, 0, 2, 2);
    EXPECT_EQ(40, updated[0]);
    // Byte 4 is the pixel at column 1 of row 0. Byte 8 is column 0 of row 1, which would change
    // instead if the two offsets were swapped.
    EXPECT_EQ(255, updated[4]);
    EXPECT_EQ(40, updated[8]);
    m_Device->DeleteTexture(texture);
}

TEST_F(TextureUploadGLTest, DXTIsUploadedCompressedOrDecodedWithoutS3TC)
{
    // A 4 x 4 DXT1 block, red / blue halves, and what the engine decodes it to.
    std::vector<uint8_t> pixels(16 * 4);
    for (int i = 0; i < 16; ++i)
    {
        // The two left columns are red and the two right ones blue. Green is not written, since
        // the vector starts out as zeros.
        const bool red = (i % 4) < 2;
        pixels[size_t(i) * 4 + 0] = red ? 255 : 0;
        pixels[size_t(i) * 4 + 2] = red ? 0 : 255;
        pixels[size_t(i) * 4 + 3] = 255;
    }
    uint8_t block[8];
    CompressImageDXT(4, 4, pixels.data(), block, false, false);
    std::vector<uint8_t> decoded(16 * 4);
    // The expected pixels come from decoding the block, not from the source, because DXT
    // compression may lose precision.
    DecompressDXTImage(kTexFormatDXT1, 4, 4, block, 4, decoded.data());

    for (bool s3tc : {true, false})
    {
        // The compressed round must come first: the real flag is read here, and the line below
        // overwrites it for the rest of the test.
        if (s3tc && !GetGraphicsCaps().hasS3TC)
            continue;
        GetGraphicsCaps().hasS3TC = s3tc;
        const TextureID texture = NewTexture();
        m_Device->UploadTexture2D(texture, kTexDim2D, block, 4, 4, kTexFormatDXT1, 1, false, 0);
        EXPECT_EQ(decoded, ReadLevel(texture, 0, 4, 4)) << (s3tc ? "compressed" : "decoded");
        m_Device->DeleteTexture(texture);
    }
}

TEST_F(TextureUploadGLTest, UnsupportedUploadsAreLoggedAndSkipped)
{
    // Four floats are 16 bytes, enough for one pixel in the float format. The second upload reads
    // the same memory as a 4-byte pixel.
    const float pixel[4] = {1, 1, 1, 1};
    LogCapture log;
    m_Device->UploadTexture2D(NewTexture(), kTexDim2D, reinterpret_cast<const uint8_t*>(pixel), 1, 1,
                              kTexFormatRGBAFloat, 1, false, 0);
    EXPECT_TRUE(log.Contains("cannot be uploaded"));
    log.Clear();
    // The format is fine this time; a cube dimension given to the 2D upload is what must be
    // refused.
    m_Device->UploadTexture2D(NewTexture(), kTexDimCube, reinterpret_cast<const uint8_t*>(pixel), 1, 1,
                              kTexFormatRGBA32, 1, false, 0);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension!"));
}

TEST_F(TextureUploadGLTest, CubeFacesGetTheirOwnData)
{
    std::vector<uint8_t> faces(6 * 4);
    for (int face = 0; face < 6; ++face)
        std::memset(faces.data() + face * 4, 40 * (face + 1), 4);
    const TextureID texture = NewTexture();
    // The faces lie one after another, 4 bytes each. Their values run from 40 to 240, all
    // different and within a byte, so a swapped face would show.
    m_Device->UploadTextureCube(texture, faces.data(), 4, 1, kTexFormatRGBA32, 1);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(std::vector<uint8_t>(4, uint8_t(40 * (face + 1))),
                  ReadLevel(texture, 0, 1, 1, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face))
            << "face " << face;
    m_Device->DeleteTexture(texture);
}

TEST_F(TextureUploadGLTest, ReadbackCopiesTheFrameIntoTheImage)
{
    m_Device->Clear(true, true, {1, 0, 0, 1}, 1.0f);
    Image image(4, 3, kTexFormatARGB32);
    // Zeros everywhere, alpha included, so any byte the readback writes stands out.
    image.ClearImage({0, 0, 0, 0});
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 2, 1, 1, 2));
    // Bytes A, R, G, B; only the 2 x 1 rectangle at column 1 of row 2 changes.
    const uint8_t red[4] = {255, 255, 0, 0};
    const uint8_t none[4] = {0, 0, 0, 0};
    // Pixels 1 and 2 of row 2 must be red. Pixels 0 and 3 and the row next to it guard against a
    // copy that is too wide or lands in the wrong place.
    EXPECT_EQ(0, std::memcmp(red, image.GetRowPtr(2) + 4, 4));
    EXPECT_EQ(0, std::memcmp(red, image.GetRowPtr(2) + 8, 4));
    EXPECT_EQ(0, std::memcmp(none, image.GetRowPtr(2), 4));
    EXPECT_EQ(0, std::memcmp(none, image.GetRowPtr(2) + 12, 4));
    EXPECT_EQ(0, std::memcmp(none, image.GetRowPtr(1) + 4, 4));

    Image rgb(1, 1, kTexFormatRGB24);
    ASSERT_TRUE(m_Device->ReadbackImage(rgb, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(0, std::memcmp("\xFF\x00\x00", rgb.GetImageData(), 3));

    Image rgba(2, 2, kTexFormatRGBA32);
    rgba.ClearImage({1, 2, 3, 4});
    // This format is refused for readback, and the image must keep the contents it had.
    EXPECT_FALSE(m_Device->ReadbackImage(rgba, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(0, std::memcmp("\x01\x02\x03\x04", rgba.GetImageData(), 4));

    LogCapture log;
    // Too large both ways: column 1 plus width 4 is 5 in an image 4 wide, and row 2 plus height 2
    // is 4 in one 3 high.
    EXPECT_FALSE(m_Device->ReadbackImage(image, 0, 0, 4, 2, 1, 2));
    EXPECT_TRUE(log.Contains("does not fit"));
}
} // namespace
