/*
 * Tests the rectangle packer on its own and then the atlas building on top of it. PackTextures
 * places the inputs, grows or halves to meet a maximum size, picks the atlas format, copies pixels
 * or blocks, and reports each place as fractions of the atlas. PackTexturesUnique adds the
 * handling of repeated and null inputs and the device's size limit, and also applies the atlas.
 * Inputs belong to the fixture, and a recording device stands in for the graphics device.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/RectanglePacker.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(RectanglePacker, PaddingAndAlignmentDecideWhereTheNextRectangleGoes)
{
    const struct
    {
        const char* what;
        int padding;
        bool align;
        float secondX, secondY;
    } cases[] = {
        {"AlignedPaddingTwoReservesEight", 2, true, 8.0f, 0.0f},
        {"UnalignedPaddingTwoReservesSix", 2, false, 6.0f, 0.0f},
        // The first split leaves a 4 x 8 column, which splits again: the
        // second rectangle goes above the first.
        {"NoPaddingStacksInTheColumn", 0, true, 0.0f, 4.0f},
    };
    for (const auto& c : cases)
    {
        RectanglePacker packer(32, 8);
        const RectanglePacker::Node* first = packer.Insert(4, 4, c.padding, c.align);
        const RectanglePacker::Node* second = packer.Insert(4, 4, c.padding, c.align);
        ASSERT_NE(nullptr, first) << c.what;
        ASSERT_NE(nullptr, second) << c.what;
        EXPECT_EQ(0.0f, first->rect.x) << c.what;
        EXPECT_EQ(c.secondX, second->rect.x) << c.what;
        EXPECT_EQ(c.secondY, second->rect.y) << c.what;
    }
    RectanglePacker packer(8, 8);
    EXPECT_EQ(nullptr, packer.Insert(9, 1, 0, false));
    // The rectangle would fit, so it is the negative padding that is refused.
    EXPECT_EQ(nullptr, packer.Insert(4, 4, -3, false));
    // An exact fit is allowed and uses up the whole area, so even 1 x 1 fails afterwards.
    EXPECT_NE(nullptr, packer.Insert(8, 8, 0, false));
    EXPECT_EQ(nullptr, packer.Insert(1, 1, 0, false));
}

// The constructor body runs after the member initialisers, so m_SavedCaps holds the values from
// before the limit is set to 4096. Members are destroyed in reverse order, so the textures go
// before the device they use.
class TextureAtlasTest : public testing::Test
{
protected:
    TextureAtlasTest() { GetGraphicsCaps().maxTextureSize = 4096; }
    ~TextureAtlasTest() override { GetGraphicsCaps() = m_SavedCaps; }

    // The returned pointer is borrowed: m_Textures owns the texture until the test ends. The fill
    // byte covers the complete image, mip levels included.
    Texture2D* Make(int width, int height, TextureFormat format, bool mipMaps = false, uint8_t fill = 0)
    {
        m_Textures.emplace_back(CreateObject<Texture2D>());
        Texture2D* texture = m_Textures.back().get();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps, 1));
        std::memset(texture->GetRawImageData(), fill, size_t(texture->GetCompleteImageSize()));
        return texture;
    }

    ScopedRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
    std::vector<ObjectPtr<Texture2D>> m_Textures;
    ObjectPtr<Texture2D> m_Atlas{CreateObject<Texture2D>()};
};

TEST_F(TextureAtlasTest, AtlasSizeFormatAndPlaces)
{
    struct InputSpec
    {
        int width, height;
        TextureFormat format;
    };
    const struct
    {
        const char* what;
        std::vector<InputSpec> inputs;
        int maximum;
        int atlasWidth, atlasHeight;
        TextureFormat atlasFormat;
        // Places are fractions of the atlas in the order of the inputs, not in the order of
        // packing. An empty list means that they are not compared.
        std::vector<Rectf> rects;
    } cases[] = {
        {"OneTexture", {{256, 256, kTexFormatARGB32}}, 1024, 256, 256, kTexFormatARGB32, {{0, 0, 1, 1}}},
        {"TwoSideBySide",
         {{256, 256, kTexFormatRGB24}, {256, 256, kTexFormatRGB24}},
         1024,
         512,
         256,
         kTexFormatARGB32,
         {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}}},
        {"LargestFirst",
         {{16, 16, kTexFormatAlpha8}, {32, 32, kTexFormatAlpha8}},
         1024,
         64,
         32,
         kTexFormatARGB32,
         {{0.5f, 0, 0.25f, 0.5f}, {0, 0, 0.5f, 1}}},
        {"AllDXT1", {{8, 8, kTexFormatDXT1}, {8, 8, kTexFormatDXT1}}, 1024, 16, 8, kTexFormatDXT1, {}},
        {"DXT1ThenDXT5", {{8, 8, kTexFormatDXT1}, {8, 8, kTexFormatDXT5}}, 1024, 16, 8, kTexFormatDXT5, {}},
        {"DXT5ThenDXT1", {{8, 8, kTexFormatDXT5}, {8, 8, kTexFormatDXT1}}, 1024, 16, 8, kTexFormatDXT5, {}},
        {"DXT3IsNeverCopied", {{8, 8, kTexFormatDXT3}}, 1024, 8, 8, kTexFormatARGB32, {}},
        {"DXT1WithRGB24", {{8, 8, kTexFormatDXT1}, {8, 8, kTexFormatRGB24}}, 1024, 16, 8, kTexFormatARGB32, {}},
        {"HalvedToTheMaximum", {{64, 64, kTexFormatDXT1}}, 32, 32, 32, kTexFormatARGB32, {{0, 0, 1, 1}}},
        {"MaximumBelowEightCountsAsEight", {{16, 16, kTexFormatARGB32}}, 2, 8, 8, kTexFormatARGB32, {{0, 0, 1, 1}}},
        // Growth stops at 64, the largest power of two within 100; the
        // inputs are halved to fit.
        {"MaximumNotAPowerOfTwo",
         {{64, 64, kTexFormatARGB32}, {64, 64, kTexFormatARGB32}, {64, 64, kTexFormatARGB32}},
         100,
         64,
         64,
         kTexFormatARGB32,
         {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}}},
    };
    for (const auto& c : cases)
    {
        std::vector<Texture2D*> inputs;
        for (const InputSpec& spec : c.inputs)
            inputs.push_back(Make(spec.width, spec.height, spec.format));
        std::vector<Rectf> rects(inputs.size());
        // The same atlas serves all cases, so each pack also has to replace the size and format
        // left by the one before.
        ASSERT_TRUE(PackTextures(*m_Atlas, c.maximum, inputs, rects, 0)) << c.what;
        EXPECT_EQ(c.atlasWidth, m_Atlas->GetDataWidth()) << c.what;
        EXPECT_EQ(c.atlasHeight, m_Atlas->GetDataHeight()) << c.what;
        EXPECT_EQ(c.atlasFormat, m_Atlas->GetTextureFormat()) << c.what;
        if (!c.rects.empty())
        {
            EXPECT_EQ(c.rects, rects) << c.what;
        }
    }
}

TEST_F(TextureAtlasTest, PixelsAreBlittedToTheirPlacesAndCompressedInputsDecoded)
{
    Texture2D* red = Make(4, 4, kTexFormatRGB24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            red->SetPixel(0, x, y, ColorRGBA{1, 0, 0, 1});
    // One DXT1 block of pure blue (both end points 0x001F).
    Texture2D* blue = Make(4, 4, kTexFormatDXT1);
    // End points are RGB565 stored low byte first, with blue in the lowest five bits. The four
    // zero bytes are the indices and select the first end point for every pixel.
    const uint8_t blueBlock[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    std::memcpy(blue->GetRawImageData(), blueBlock, 8);

    Texture2D* inputs[] = {red, blue};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*m_Atlas, 64, inputs, rects, 0));
    ASSERT_EQ(kTexFormatARGB32, m_Atlas->GetTextureFormat());
    ASSERT_EQ(8, m_Atlas->GetDataWidth());
    EXPECT_EQ((Rectf{0.5f, 0, 0.5f, 1}), rects[1]);
    EXPECT_EQ((ColorRGBA{1, 0, 0, 1}), m_Atlas->GetPixel(0, 3, 3));
    // The blue input covers columns 4 to 7, so column 5 lies inside it. Red must be exactly 0,
    // while blue is only asked to be near full.
    const ColorRGBA decoded = m_Atlas->GetPixel(0, 5, 2);
    EXPECT_EQ(0.0f, decoded.r);
    EXPECT_LT(0.9f, decoded.b);
}

TEST_F(TextureAtlasTest, CompressedInputsAreCopiedBlockByBlockWithTheirMips)
{
    // 8 x 8 DXT5 with mips: level 0 blocks 0x51.., level 1 one block 0x52.
    Texture2D* dxt5 = Make(8, 8, kTexFormatDXT5, true, 0x51);
    // Level 0 is four blocks of 16 bytes, so the single block of level 1 starts at byte 64.
    std::memset(dxt5->GetRawImageData() + 64, 0x52, 16);
    Texture2D* dxt1 = Make(8, 8, kTexFormatDXT1, true, 0x11);
    Texture2D* inputs[] = {dxt5, dxt1};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(*m_Atlas, 64, inputs, rects, 0));
    ASSERT_EQ(kTexFormatDXT5, m_Atlas->GetTextureFormat());
    ASSERT_EQ(16, m_Atlas->GetDataWidth());
    ASSERT_EQ(8, m_Atlas->GetDataHeight());
    ASSERT_TRUE(m_Atlas->HasMipMap());
    const uint8_t* atlas = m_Atlas->GetRawImageData();
    // Level 0: four blocks per row; the DXT5 input fills blocks 0, 1, 4, 5.
    for (int block : {0, 1, 4, 5})
        EXPECT_EQ(0x51, atlas[block * 16 + 3]) << block;
    // The DXT1 input gets an opaque alpha half in front of its colour half.
    for (int block : {2, 3, 6, 7})
    {
        EXPECT_EQ(std::vector<uint8_t>(8, 0xFF), std::vector<uint8_t>(atlas + block * 16, atlas + block * 16 + 8));
        // A DXT5 block is 8 bytes of alpha followed by 8 of colour, so the DXT1 data begins at
        // byte 8.
        EXPECT_EQ(0x11, atlas[block * 16 + 8]) << block;
    }
    // Level 1 (8 x 4): the DXT5 input's second level at block 0; the DXT1
    // input starts at x 4, a whole block, so its level is copied too.
    const uint8_t* level1 = atlas + ComputeImageSize(16, 8, kTexFormatDXT5);
    EXPECT_EQ(0x52, level1[5]);
    // Byte 16 opens the second block of level 1, whose alpha half is again filled with 0xFF for
    // the DXT1 input.
    EXPECT_EQ(0xFF, level1[16]);
}

TEST_F(TextureAtlasTest, InputsThatNeverFitFailWithoutTouchingTheResults)
{
    std::vector<Texture2D*> inputs;
    // An 8 x 8 atlas has room for four of these. The fifth cannot be placed, and inputs of 4 x 4
    // are not halved any further to make it fit.
    for (int i = 0; i < 5; ++i)
        inputs.push_back(Make(4, 4, kTexFormatARGB32));
    // The nines mark the caller's array, which must be unchanged after the failure.
    std::vector<Rectf> rects(5, Rectf{9, 9, 9, 9});
    EXPECT_FALSE(PackTextures(*m_Atlas, 8, inputs, rects, 0));
    EXPECT_EQ(std::vector<Rectf>(5, Rectf{9, 9, 9, 9}), rects);
    // The fixture never initialises the atlas, so an image count of 0 shows that the failed call
    // did not either.
    EXPECT_EQ(0, m_Atlas->GetImageCount());
    EXPECT_FALSE(PackTexturesUnique(*m_Atlas, 8, inputs, rects, 0));
}

TEST_F(TextureAtlasTest, RepeatedAndNullInputsArePackedOnceAndTheAtlasApplied)
{
    Texture2D* a = Make(32, 32, kTexFormatARGB32, true);
    Texture2D* b = Make(16, 16, kTexFormatARGB32);
    Texture2D* inputs[] = {a, nullptr, b, a, a};
    std::vector<Rectf> rects(5);
    m_Device->ClearCalls();
    ASSERT_TRUE(PackTexturesUnique(*m_Atlas, 1024, inputs, rects, 2));
    // A null input keeps its slot in the results and gets an empty rectangle, so the later places
    // still line up with their inputs.
    EXPECT_EQ((Rectf{0, 0, 0, 0}), rects[1]);
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_EQ(rects[0], rects[4]);
    EXPECT_NE(rects[0], rects[2]);
    // Applied: mips rebuilt and uploaded.
    EXPECT_TRUE(m_Atlas->HasMipMap());
    EXPECT_TRUE(m_Device->HasCall(FormatString("UploadTexture2D %d", m_Atlas->GetInstanceID())));

    // The device's texture size caps the maximum.
    GetGraphicsCaps().maxTextureSize = 16;
    Texture2D* single[] = {a};
    ASSERT_TRUE(PackTexturesUnique(*m_Atlas, 1024, single, rects, 0));
    EXPECT_EQ(16, m_Atlas->GetDataWidth());

    // Only nulls: nothing packed, still a success.
    Texture2D* none[] = {nullptr, nullptr};
    ASSERT_TRUE(PackTexturesUnique(*m_Atlas, 1024, none, rects, 0));
    // This slot held the place from the previous pack, so the zeros show that results are written
    // even when nothing is packed.
    EXPECT_EQ((Rectf{0, 0, 0, 0}), rects[0]);
}
} // namespace
