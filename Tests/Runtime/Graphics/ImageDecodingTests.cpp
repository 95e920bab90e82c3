/*
 * Decodes small generated PNG and JPEG pictures and compares the resulting bytes, then encodes
 * images to PNG and reads them back. A decoder learns size and format from the file, asks a target
 * for an image and writes into that, so the target here both keeps the pixels and counts the
 * requests. Image rows run bottom first while the files store the top row first, which is why the
 * expected top row has the highest index. PNG results are compared exactly apart from gamma
 * correction, JPEG results within a small tolerance. Broken input is checked for how far the
 * decoder got as well as for failure.
 */
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/PNGEncoding.h"
#include "Tests/Support/ImageFixtures/ImageFixtures.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Colour type codes as the PNG header stores them. The fixtures write them and PNGColorType reads
// them back.
constexpr int kGrey = 0;
constexpr int kRGB = 2;
constexpr int kPalette = 3;
constexpr int kRGBA = 6;

// Keeps what the decoder asked for in an image of its own.
struct DecodedImage : DecodedImageTarget
{
    Image image;
    // Tells a file refused before a destination was requested (0) from one that failed while its
    // pixels were being read (1).
    int prepareCalls = 0;

    ImageReference PrepareImage(int width, int height, TextureFormat format) override
    {
        ++prepareCalls;
        // The image must be a member: the decoder fills it through the returned reference, and the
        // tests read it after the decoder has returned.
        image = Image(width, height, format);
        return image;
    }
    // The pixel bytes of view row y (0 is the bottom of the picture).
    std::vector<uint8_t> Row(int y) const
    {
        const uint8_t* row = image.GetRowPtr(y);
        return std::vector<uint8_t>(row, row + image.GetRowBytes());
    }
};

// With forDXT the pixels come out as RGBA32, otherwise as ARGB32.
bool DecodePNG(const std::vector<uint8_t>& file, DecodedImage& out, bool forDXT = false)
{
    return LoadPNGIntoImage(file.data(), file.size(), forDXT, out);
}

// With forDXT the pixels come out as RGBA32, otherwise as RGB24 with no alpha byte.
bool DecodeJPEG(const std::vector<uint8_t>& file, DecodedImage& out, bool forDXT = false)
{
    return LoadJPEGIntoImage(file.data(), file.size(), forDXT, out);
}

// A 4 x 2 RGB picture: top row red shades, bottom row blue shades.
PNGFixture SmallRGB()
{
    PNGFixture fixture;
    fixture.width = 4;
    fixture.height = 2;
    fixture.colorType = kRGB;
    // Samples go in file order, so the row added first is the top one and is decoded into view row
    // 1.
    for (int x = 0; x < 4; ++x)
        fixture.samples.insert(fixture.samples.end(), {uint8_t(200 + x), 0, 0});
    for (int x = 0; x < 4; ++x)
        fixture.samples.insert(fixture.samples.end(), {0, 0, uint8_t(100 + x)});
    return fixture;
}

TEST(PNGDecoding, RowsLandBottomFirstInEitherByteOrder)
{
    const std::vector<uint8_t> file = MakePNG(SmallRGB());
    DecodedImage argb;
    ASSERT_TRUE(DecodePNG(file, argb));
    EXPECT_EQ(kTexFormatARGB32, argb.image.GetFormat());
    // The file has no alpha, so the decoder supplies 0xFF, in front of the colour here and behind
    // it in the RGBA case below.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 200, 0, 0, 0xFF, 201, 0, 0, 0xFF, 202, 0, 0, 0xFF, 203, 0, 0}), argb.Row(1));
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0, 0, 100, 0xFF, 0, 0, 101, 0xFF, 0, 0, 102, 0xFF, 0, 0, 103}), argb.Row(0));

    DecodedImage rgba;
    ASSERT_TRUE(DecodePNG(file, rgba, true));
    EXPECT_EQ(kTexFormatRGBA32, rgba.image.GetFormat());
    EXPECT_EQ((std::vector<uint8_t>{200, 0, 0, 0xFF, 201, 0, 0, 0xFF, 202, 0, 0, 0xFF, 203, 0, 0, 0xFF}), rgba.Row(1));
}

TEST(PNGDecoding, ColourTypesAndDepthsBecomeFourBytes)
{
    PNGFixture palette;
    palette.width = 3;
    palette.colorType = kPalette;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.paletteAlpha = {0, 128}; // entry 2 has no alpha: opaque
    palette.samples = {0, 1, 2};

    PNGFixture grey16;
    grey16.width = 2;
    grey16.colorType = kGrey;
    grey16.bitDepth = 16;
    // Two bytes a sample, high byte first: 0x12FF and 0xAB01. Dropping the low byte gives 0x12,
    // where rounding would give 0x13, so the test tells the two apart.
    grey16.samples = {0x12, 0xFF, 0xAB, 0x01};

    PNGFixture grey2;
    grey2.width = 4;
    grey2.colorType = kGrey;
    grey2.bitDepth = 2;
    // Four 2-bit samples share one byte, leftmost pixel in the high bits. Scaling to 8 bits
    // multiplies by 85, so 3 becomes 255.
    grey2.samples = {0x1B}; // 0, 1, 2, 3

    PNGFixture greyKey;
    greyKey.width = 2;
    greyKey.colorType = kGrey;
    greyKey.samples = {7, 8};
    // For a grey picture this list carries the one transparent grey value, not alphas by palette
    // entry. The matching pixel keeps its grey of 7 and only its alpha becomes 0.
    greyKey.paletteAlpha = {7}; // grey 7 is transparent

    const struct
    {
        const char* what;
        PNGFixture fixture;
        // Expected bytes of the single row, four to a pixel in the order A, R, G, B.
        std::vector<uint8_t> argb;
    } cases[] = {
        {"PaletteTransparencyBecomesAlpha", palette, {0, 255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255}},
        {"SixteenBitGreyKeepsTheHighByte", grey16, {255, 0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB}},
        {"TwoBitGreyScalesToEightBits", grey2, {255, 0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255}},
        {"GreyKeyBecomesAlpha", greyKey, {0, 7, 7, 7, 255, 8, 8, 8}},
    };
    for (const auto& c : cases)
    {
        DecodedImage decoded;
        ASSERT_TRUE(DecodePNG(MakePNG(c.fixture), decoded)) << c.what;
        EXPECT_EQ(c.argb, decoded.Row(0)) << c.what;
    }
}

TEST(PNGDecoding, InterlacedDecodesLikePlain)
{
    PNGFixture fixture;
    // PNG interlacing works in 8 x 8 tiles. Nine columns spill into a second tile and seven rows
    // leave the tile unfilled, so passes with partial rows are covered.
    fixture.width = 9;
    fixture.height = 7;
    fixture.colorType = kRGBA;
    // The 252 samples all differ, because 37 is odd and the values repeat only after 256 steps. A
    // pixel put in the wrong place therefore shows up.
    for (int i = 0; i < 9 * 7 * 4; ++i)
        fixture.samples.push_back(uint8_t(i * 37 + 11));
    DecodedImage plain;
    ASSERT_TRUE(DecodePNG(MakePNG(fixture), plain));
    // Only this flag changes between the two files, so a difference in the rows can only come from
    // the interlacing.
    fixture.interlaced = true;
    DecodedImage interlaced;
    ASSERT_TRUE(DecodePNG(MakePNG(fixture), interlaced));
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(plain.Row(y), interlaced.Row(y)) << y;
    // Top file row, first pixel: R G B A = samples 0..3 as A R G B.
    EXPECT_EQ(fixture.samples[3], plain.Row(6)[0]);
    EXPECT_EQ(fixture.samples[0], plain.Row(6)[1]);
}

TEST(PNGDecoding, GammaChunkCorrectsToTheScreenGamma)
{
    PNGFixture fixture;
    fixture.colorType = kGrey;
    fixture.samples = {128};
    DecodedImage uncorrected;
    ASSERT_TRUE(DecodePNG(MakePNG(fixture), uncorrected));
    // Index 1 is the red byte of an ARGB pixel. Without a gamma value in the fixture, the grey
    // passes through unchanged.
    EXPECT_EQ(128, uncorrected.Row(0)[1]);

    fixture.gamma = 1 / 2.2;
    DecodedImage corrected;
    ASSERT_TRUE(DecodePNG(MakePNG(fixture), corrected));
    // The exponent is 1 / (file gamma x 2.0), with 2.0 as the screen gamma: 1 / 0.909 = 1.1. Grey
    // 128 then becomes about 119.5, and the tolerance of 1 allows for rounding.
    const double expected = 255 * std::pow(128 / 255.0, 1 / (2.0 / 2.2));
    EXPECT_NEAR(expected, corrected.Row(0)[1], 1.0);
}

TEST(PNGDecoding, RefusesWhatIsNotAWholeAcceptablePicture)
{
    PNGFixture wide;
    wide.width = 12000;
    wide.colorType = kGrey;
    wide.samples.assign(12000, 9);
    const std::vector<uint8_t> small = MakePNG(SmallRGB());
    // Cut inside the pixel data: the header still reads.
    const std::vector<uint8_t> truncated(small.begin(), small.end() - 16);
    // Exactly the 8-byte PNG signature with no header after it. The seven-byte case below is too
    // short even for that.
    const std::vector<uint8_t> signatureOnly(small.begin(), small.begin() + 8);
    const struct
    {
        const char* what;
        std::vector<uint8_t> file;
        // Whether the decoder should have reached the point of asking for a destination. An
        // oversized picture must fail before that, so no memory is reserved for it.
        bool prepared;
    } cases[] = {
        {"WiderThanATextureMayBe", MakePNG(wide), false},
        {"CutShort", truncated, true},
        {"SignatureOnly", signatureOnly, false},
        {"SevenBytes", std::vector<uint8_t>(small.begin(), small.begin() + 7), false},
        {"NotAPNG", std::vector<uint8_t>(64, 'x'), false},
    };
    for (const auto& c : cases)
    {
        DecodedImage decoded;
        EXPECT_FALSE(DecodePNG(c.file, decoded)) << c.what;
        EXPECT_EQ(c.prepared, decoded.prepareCalls == 1) << c.what;
    }
}

TEST(PNGDecoding, ARefusedDestinationFailsTheDecode)
{
    struct Refusing : DecodedImageTarget
    {
        // An empty reference is how a target says it cannot supply an image. The decoder has to
        // give up on it instead of writing pixels.
        ImageReference PrepareImage(int, int, TextureFormat) override { return ImageReference(); }
    } refusing;
    const std::vector<uint8_t> file = MakePNG(SmallRGB());
    EXPECT_FALSE(LoadPNGIntoImage(file.data(), file.size(), false, refusing));
    EXPECT_FALSE(LoadJPEGIntoImage(file.data(), file.size(), false, refusing));
}

// Top half one colour, bottom half another, in 8-pixel blocks so the lossy
// encoding keeps each block's colour close.
JPEGFixture TwoColourJPEG(int components, const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom)
{
    JPEGFixture fixture;
    fixture.width = 16;
    fixture.height = 16;
    fixture.components = components;
    // Both choices are existing vectors of the same type, so the conditional yields the vector
    // itself and not a copy. That makes begin and end belong to the same object.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            fixture.samples.insert(fixture.samples.end(), (y < 8 ? top : bottom).begin(), (y < 8 ? top : bottom).end());
    return fixture;
}

void ExpectNear(const std::vector<uint8_t>& expected, const uint8_t* actual, const char* what)
{
    // The length of expected decides how much is compared, so callers check just the first pixel
    // of a row, and actual must hold at least that many bytes.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(int(expected[i]), int(actual[i]), 3) << what << " byte " << i;
}

TEST(JPEGDecoding, ColourAndGreyBecomeRGB)
{
    DecodedImage colour;
    ASSERT_TRUE(DecodeJPEG(MakeJPEG(TwoColourJPEG(3, {250, 10, 10}, {10, 10, 250})), colour));
    EXPECT_EQ(kTexFormatRGB24, colour.image.GetFormat());
    // Row 15 is the top of the 16 rows. The first pixel lies inside a block of one colour, away
    // from the edge between the halves.
    ExpectNear({250, 10, 10}, colour.image.GetRowPtr(15), "top row");
    ExpectNear({10, 10, 250}, colour.image.GetRowPtr(0), "bottom row");

    DecodedImage grey;
    // Grey is spread over the three colour bytes, and forDXT adds an opaque alpha.
    ASSERT_TRUE(DecodeJPEG(MakeJPEG(TwoColourJPEG(1, {200}, {40})), grey, true));
    EXPECT_EQ(kTexFormatRGBA32, grey.image.GetFormat());
    ExpectNear({200, 200, 200, 255}, grey.image.GetRowPtr(15), "grey top");
    ExpectNear({40, 40, 40, 255}, grey.image.GetRowPtr(0), "grey bottom");

    JPEGFixture progressive = TwoColourJPEG(3, {250, 10, 10}, {10, 10, 250});
    // A progressive file builds the picture up over several scans, so its rows are complete only
    // after the last one.
    progressive.progressive = true;
    DecodedImage fromProgressive;
    ASSERT_TRUE(DecodeJPEG(MakeJPEG(progressive), fromProgressive));
    ExpectNear({10, 10, 250}, fromProgressive.image.GetRowPtr(0), "progressive bottom row");
}

TEST(JPEGDecoding, CutShortDecodesAsFarAsTheDataGoes)
{
    // Red top rows, then noise, cut halfway through the coded pixels.
    JPEGFixture fixture = TwoColourJPEG(3, {250, 10, 10}, {10, 10, 250});
    fixture.height = 64;
    // Keeps the first 16 rows, 8 red and 8 blue, and adds room for 48 more.
    fixture.samples.resize(16 * 64 * 3);
    for (size_t i = 16 * 16 * 3; i < fixture.samples.size(); ++i)
        fixture.samples[i] = uint8_t(i * 2654435761u >> 24);
    const std::vector<uint8_t> file = MakeJPEG(fixture);
    size_t scanStart = 0;
    // Looks for the start-of-scan marker, FF DA. Coded pixel data cannot contain that pair,
    // because JPEG puts a zero after an FF data byte, so the last match is a real marker.
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA)
            scanStart = i;
    ASSERT_GT(scanStart, 0u);
    // Keeps the headers and half of what follows the marker. With the marker at 600 in a 1000-byte
    // file, the cut falls at 800.
    const std::vector<uint8_t> truncated(file.begin(),
                                         file.begin() + std::ptrdiff_t(scanStart + (file.size() - scanStart) / 2));
    DecodedImage decoded;
    // Unlike a truncated PNG, a truncated JPEG counts as decoded and keeps its full height.
    ASSERT_TRUE(DecodeJPEG(truncated, decoded));
    EXPECT_EQ(64, decoded.image.GetHeight());
    ExpectNear({250, 10, 10}, decoded.image.GetRowPtr(63), "first rows still decode");
}

TEST(JPEGDecoding, RefusesOtherComponentCountsAndNonJPEGData)
{
    DecodedImage cmyk;
    EXPECT_FALSE(DecodeJPEG(MakeJPEG(TwoColourJPEG(4, {0, 0, 0, 0}, {255, 0, 0, 0})), cmyk));
    // Four components are refused before a destination is requested.
    EXPECT_EQ(0, cmyk.prepareCalls);

    DecodedImage png;
    EXPECT_FALSE(DecodeJPEG(MakePNG(SmallRGB()), png));
    DecodedImage sevenBytes;
    // Begins as a JPEG does but ends inside its first segment.
    EXPECT_FALSE(DecodeJPEG(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'}, sevenBytes));
    EXPECT_EQ(0, sevenBytes.prepareCalls);
}

// The colour type byte of the IHDR chunk.
int PNGColorType(const std::vector<uint8_t>& file)
{
    // The byte follows the 8-byte signature, the chunk length and type (4 + 4), width and height
    // (4 + 4) and the bit depth, which puts it at offset 25. A shorter file gives -1, which
    // matches none of the constants.
    return file.size() > 25 ? file[25] : -1;
}

TEST(PNGEncoding, EncodedViewsDecodeBackWithTheirRowOrder)
{
    Image rgb(3, 2, kTexFormatRGB24);
    // Two rows of 9 bytes. The largest value is 17 x 13 = 221, so nothing wraps and all bytes
    // differ.
    for (int i = 0; i < 18; ++i)
        rgb.GetImageData()[i] = uint8_t(i * 13);
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeImageToPNG(rgb, file));
    EXPECT_EQ(kRGB, PNGColorType(file));
    DecodedImage decoded;
    ASSERT_TRUE(DecodePNG(file, decoded, true));
    // The steps differ, 3 bytes a pixel in the source and 4 in the decoded image, and only the
    // colour bytes are compared. Equal y on both sides proves that encoding and decoding flip the
    // rows the same way.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(0, std::memcmp(rgb.GetRowPtr(y) + 3 * x, decoded.image.GetRowPtr(y) + 4 * x, 3)) << x << "," << y;

    Image rgb565(2, 2, kTexFormatRGB565);
    // Four pixels of 2 bytes each.
    std::memset(rgb565.GetImageData(), 0xFF, 8);
    std::vector<uint8_t> rgbFile;
    ASSERT_TRUE(EncodeImageToPNG(rgb565, rgbFile));
    EXPECT_EQ(kRGB, PNGColorType(rgbFile));

    Image alpha(2, 1, kTexFormatAlpha8);
    alpha.GetImageData()[0] = 0x40;
    alpha.GetImageData()[1] = 0xC0;
    std::vector<uint8_t> alphaFile;
    ASSERT_TRUE(EncodeImageToPNG(alpha, alphaFile));
    // Alpha8 has no colour of its own, so it is written as black pixels that carry the alpha.
    EXPECT_EQ(kRGBA, PNGColorType(alphaFile));
    DecodedImage black;
    ASSERT_TRUE(DecodePNG(alphaFile, black, true));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0x40, 0, 0, 0, 0xC0}), black.Row(0));

    std::vector<uint8_t> nothing;
    EXPECT_FALSE(EncodeImageToPNG(ImageReference(), nothing));
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PNGEncoding, WritingAFileReplacesItOnlyWithAWholeEncoding)
{
    TemporaryFolder folder;
    const std::string path = folder.WriteFile("shot.png", "old picture");
    // An empty image cannot be encoded, and the picture already at the path must survive that
    // failure.
    EXPECT_FALSE(WriteImageToPNGFile(ImageReference(), path));
    EXPECT_EQ("old picture", ReadFile(path));

    Image image(2, 2, kTexFormatRGBA32);
    image.ClearImage({10, 20, 30, 40});
    ASSERT_TRUE(WriteImageToPNGFile(image, path));
    const std::string written = ReadFile(path);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(EncodeImageToPNG(image, expected));
    EXPECT_EQ(std::string(expected.begin(), expected.end()), written);

    // The folder does not exist, so the write has to report failure even though the image itself
    // encodes.
    EXPECT_FALSE(WriteImageToPNGFile(image, folder.GetPath() + "/missing/shot.png"));
}
} // namespace
