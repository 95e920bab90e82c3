/*
 * Exercises the CPU side of Texture2D against a device that only records its calls, so uploads and
 * deletions are checked as strings. The tests follow a texture from InitTexture through pixel
 * access, the padded and resampled copies, compression, storing and decoding from image files. A
 * recurring pattern plants a marker byte, makes a call that must be refused, and checks the log
 * message and that the old data is still there. Graphics capabilities are global state which some
 * tests change, so the fixture puts them back after each one.
 */
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureImageDecoding.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ImageFixtures/ImageFixtures.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using TexturePtr = ObjectPtr<Texture2D>;

// Members are initialised in order of declaration, so the capabilities are saved once the
// recording device exists. The destructor body runs before any member is destroyed, so they are
// restored while that device is still there.
class Texture2DTest : public testing::Test
{
protected:
    ~Texture2DTest() override { GetGraphicsCaps() = m_SavedCaps; }

    TexturePtr MakeTexture(int width, int height, TextureFormat format, bool mipMaps = false)
    {
        TexturePtr texture = CreateOwnedObject<Texture2D>();
        // EXPECT rather than ASSERT, since the fatal form returns without a value and cannot be
        // used in a function that returns the texture.
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps, 1));
        return texture;
    }

    // Compares the whole recorded string, arguments included, whereas CountCalls matches only its
    // start.
    bool Called(const std::string& call) const
    {
        const std::vector<std::string>& calls = m_Device->GetCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    int CountCalls(const std::string& prefix) const
    {
        const std::vector<std::string>& calls = m_Device->GetCalls();
        // rfind with position 0 can match only at the start of the string. The blank that ends
        // "UploadTexture2D " keeps longer call names out of the count.
        return int(std::count_if(calls.begin(), calls.end(),
                                 [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    ScopedRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
};

TEST_F(Texture2DTest, InitTextureRefusesBadSizesAndFormatsKeepingTheOldData)
{
    TexturePtr texture = MakeTexture(4, 2, kTexFormatRGB24);
    // The marker has to survive each refused call below, together with the width and the format.
    texture->GetRawImageData()[0] = 77;
    const struct
    {
        // The format is a plain int so that the table can hold values that are not valid formats;
        // it is cast at the call.
        int width, height, format;
        const char* message;
    } refused[] = {
        {10001, 1, kTexFormatARGB32, "Texture has out of range widht / height"},
        {1, 10001, kTexFormatARGB32, "Texture has out of range widht / height"},
        {-1, 4, kTexFormatARGB32, "Texture has out of range widht / height"},
        // The size is checked before the format.
        {10001, 1, 13, "Texture has out of range widht / height"},
        {4, 4, 13, "TextureFormat is invalid!"},
        {4, 4, 0, "TextureFormat is invalid!"},
    };
    for (const auto& c : refused)
    {
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, TextureFormat(c.format), false, 1));
        EXPECT_TRUE(log.Contains(c.message)) << c.width << "x" << c.height << " format " << c.format;
        EXPECT_EQ(4, texture->GetDataWidth());
        EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
        EXPECT_EQ(77, texture->GetRawImageData()[0]);
    }
    // 10000 is the largest side accepted, one below the refused 10001. Alpha8 takes one byte a
    // pixel, so the image is 10000 bytes.
    EXPECT_TRUE(texture->InitTexture(10000, 1, kTexFormatAlpha8, false, 1));
    EXPECT_EQ(10000, texture->GetCompleteImageSize());
}

TEST_F(Texture2DTest, NonPowerOfTwoTexturesOwnTwoDeviceTextures)
{
    // Each side is rounded up to the next power of two on its own: 100 to 128 and 60 to 64.
    TexturePtr texture = MakeTexture(100, 60, kTexFormatARGB32);
    const int id = texture->GetInstanceID();
    EXPECT_TRUE(texture->IsPadded());
    // The object's own ID names the resampled texture and the next ID the padded one, which is
    // what GetTextureID hands out.
    EXPECT_EQ(id + 1, texture->GetTextureID().m_ID);
    EXPECT_EQ(128, texture->GetGLWidth());
    EXPECT_EQ(64, texture->GetGLHeight());
    EXPECT_FLOAT_EQ(1.0f / 128, texture->GetTexelSizeX());
    EXPECT_FLOAT_EQ(1.0f / 64, texture->GetTexelSizeY());

    // Drops the calls recorded so far, so that the checks see only what Apply does.
    m_Device->ClearCalls();
    texture->Apply();
    EXPECT_TRUE(Called("UploadTexture2D " + std::to_string(id) + " 2 128 64 5 1 0 0"));
    EXPECT_TRUE(Called("UploadTexture2D " + std::to_string(id + 1) + " 2 128 64 5 1 0 0"));

    m_Device->ClearCalls();
    texture->Reload();
    EXPECT_TRUE(Called("DeleteTexture " + std::to_string(id)));
    EXPECT_TRUE(Called("DeleteTexture " + std::to_string(id + 1)));
    // Reload has to upload both copies again after deleting them.
    EXPECT_EQ(2, CountCalls("UploadTexture2D "));

    TexturePtr square = MakeTexture(64, 64, kTexFormatARGB32, true);
    EXPECT_FALSE(square->IsPadded());
    EXPECT_EQ(square->GetInstanceID(), square->GetTextureID().m_ID);
    // A power of two size needs no copy: the device image is the raw data itself, at the same
    // address.
    EXPECT_EQ(square->GetRawImageData(), square->GetDeviceImageData());
    m_Device->ClearCalls();
    square->Apply();
    EXPECT_EQ(1, CountCalls("UploadTexture2D "));
    // A full chain from 64 x 64 down to 1 x 1 has seven levels, hence the 7 where the textures
    // without mips show 1.
    EXPECT_TRUE(Called("UploadTexture2D " + std::to_string(square->GetInstanceID()) + " 2 64 64 5 7 0 0"));

    // Resampling needs decoded pixels, so that copy is RGBA32. Padding moves whole blocks, so that
    // copy can stay DXT1.
    TexturePtr dxt = MakeTexture(12, 12, kTexFormatDXT1);
    EXPECT_EQ(kTexFormatRGBA32, dxt->GetDeviceImageFormat());
    EXPECT_EQ(kTexFormatDXT1, dxt->GetPaddedImageFormat());
}

TEST_F(Texture2DTest, PaddedCopiesHoldTheResampledAndTheEdgeRepeatedPicture)
{
    // 3 x 1 Alpha8: 0, 90, 210 becomes 4 x 1 in both copies.
    TexturePtr texture = MakeTexture(3, 1, kTexFormatAlpha8);
    const uint8_t pixels[3] = {0, 90, 210};
    std::memcpy(texture->GetRawImageData(), pixels, 3);
    texture->Apply();
    const uint8_t* padded = texture->GetPaddedImageData();
    // The fourth column repeats the last source value, 210.
    EXPECT_EQ((std::vector<uint8_t>{0, 90, 210, 210}), std::vector<uint8_t>(padded, padded + 4));
    // Resampled: rising from the first value to the last across all four.
    const uint8_t* device = texture->GetDeviceImageData();
    // The exact values depend on the filter, so only the rising order is checked, and that the
    // last value lies above the middle source value of 90.
    EXPECT_LE(device[0], device[1]);
    EXPECT_LE(device[1], device[2]);
    EXPECT_LE(device[2], device[3]);
    EXPECT_GT(device[3], 90);

    // A padded DXT texture copies whole blocks and zeroes the rest.
    TexturePtr dxt = MakeTexture(4, 8, kTexFormatDXT1);
    std::memset(dxt->GetRawImageData(), 0xAB, 16);
    dxt->Apply();
    EXPECT_FALSE(dxt->IsPadded()) << "4 x 8 is a power of two each way";
    // 9 x 4 is three blocks; its 16 x 4 copy has four.
    TexturePtr odd = MakeTexture(9, 4, kTexFormatDXT1);
    // At 8 bytes a DXT1 block, the source has 24 bytes and the copy 32, so bytes 24 to 31 are the
    // added block.
    std::memset(odd->GetRawImageData(), 0xAB, 24);
    odd->Apply();
    const uint8_t* blocks = odd->GetPaddedImageData();
    EXPECT_EQ(std::vector<uint8_t>(24, 0xAB), std::vector<uint8_t>(blocks, blocks + 24));
    EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(blocks + 24, blocks + 32));
}

TEST_F(Texture2DTest, PixelsFollowTheWrapModeAndTheFormatsByteOrder)
{
    TexturePtr texture = MakeTexture(4, 4, kTexFormatARGB32);
    for (int x = 0; x < 4; ++x)
        texture->SetPixel(0, x, 0, {x / 3.0f, 0, 0, 1});
    const struct
    {
        int wrapMode, x;
        int expectedColumn;
    } cases[] = {{kTexWrapRepeat, -1, 3}, {kTexWrapRepeat, 4, 0}, {kTexWrapClamp, -1, 0}, {kTexWrapClamp, 4, 3}};
    // Column -1 is 3 when repeating and 0 when clamping; column 4 is 0 and 3.
    for (const auto& c : cases)
    {
        texture->SetWrapMode(c.wrapMode);
        EXPECT_FLOAT_EQ(c.expectedColumn / 3.0f, texture->GetPixel(0, c.x, 0).r) << c.wrapMode << " x " << c.x;
    }
    // ARGB32 bytes are A, R, G, B.
    texture->SetPixel(0, 1, 1, {1.0f, 0.5f, 0.0f, 0.25f});
    // Row 1 starts after 4 pixels of 4 bytes, and column 1 lies 4 bytes further, at offset 20.
    const uint8_t* pixel = texture->GetRawImageData() + 4 * 4 + 4;
    // Channels are rounded, not cut off: 0.25 * 255 = 63.75 is stored as 64 and 0.5 * 255 = 127.5
    // as 128.
    EXPECT_EQ((std::vector<uint8_t>{64, 255, 128, 0}), std::vector<uint8_t>(pixel, pixel + 4));

    TexturePtr alpha = MakeTexture(2, 1, kTexFormatAlpha8);
    alpha->GetRawImageData()[0] = 51;
    alpha->GetRawImageData()[1] = 255;
    // An Alpha8 pixel reads as white with the stored byte as alpha, here 51 / 255 = 0.2.
    const ColorRGBA white51 = {1, 1, 1, 0.2f};
    EXPECT_EQ(white51, alpha->GetPixel(0, 0, 0));
    std::vector<ColorRGBA> colors;
    ASSERT_TRUE(alpha->GetPixels(0, 0, 2, 1, 0, colors));
    EXPECT_EQ(white51, colors[0]);
    // A quarter of the way across two pixels weighs both equally, so alpha is (0.2 + 1) / 2 = 0.6
    // while the colour stays white.
    const ColorRGBA bilinear = alpha->GetPixelBilinear(0, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, bilinear.r);
    EXPECT_FLOAT_EQ((0.2f + 1.0f) / 2, bilinear.a);
    // Writing takes only the alpha of the colour, and 0.2 * 255 gives the byte 51 again.
    alpha->SetPixels(0, 0, 1, 1, &white51, 1, 0);
    EXPECT_EQ(51, alpha->GetRawImageData()[0]);

    // Failures read white.
    TexturePtr rgba = MakeTexture(2, 2, kTexFormatRGBA32);
    LogCapture log;
    EXPECT_EQ((ColorRGBA{1, 1, 1, 1}), rgba->GetPixel(0, 0, 0));
    EXPECT_TRUE(log.Contains("Unsupported image format"));
    // The texture holds one image, so image 1 is already out of range.
    EXPECT_EQ((ColorRGBA{1, 1, 1, 1}), texture->GetPixel(1, 0, 0));
    EXPECT_TRUE(log.Contains("GetPixel called on an undefined image (valid values are 0 - 0"));
}

TEST_F(Texture2DTest, PixelRectanglesAreCheckedBeforeAnyPixelIsTouched)
{
    // The levels are 4 x 4, 2 x 2 and 1 x 1, which makes 2 the last valid mip level.
    TexturePtr texture = MakeTexture(4, 4, kTexFormatRGB24, true);
    std::vector<ColorRGBA> colors(16, ColorRGBA{0, 0, 0, 1});
    const struct
    {
        const char* what;
        int x, y, width, height, count, mipLevel;
        const char* message;
    } refused[] = {
        {"NegativeWidth", 0, 0, -1, 1, 16, 0, "Width and height must be positive"},
        {"ShortArray", 0, 0, 4, 4, 15, 0, "Array size must be at least width*height"},
        {"MipLevelPastTheChain", 0, 0, 1, 1, 16, 3, "Invalid mip level"},
        {"PastTheRight", 2, 0, 3, 1, 16, 0, "Texture rectangle is out of bounds"},
        {"BelowTheBottom", 0, -1, 1, 1, 16, 0, "Texture rectangle is out of bounds"},
        {"PastTheSmallerLevel", 0, 0, 3, 1, 16, 1, "Texture rectangle is out of bounds"},
    };
    for (const auto& c : refused)
    {
        LogCapture log;
        EXPECT_FALSE(texture->SetPixels(c.x, c.y, c.width, c.height, colors.data(), c.count, c.mipLevel)) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.GetText();
    }
    LogCapture log;
    std::vector<ColorRGBA> out;
    EXPECT_FALSE(texture->GetPixels(3, 0, 2, 1, 0, out));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (3 + 2 > 4)"));
    log.Clear();
    // An empty rectangle is no error. It needs no colours, so a count of 0 is enough, and nothing
    // is logged.
    EXPECT_TRUE(texture->SetPixels(0, 0, 0, 4, colors.data(), 0, 0));
    EXPECT_EQ("", log.GetText());

    TexturePtr dxt = MakeTexture(4, 4, kTexFormatDXT5);
    // The rectangle itself is valid; block-compressed data has no single pixels to read, so the
    // format is the reason for the refusal.
    EXPECT_FALSE(dxt->GetPixels(0, 0, 1, 1, 0, out));
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be either ARGB32, RGB24 or Alpha8"));
}

TEST_F(Texture2DTest, CompressPicksTheBlockFormatByAlpha)
{
    // Compress depends on this capability. The fixture restores it, so the change does not reach
    // other tests.
    GetGraphicsCaps().hasS3TC = true;
    const struct
    {
        TextureFormat from, to;
    } cases[] = {
        {kTexFormatRGB24, kTexFormatDXT1}, {kTexFormatARGB32, kTexFormatDXT5}, {kTexFormatRGB565, kTexFormatDXT1}};
    for (const auto& c : cases)
    {
        TexturePtr texture = MakeTexture(8, 4, c.from, true);
        texture->Compress(false);
        EXPECT_EQ(c.to, texture->GetTextureFormat()) << c.from;
        EXPECT_EQ(8, texture->GetDataWidth());
        EXPECT_TRUE(texture->HasMipMap());
        EXPECT_EQ(1, texture->GetImageCount());
    }
    // Without S3TC support the call leaves the texture in its old format.
    GetGraphicsCaps().hasS3TC = false;
    TexturePtr kept = MakeTexture(8, 4, kTexFormatRGB24);
    kept->Compress(false);
    EXPECT_EQ(kTexFormatRGB24, kept->GetTextureFormat());
}

TEST_F(Texture2DTest, ExtractingADXTLevelWritesOnlyItsPixels)
{
    // A 6 x 6 level decodes to 8 x 8 pixels; only 6 x 6 reach the buffer.
    TexturePtr texture = MakeTexture(6, 6, kTexFormatDXT1);
    // 6 x 6 covers 2 x 2 blocks of 4 x 4 pixels, so the decoder has to drop two columns and two
    // rows.
    std::vector<uint8_t> red(6 * 6 * 4);
    // Sets red and alpha of each RGBA pixel. Full red has an exact value in DXT1 end points, so
    // the round trip can be compared byte for byte.
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    CompressImageDXT(6, 6, red.data(), texture->GetRawImageData(), false, false);
    // The last four bytes are a guard: a full 8 x 8 write would run over them, and they must still
    // be 0xEE afterwards.
    std::vector<uint8_t> out(6 * 6 * 4 + 4, 0xEE);
    ASSERT_TRUE(texture->ExtractImageRGBA32(0, out.data()));
    EXPECT_EQ(std::vector<uint8_t>(red.begin(), red.end()), std::vector<uint8_t>(out.begin(), out.end() - 4));
    EXPECT_EQ(std::vector<uint8_t>(4, 0xEE), std::vector<uint8_t>(out.end() - 4, out.end()));
}

TEST_F(Texture2DTest, AWrittenTextureReadsBackByteEqual)
{
    TexturePtr texture = MakeTexture(5, 3, kTexFormatRGB565, true);
    // Multiples of 7 give neighbouring bytes different values, so shifted or swapped data would
    // show.
    for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
        texture->GetRawImageData()[i] = uint8_t(i * 7);
    texture->SetWrapMode(kTexWrapClamp);
    const std::vector<uint8_t> bytes = WriteObject(*texture);

    TexturePtr read = CreateOwnedObject<Texture2D>();
    // The result has to equal the number of bytes written, so reading and writing agree on the
    // length of the layout.
    EXPECT_EQ(int(bytes.size()), ReadObject(*read, bytes));
    EXPECT_EQ(5, read->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB565, read->GetTextureFormat());
    EXPECT_TRUE(read->HasMipMap());
    EXPECT_TRUE(read->IsPadded());
    EXPECT_EQ(kTexWrapClamp, read->GetWrapMode());
    // Writing the copy again compares the whole stored form at once, including fields without a
    // check of their own above.
    EXPECT_EQ(bytes, WriteObject(*read));
}

TEST_F(Texture2DTest, StoredFieldsThatDoNotFitTogetherAreRefused)
{
    // Name, width, height, complete size, format, mip flag, image count,
    // dimension, settings, then the image bytes.
    auto stored = [](int width, int height, int completeSize, int format, int imageCount, int byteCount)
    {
        StoredBytes bytes;
        bytes.String("t").Int(width).Int(height).Int(completeSize).Int(format).Bool(false).Align();
        bytes.Int(imageCount).Int(2).Int(1).Int(1).Float(0).Int(0).Int(byteCount);
        for (int i = 0; i < byteCount; ++i)
            bytes.Byte(uint8_t(i));
        return bytes.Align().Get();
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"ImageSizeTooSmallForTheSize", stored(4, 4, 16, kTexFormatARGB32, 1, 16), "image size does not match"},
        {"BytesShortOfTheImages", stored(2, 2, 16, kTexFormatARGB32, 2, 16), "stored pixels do not match"},
        {"Oversized", stored(20000, 1, 80000, kTexFormatARGB32, 1, 0), "size is out of range"},
        {"BadFormat", stored(2, 2, 16, 14, 1, 16), "format is invalid"},
        {"NoImages", stored(2, 2, 16, kTexFormatARGB32, 0, 0), "image count is out of range"},
    };
    for (const auto& c : cases)
    {
        // The target already holds a picture, and a refused read must leave its size, format and
        // bytes alone.
        TexturePtr texture = MakeTexture(2, 1, kTexFormatAlpha8);
        texture->GetRawImageData()[0] = 99;
        LogCapture log;
        ReadObject(*texture, c.bytes);
        EXPECT_TRUE(log.Contains(c.reason)) << c.what << ": " << log.GetText();
        EXPECT_EQ(2, texture->GetDataWidth()) << c.what;
        EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat()) << c.what;
        EXPECT_EQ(99, texture->GetRawImageData()[0]) << c.what;
    }
    // The counterpart where all fields agree: 2 * 2 * 4 = 16 bytes for one image. Byte i holds the
    // value i, so byte 3 reads 3.
    TexturePtr texture = CreateOwnedObject<Texture2D>();
    LogCapture log;
    ReadObject(*texture, stored(2, 2, 16, kTexFormatARGB32, 1, 16));
    EXPECT_EQ("", log.GetText());
    EXPECT_EQ(2, texture->GetDataWidth());
    EXPECT_EQ(3, texture->GetRawImageData()[3]);
}

TEST_F(Texture2DTest, DecodingFillsTheTextureOrShowsTheFallbackPicture)
{
    TexturePtr texture = MakeTexture(2, 2, kTexFormatARGB32);
    // Starts like a PNG but ends before any image data, so decoding fails.
    const uint8_t sevenBytes[7] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    // False does not mean untouched: the 2 x 2 ARGB32 texture is replaced by an 8 x 8 RGB24
    // picture.
    EXPECT_FALSE(DecodeImageIntoTexture(*texture, sevenBytes, sizeof sevenBytes, 0));
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    // Bottom row WWWRRWWW: column 3 red, column 0 white.
    EXPECT_EQ((ColorRGBA{1, 0, 0, 1}), texture->GetPixel(0, 3, 0));
    EXPECT_EQ((ColorRGBA{1, 1, 1, 1}), texture->GetPixel(0, 0, 0));
    EXPECT_EQ((ColorRGBA{1, 0, 0, 1}), texture->GetPixel(0, 2, 7));

    PNGFixture wide;
    // Wider than the 10000 that InitTexture accepts, so this file has to end in the fallback
    // picture too.
    wide.width = 12000;
    wide.colorType = 0;
    wide.samples.assign(12000, 9);
    const std::vector<uint8_t> wideFile = MakePNG(wide);
    EXPECT_FALSE(DecodeImageIntoTexture(*texture, wideFile.data(), wideFile.size(), 0));
    EXPECT_EQ(8, texture->GetDataWidth());

    PNGFixture rgb;
    rgb.width = 4;
    rgb.height = 2;
    rgb.colorType = 2;
    rgb.samples.assign(4 * 2 * 3, 0x40);
    const std::vector<uint8_t> file = MakePNG(rgb);
    EXPECT_TRUE(DecodeImageIntoTexture(*texture, file.data(), file.size(), 0));
    // The file has no alpha, but an uncompressed decode gives ARGB32 all the same.
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    EXPECT_EQ(4, texture->GetDataWidth());

    // Same size and format: the texture keeps its mip flag and settings.
    TexturePtr mipped = MakeTexture(4, 2, kTexFormatARGB32, true);
    mipped->SetWrapMode(kTexWrapClamp);
    m_Device->ClearCalls();
    // The file is 4 x 2 and decodes to ARGB32, which is what this texture already is.
    EXPECT_TRUE(DecodeImageIntoTexture(*mipped, file.data(), file.size(), 0));
    EXPECT_TRUE(mipped->HasMipMap());
    EXPECT_EQ(kTexWrapClamp, mipped->GetWrapMode());
    EXPECT_EQ(0, CountCalls("DeleteTexture")) << "the texture was made anew";
    EXPECT_EQ((ColorRGBA{0x40 / 255.0f, 0x40 / 255.0f, 0x40 / 255.0f, 1}), mipped->GetPixel(0, 0, 0));
}

TEST_F(Texture2DTest, DecodingForCompressionPicksDXT1ForJPEGAndDXT5ForPNG)
{
    GetGraphicsCaps().hasS3TC = true;
    JPEGFixture grey;
    grey.width = 8;
    grey.height = 8;
    grey.components = 1;
    grey.samples.assign(64, 200);
    const std::vector<uint8_t> jpeg = MakeJPEG(grey);
    // Made with mips on purpose: level 3 is read below, and it exists only if the 8 x 8 result
    // keeps the mip flag (8, 4, 2, 1).
    TexturePtr texture = MakeTexture(2, 2, kTexFormatARGB32, true);
    EXPECT_TRUE(DecodeImageIntoTexture(*texture, jpeg.data(), jpeg.size(), 1));
    EXPECT_EQ(kTexFormatDXT1, texture->GetTextureFormat());
    std::vector<uint8_t> pixels(8 * 8 * 4);
    ASSERT_TRUE(texture->ExtractImageRGBA32(0, pixels.data()));
    // JPEG and DXT1 both lose precision, so the grey of 200 is allowed to drift by 4.
    EXPECT_NEAR(200, pixels[0], 4);
    ASSERT_TRUE(texture->ExtractImageRGBA32(3, pixels.data()));
    EXPECT_NEAR(200, pixels[0], 4) << "smaller levels are compressed too";

    PNGFixture rgba;
    rgba.width = 4;
    rgba.height = 4;
    rgba.colorType = 6;
    rgba.samples.assign(4 * 4 * 4, 0x80);
    const std::vector<uint8_t> png = MakePNG(rgba);
    EXPECT_TRUE(DecodeImageIntoTexture(*texture, png.data(), png.size(), 2));
    EXPECT_EQ(kTexFormatDXT5, texture->GetTextureFormat());

    // The same request without S3TC support still succeeds, but the result stays uncompressed.
    GetGraphicsCaps().hasS3TC = false;
    EXPECT_TRUE(DecodeImageIntoTexture(*texture, png.data(), png.size(), 1));
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
}

TEST_F(Texture2DTest, EncodeToPNGTakesOnlyColourFormats)
{
    TexturePtr texture = MakeTexture(2, 2, kTexFormatRGB24);
    std::vector<uint8_t> png;
    EXPECT_TRUE(texture->EncodeToPNG(png));
    EXPECT_FALSE(png.empty());
    // Alpha8 can be read pixel by pixel, but it is refused here with a logged error and a false
    // result.
    TexturePtr alpha = MakeTexture(2, 2, kTexFormatAlpha8);
    LogCapture log;
    std::vector<uint8_t> none;
    EXPECT_FALSE(alpha->EncodeToPNG(none));
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
}
} // namespace
