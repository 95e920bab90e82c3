/*
 * Checks copying, conversion, resizing, filling and flipping of pixels against listed values, and
 * the fixed converters against the general channel rule. TestImage turns a list of pixel values
 * into an exactly sized buffer, lends it to the blitter as an ImageSurface and reads the result
 * back as numbers of up to 32 bits. Tables of cases drive the parameterised tests, each with its
 * own images. The refusal tests falsify only the surface's description, so the real buffer stays
 * readable and can be shown to be unchanged.
 */
#include "Runtime/GfxDevice/ImageBlitter.h"

#include "Runtime/GfxDevice/BlitConverter.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Every buffer here is exactly as large as its rows need, so a read or write
// past the last pixel is caught by AddressSanitizer.
namespace
{
PixelFormat Predefined(PredefinedPixelFormat format)
{
    return GetPixelFormat(format);
}

PixelFormat LuminanceAlpha(uint32_t bits, uint32_t luminance, uint32_t alpha)
{
    PixelFormat format;
    format.InitLuminanceAlpha(bits, luminance, alpha, PixelFormat::kInteger);
    return format;
}

// The default flag marks an integer format. Cases that pass 0 get a format with no kind, which the
// blitter is expected to leave alone.
PixelFormat Masks(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha,
                  uint32_t flags = PixelFormat::kInteger)
{
    PixelFormat format;
    format.InitFromMasks(bits, red, green, blue, alpha, flags);
    return format;
}

// No luminance bits at all, only eight bits of alpha; converting from it yields black with that
// alpha.
const PixelFormat kA8 = LuminanceAlpha(8, 0, 0xFF);
const PixelFormat kA8L8 = LuminanceAlpha(16, 0xFF, 0xFF00);
const PixelFormat kA8B8G8R8 = Masks(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
const PixelFormat kB8G8R8 = Masks(24, 0xFF, 0xFF00, 0xFF0000, 0);
// Four 32-bit float components: not something the converters take.
const PixelFormat kRGBAFloat = Masks(128, 0, 0, 0, 0, PixelFormat::kComponents32Bit);
// Differs from kRGBAFloat in two derived bytes and nothing else. It copies that constant, so it
// has to stay below it: objects at namespace scope are initialised from top to bottom within a
// source file.
const PixelFormat kRGBAFloatOtherDerivedBytes = []
{
    PixelFormat format = kRGBAFloat;
    format.channelSizes[2] = 32;
    format.highestBits[0] = 31;
    return format;
}();

// What a destination pixel holds before the blit; expected lists use it for
// pixels that must stay untouched.
constexpr uint32_t kUntouched = 0xA5A5A5A5;

// Pixels in an exactly sized buffer; rows may carry padding bytes.
struct TestImage
{
    PixelFormat format;
    int width = 0;
    int height = 0;
    // Declared before bytes, whose initialiser reads it; members are initialised in the order of
    // their declaration.
    int pitch = 0;
    std::vector<uint8_t> bytes;

    // The last row gets no padding: the buffer holds h - 1 full pitches and one bare row. A 2 x 2
    // image of 4-byte pixels with padding 5 has pitch 13 and 13 + 8 = 21 bytes. An empty list
    // fills the pixels with kUntouched; any other list needs w * h values, row by row. Padding
    // bytes keep 0xEE.
    TestImage(const PixelFormat& pixelFormat, int w, int h, const std::vector<uint32_t>& values, int padding = 0)
        : format(pixelFormat)
        , width(w)
        , height(h)
        , pitch(w * pixelFormat.GetBytesPerPixel() + padding)
        , bytes(size_t((h - 1) * pitch + w * pixelFormat.GetBytesPerPixel()), 0xEE)
    {
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
                Set(x, y, values.empty() ? kUntouched : values[size_t(y * w + x)]);
        }
    }

    int Bytes() const { return format.GetBytesPerPixel(); }
    // Pixels of four bytes or more take the first branch because shifting a 32-bit one by 32 is
    // undefined. Three bytes give (1 << 24) - 1 = 0xFFFFFF.
    uint32_t Mask() const { return Bytes() >= 4 ? 0xFFFFFFFFu : (1u << (8 * Bytes())) - 1; }

    uint32_t Get(int x, int y) const
    {
        // Built byte by byte, lowest first, so the result doesn't depend on the host's byte order.
        // Of a pixel wider than four bytes only the first four are read.
        uint32_t value = 0;
        for (int i = 0; i < std::min(Bytes(), 4); ++i)
            value |= uint32_t(bytes[size_t(y * pitch + x * Bytes() + i)]) << (8 * i);
        return value;
    }
    // Pixels wider than 4 bytes repeat the value.
    void Set(int x, int y, uint32_t value)
    {
        // Bytes beyond the pixel's size are dropped, so 0x12345678 in a 2-byte format is stored as
        // 0x5678. In a 16-byte pixel the same four bytes are written four times.
        for (int i = 0; i < Bytes(); ++i)
            bytes[size_t(y * pitch + x * Bytes() + i)] = uint8_t(value >> (8 * (i % 4)));
    }
    std::vector<uint32_t> All() const
    {
        std::vector<uint32_t> values;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                values.push_back(Get(x, y));
        }
        return values;
    }
    // Cuts listed values to what a pixel can hold, as Set does, so that one kUntouched serves all
    // formats: it becomes 0xA5 in one byte, 0xA5A5 in two and 0xA5A5A5 in three.
    std::vector<uint32_t> Expected(const std::vector<uint32_t>& values) const
    {
        std::vector<uint32_t> masked;
        for (uint32_t value : values)
            masked.push_back(value & Mask());
        return masked;
    }
    // Hands out the address of this image's own buffer, so the surface is of use only while the
    // image lives and its vector isn't resized.
    ImageSurface Surface() { return ImageSurface(width, height, pitch, format, bytes.data(), bytes.size()); }
};

struct ImageShape
{
    PixelFormat format;
    int width, height;
};

struct BlitCase
{
    const char* name;
    ImageShape destination;
    ImageShape source;
    // Row by row from the top, exactly width times height of them; the constructor of TestImage
    // indexes the list without a check.
    std::vector<uint32_t> sourcePixels;
    // Nearest sampling starts half a step in. Going from 4 columns to 2 the step is 2, so it reads
    // columns 1 and 3; from 2 to 4 the step is 0.5, so positions 0.25, 0.75, 1.25 and 1.75 read
    // columns 0, 0, 1 and 1.
    BlitScaleMode scale;
    std::vector<uint32_t> expected;
};

class ImageBlitterBlitTest : public testing::TestWithParam<BlitCase>
{
};

TEST_P(ImageBlitterBlitTest, WritesTheExpectedPixels)
{
    const BlitCase& c = GetParam();
    TestImage source(c.source.format, c.source.width, c.source.height, c.sourcePixels);
    // With no values given, the destination starts as kUntouched everywhere, which exposes both a
    // pixel that was skipped and one written outside the overlap.
    TestImage destination(c.destination.format, c.destination.width, c.destination.height, {});
    ImageBlitter::Blit(destination.Surface(), source.Surface(), c.scale);
    EXPECT_EQ(destination.Expected(c.expected), destination.All());
}

const PixelFormat kL8 = Predefined(kPixelFormatL8);
const PixelFormat kR3G3B2 = Predefined(kPixelFormatR3G3B2);
const PixelFormat kR5G6B5 = Predefined(kPixelFormatR5G6B5);
const PixelFormat kR8G8B8 = Predefined(kPixelFormatR8G8B8);
const PixelFormat kA1R5G5B5 = Predefined(kPixelFormatA1R5G5B5);
const PixelFormat kA4R4G4B4 = Predefined(kPixelFormatA4R4G4B4);
const PixelFormat kA8R8G8B8 = Predefined(kPixelFormatA8R8G8B8);

// 0xFFFF in 5-6-5 widens by shifting: 31 << 3 = 0xF8 for red and blue, 63 << 2 = 0xFC for green,
// with full alpha in front. Narrowing 0x80FF7F01 keeps the top nibbles 8, F, 7 and 0. Bilinear
// from 2 columns to 3 samples at 0, 0.5 and 1, so the middle of 0x00 and 0xF0 is 0x78. In the
// one-bit alpha case each colour's middle is 31 / 2 = 15, giving 0x3DEF, and the left pixel's
// alpha bit makes it 0xBDEF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBlitterBlitTest,
    testing::Values(
        // Conversion: channels keep their top bits, sources without alpha are opaque.
        BlitCase{"RGBWithoutAlphaBecomesOpaque",
                 {kA8R8G8B8, 2, 1},
                 {kR8G8B8, 2, 1},
                 {0x123456, 0xABCDEF},
                 kBlitScaleNone,
                 {0xFF123456, 0xFFABCDEF}},
        BlitCase{
            "WideningLeavesLowBitsZero", {kA8R8G8B8, 1, 1}, {kR5G6B5, 1, 1}, {0xFFFF}, kBlitScaleNone, {0xFFF8FCF8}},
        BlitCase{"NarrowingTruncates", {kA4R4G4B4, 1, 1}, {kA8R8G8B8, 1, 1}, {0x80FF7F01}, kBlitScaleNone, {0x8F70}},
        BlitCase{"ThreeBitChannelsWiden", {kR8G8B8, 1, 1}, {kR3G3B2, 1, 1}, {0xFF}, kBlitScaleNone, {0xE0E0C0}},
        BlitCase{"FourBitAlphaRepeatsIntoBothNibbles",
                 {kA8R8G8B8, 1, 1},
                 {kA4R4G4B4, 1, 1},
                 {0x8F00},
                 kBlitScaleNone,
                 {0x88F00000}},
        BlitCase{"OneBitAlphaToFourBits",
                 {kA4R4G4B4, 2, 1},
                 {kA1R5G5B5, 2, 1},
                 {0x8000, 0x7FFF},
                 kBlitScaleNone,
                 {0xF000, 0x0FFF}},
        BlitCase{"OneBitAlphaToEightBits",
                 {kA8R8G8B8, 2, 1},
                 {kA1R5G5B5, 2, 1},
                 {0xFC00, 0x7FFF},
                 kBlitScaleNone,
                 {0xFFF80000, 0x00F8F8F8}},
        // The same bit through the channel rule, where no exception applies.
        BlitCase{
            "OneBitAlphaThroughTheChannelRule", {kA8L8, 1, 1}, {kA1R5G5B5, 1, 1}, {0x8000}, kBlitScaleNone, {0x8000}},
        BlitCase{"WhiteIntoLuminanceIs254",
                 {kL8, 2, 1},
                 {kA8R8G8B8, 2, 1},
                 {0xFFFFFFFF, 0xFF808080},
                 kBlitScaleNone,
                 {254, 127}},
        BlitCase{"LuminanceKeepsAlpha", {kA8L8, 1, 1}, {kA8R8G8B8, 1, 1}, {0x80FFFFFF}, kBlitScaleNone, {0x80FE}},
        BlitCase{"AlphaOnlySourceGivesBlack", {kA8R8G8B8, 1, 1}, {kA8, 1, 1}, {0x7F}, kBlitScaleNone, {0x7F000000}},
        BlitCase{"LuminanceFillsEveryColourChannel", {kR5G6B5, 1, 1}, {kL8, 1, 1}, {0xFF}, kBlitScaleNone, {0xFFFF}},
        BlitCase{
            "GenericChannelOrder", {kA8B8G8R8, 1, 1}, {kA8R8G8B8, 1, 1}, {0x11223344}, kBlitScaleNone, {0x11443322}},
        BlitCase{
            "GenericThreeByteSource", {kA8R8G8B8, 1, 1}, {kB8G8R8, 1, 1}, {0x112233}, kBlitScaleNone, {0xFF332211}},
        // No resizing: only the top-left overlap.
        BlitCase{"LargerSourceCopiesTheTopLeft",
                 {kA8R8G8B8, 2, 2},
                 {kA8R8G8B8, 3, 3},
                 {1, 2, 3, 4, 5, 6, 7, 8, 9},
                 kBlitScaleNone,
                 {1, 2, 4, 5}},
        BlitCase{"SmallerSourceChangesOnlyItsPart",
                 {kR5G6B5, 3, 2},
                 {kR5G6B5, 2, 1},
                 {0x1111, 0x2222},
                 kBlitScaleNone,
                 {0x1111, 0x2222, kUntouched, kUntouched, kUntouched, kUntouched}},
        BlitCase{"LargerSourceConvertedTopLeft",
                 {kA8R8G8B8, 1, 2},
                 {kR8G8B8, 2, 2},
                 {1, 2, 3, 4},
                 kBlitScaleNone,
                 {0xFF000001, 0xFF000003}},
        // Nearest: start half a step in.
        BlitCase{"NearestDoublesFromAQuarterIn",
                 {kR5G6B5, 4, 1},
                 {kR5G6B5, 2, 1},
                 {0xAAAA, 0xBBBB},
                 kBlitScaleNearest,
                 {0xAAAA, 0xAAAA, 0xBBBB, 0xBBBB}},
        BlitCase{"NearestHalvesFromTheSecondColumn",
                 {kR8G8B8, 2, 2},
                 {kR8G8B8, 4, 4},
                 {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33},
                 kBlitScaleNearest,
                 {11, 13, 31, 33}},
        BlitCase{"NearestConvertsWhileResizing",
                 {kA8R8G8B8, 4, 1},
                 {kR5G6B5, 2, 1},
                 {0xFFFF, 0},
                 kBlitScaleNearest,
                 {0xFFF8FCF8, 0xFFF8FCF8, 0xFF000000, 0xFF000000}},
        BlitCase{"BilinearWithConversionIsNearest",
                 {kA8R8G8B8, 4, 1},
                 {kR8G8B8, 2, 1},
                 {0x102030, 0x405060},
                 kBlitScaleBilinear,
                 {0xFF102030, 0xFF102030, 0xFF405060, 0xFF405060}},
        BlitCase{"NearestOnAGenericFormat",
                 {kB8G8R8, 3, 1},
                 {kB8G8R8, 1, 1},
                 {0x123456},
                 kBlitScaleNearest,
                 {0x123456, 0x123456, 0x123456}},
        // Bilinear: halving averages pairs; enlarging ends on the last column.
        BlitCase{"BilinearHalvesByAveragingPairs",
                 {kA8R8G8B8, 2, 1},
                 {kA8R8G8B8, 4, 1},
                 {0x00000000, 0x10101010, 0x40404040, 0x80808080},
                 kBlitScaleBilinear,
                 {0x08080808, 0x60606060}},
        BlitCase{"BilinearEnlarges8888",
                 {kA8R8G8B8, 3, 1},
                 {kA8R8G8B8, 2, 1},
                 {0x00000000, 0xF0F0F0F0},
                 kBlitScaleBilinear,
                 {0x00000000, 0x78787878, 0xF0F0F0F0}},
        BlitCase{"BilinearEnlarges888",
                 {kR8G8B8, 3, 1},
                 {kR8G8B8, 2, 1},
                 {0x000000, 0xF0F0F0},
                 kBlitScaleBilinear,
                 {0x000000, 0x787878, 0xF0F0F0}},
        BlitCase{"BilinearEnlarges565",
                 {kR5G6B5, 3, 1},
                 {kR5G6B5, 2, 1},
                 {0x0000, 0xFFFF},
                 kBlitScaleBilinear,
                 {0x0000, 0x7BEF, 0xFFFF}},
        BlitCase{"BilinearTakesOneBitAlphaFromTheTopLeft",
                 {kA1R5G5B5, 3, 1},
                 {kA1R5G5B5, 2, 1},
                 {0x8000, 0x7FFF},
                 kBlitScaleBilinear,
                 {0x8000, 0xBDEF, 0x7FFF}},
        BlitCase{"BilinearEnlarges4444",
                 {kA4R4G4B4, 3, 1},
                 {kA4R4G4B4, 2, 1},
                 {0x0000, 0xEEEE},
                 kBlitScaleBilinear,
                 {0x0000, 0x7777, 0xEEEE}},
        BlitCase{
            "BilinearGenericLuminance", {kL8, 3, 1}, {kL8, 2, 1}, {0x00, 0xF0}, kBlitScaleBilinear, {0x00, 0x78, 0xF0}},
        BlitCase{"BilinearGenericTwoChannels",
                 {kA8L8, 3, 1},
                 {kA8L8, 2, 1},
                 {0x0000, 0xF0F0},
                 kBlitScaleBilinear,
                 {0x0000, 0x7878, 0xF0F0}},
        BlitCase{"BilinearGenericThreeBitChannels",
                 {kR3G3B2, 3, 1},
                 {kR3G3B2, 2, 1},
                 {0x00, 0xFF},
                 kBlitScaleBilinear,
                 {0x00, 0x6D, 0xFF}},
        BlitCase{"BilinearEnlargesDownwards",
                 {kA8R8G8B8, 1, 3},
                 {kA8R8G8B8, 1, 2},
                 {0x00000000, 0x80808080},
                 kBlitScaleBilinear,
                 {0x00000000, 0x40404040, 0x80808080}},
        // Formats that are the same apart from their derived bytes copy
        // directly, whatever their kind.
        BlitCase{"SameFormatCopiesAnyKind",
                 {kRGBAFloat, 2, 1},
                 {kRGBAFloatOtherDerivedBytes, 2, 1},
                 {0x12345678, 1},
                 kBlitScaleNone,
                 {0x12345678, 1}},
        BlitCase{"NonIntegerFormatsAreNotConverted",
                 {kA8R8G8B8, 1, 1},
                 {Masks(32, 0xFF, 0xFF00, 0xFF0000, 0, 0), 1, 1},
                 {0x123456},
                 kBlitScaleNone,
                 {kUntouched}},
        BlitCase{"WiderThan32BitsIsNotConverted",
                 {Masks(64, 0xFF, 0, 0, 0), 1, 1},
                 {kA8R8G8B8, 1, 1},
                 {0x123456},
                 kBlitScaleNone,
                 {kUntouched}},
        BlitCase{"PartialPixelSizeIsNotConverted",
                 {Masks(12, 0xF00, 0xF0, 0xF, 0), 1, 1},
                 {kA8R8G8B8, 1, 1},
                 {0x123456},
                 kBlitScaleNone,
                 {kUntouched}}),
    [](const testing::TestParamInfo<BlitCase>& info) { return std::string(info.param.name); });

// Identity rests on the fields the masks and flags define, so a format with wrong derived bytes
// still has to be found among the predefined ones.
TEST(ImageBlitterTest, FormatsDifferingOnlyInDerivedBytesAreTheSame)
{
    PixelFormat scrambled = kA8R8G8B8;
    scrambled.channelSizes[0] = 3;
    scrambled.highestBits[3] = 5;
    EXPECT_TRUE(scrambled.IsSame(kA8R8G8B8));
    EXPECT_EQ(kPixelFormatA8R8G8B8, FindPredefinedPixelFormat(scrambled));
}

// Channel sizes, then highest bits, lowest channel (blue or luminance) first.
std::vector<int> DerivedBytes(const PixelFormat& format)
{
    // Widened to int so that the -1 which marks an absent channel's highest bit compares and
    // prints as a number.
    std::vector<int> bytes(format.channelSizes, format.channelSizes + 4);
    bytes.insert(bytes.end(), format.highestBits, format.highestBits + 4);
    return bytes;
}

TEST(ImageBlitterTest, DerivedBytesDescribeEachMask)
{
    // Blue fills bits 0 to 4, green 5 to 10 and red 11 to 15, which gives sizes 5, 6, 5 and
    // highest bits 4, 10, 15. The missing alpha has size 0 and highest bit -1.
    EXPECT_EQ((std::vector<int>{5, 6, 5, 0, 4, 10, 15, -1}), DerivedBytes(kR5G6B5));
    // Luminance-alpha: red and green slots hold 0.
    EXPECT_EQ((std::vector<int>{8, 0, 0, 8, 7, 0, 0, 15}), DerivedBytes(kA8L8));
}

TEST(ImageBlitterTest, RowsStepByTheirOwnPitchAndLeavePaddingAlone)
{
    // The two paddings differ, giving a source pitch of 4 + 3 = 7 bytes and a destination pitch of
    // 8 + 5 = 13. Using one surface's pitch for the other would misplace the second row.
    TestImage source(kR5G6B5, 2, 2, {0xFFFF, 0x0000, 0xF800, 0x001F}, 3);
    TestImage destination(kA8R8G8B8, 2, 2, {}, 5);
    const std::vector<uint8_t> before = destination.bytes;
    ImageBlitter::Blit(destination.Surface(), source.Surface(), kBlitScaleNone);
    EXPECT_EQ((std::vector<uint32_t>{0xFFF8FCF8, 0xFF000000, 0xFFF80000, 0xFF0000F8}), destination.All());
    // The first destination row ends after two 4-byte pixels, so its padding is bytes 8 to 12.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(before[size_t(8 + i)], destination.bytes[size_t(8 + i)]) << "padding byte " << i;
}

// The fixed converters between predefined formats agree with the channel
// rule, apart from the three alphas they treat on purpose. A twin of each
// format that is not recognised as predefined takes the rule's routines.
TEST(ImageBlitterTest, PredefinedConvertersFollowTheChannelRule)
{
    // Full 32-bit patterns serve every format, since TestImage keeps only the low bytes that a
    // narrower pixel has room for.
    const std::vector<uint32_t> samples = {0x00000000, 0xFFFFFFFF, 0x12345678, 0x9ABCDEF0,
                                           0x5A5A5A5A, 0xA5A5A5A5, 0x80000000, 0x7FFFFFFF};
    // Twice, so the second round meets converters that displaced each other in the cache.
    for (int round = 0; round < 2; ++round)
    {
        for (int d = 0; d < kPredefinedPixelFormatCount; ++d)
        {
            for (int s = 0; s < kPredefinedPixelFormatCount; ++s)
            {
                // A pair of equal formats is a plain copy with no conversion to compare.
                if (d == s)
                    continue;
                PixelFormat twinSource = kPredefinedPixelFormats[s];
                // Both formats of the pair are marked this way, so that the twin blit meets no
                // predefined format on either side. Marking works on copies; the shared table must
                // stay as it is.
                twinSource.flagsAndBits |= 0x01000000;
                PixelFormat twinDestination = kPredefinedPixelFormats[d];
                twinDestination.flagsAndBits |= 0x01000000;
                // In these three pairs the fixed converter spreads the alpha over all the wider
                // bits. Alpha 8 of a 4-4-4-4 pixel becomes 0x88, where the channel rule would
                // shift it to 0x80.
                const bool alphaException =
                    (s == kPixelFormatA1R5G5B5 && (d == kPixelFormatA4R4G4B4 || d == kPixelFormatA8R8G8B8)) ||
                    (s == kPixelFormatA4R4G4B4 && d == kPixelFormatA8R8G8B8);
                // For the three exceptions only the colour bits are compared; for the other pairs
                // every bit is.
                const uint32_t compared = alphaException ? kPredefinedPixelFormats[d].GetColorMasks() : 0xFFFFFFFF;

                for (BlitScaleMode scale : {kBlitScaleNone, kBlitScaleNearest})
                {
                    // Nearest gets a destination twice as wide, 16 pixels from 8, so that the
                    // converters are also run while resizing.
                    const int width = scale == kBlitScaleNone ? int(samples.size()) : int(samples.size()) * 2;
                    TestImage source(kPredefinedPixelFormats[s], int(samples.size()), 1, samples);
                    TestImage fixed(kPredefinedPixelFormats[d], width, 1, {});
                    ImageBlitter::Blit(fixed.Surface(), source.Surface(), scale);
                    TestImage twin(twinSource, int(samples.size()), 1, samples);
                    TestImage rule(twinDestination, width, 1, {});
                    ImageBlitter::Blit(rule.Surface(), twin.Surface(), scale);
                    for (int x = 0; x < width; ++x)
                    {
                        EXPECT_EQ(rule.Get(x, 0) & compared, fixed.Get(x, 0) & compared)
                            << "from format " << s << " to " << d << " pixel " << x << " scale " << scale;
                    }
                }
            }
        }
    }
}

struct RefusalCase
{
    const char* name;
    // Shrinks or breaks one surface.
    void (*breakSurfaces)(ImageSurface& destination, ImageSurface& source);
    // Searched for anywhere in the log, so a case may give just the start of the line. The first
    // case spells out the size, pitch and byte count as well.
    const char* message;
};

class ImageBlitterRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(ImageBlitterRefusalTest, SurfaceOutsideItsBufferIsRefused)
{
    const RefusalCase& c = GetParam();
    // The intact buffers take 3 x 3 x 3 = 27 bytes here and 3 x 3 x 4 = 36 below. One byte less
    // makes the 35 in the first case's message.
    TestImage source(kR8G8B8, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    TestImage destination(kA8R8G8B8, 3, 3, {});
    ImageSurface dst = destination.Surface();
    ImageSurface src = source.Surface();
    // Only the descriptions are altered. The vectors keep their full size, so the destination can
    // still be read in whole afterwards.
    c.breakSurfaces(dst, src);
    // Every scale mode has to refuse, whichever copying routine it would have used.
    for (BlitScaleMode scale : {kBlitScaleNone, kBlitScaleNearest, kBlitScaleBilinear})
    {
        // A new capture for each mode, or the line logged by the first would satisfy the check for
        // the other two.
        LogCapture log;
        ImageBlitter::Blit(dst, src, scale);
        EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        // Refusal is all or nothing: not even the pixels that would have fitted may be written.
        EXPECT_EQ(destination.Expected(std::vector<uint32_t>(9, kUntouched)), destination.All());
    }
}

// Four source rows would need 3 x 9 + 9 = 36 bytes of the 27 there are. The negative cases matter
// because their computed extent is small or below zero, so a bare comparison with the buffer size
// would let them through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBlitterRefusalTest,
    testing::Values(
        RefusalCase{"DestinationOneByteShort", [](ImageSurface& dst, ImageSurface&) { dst.bufferSize -= 1; },
                    "ImageBlitter: destination surface of 3 x 3 pixels with pitch 12 does not fit its 35 bytes"},
        RefusalCase{"SourceOneByteShort", [](ImageSurface&, ImageSurface& src) { src.bufferSize -= 1; },
                    "ImageBlitter: source surface"},
        RefusalCase{"SourceLargerThanItsBuffer", [](ImageSurface&, ImageSurface& src) { src.height = 4; },
                    "ImageBlitter: source surface"},
        RefusalCase{"NegativePitch", [](ImageSurface&, ImageSurface& src) { src.pitch = -9; },
                    "ImageBlitter: source surface"},
        RefusalCase{"NegativeWidth", [](ImageSurface& dst, ImageSurface&) { dst.width = -3; },
                    "ImageBlitter: destination surface"},
        // The extent wraps to a small number in 32 bits.
        RefusalCase{"ExtentBeyond32Bits",
                    [](ImageSurface&, ImageSurface& src)
                    {
                        // 65536 full pitches of 65536 bytes are 2^32, and the last row adds 9. Cut
                        // to 32 bits that leaves 9, which would seem to fit in 27 bytes.
                        src.height = 65537;
                        src.pitch = 65536;
                    },
                    "ImageBlitter: source surface"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(ImageBlitterTest, FillAndFlipRefuseASurfaceOutsideItsBuffer)
{
    TestImage image(kA8R8G8B8, 2, 2, {1, 2, 3, 4});
    ImageSurface surface = image.Surface();
    // One byte short of the 16 that the four pixels need, which is enough for both calls below to
    // refuse.
    surface.bufferSize -= 1;
    LogCapture log;
    ImageBlitter::Fill(surface, 0xFFFFFFFF, ImageBlitter::kFillColor | ImageBlitter::kFillAlpha);
    ImageBlitter::FlipVertical(surface);
    EXPECT_TRUE(log.Contains("ImageBlitter: filled surface"));
    EXPECT_TRUE(log.Contains("ImageBlitter: flipped surface"));
    // The fill colour is all ones and a flip would swap the rows, so the original four values show
    // that neither call wrote anything.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), image.All());
}

struct FillCase
{
    const char* name;
    PixelFormat format;
    uint32_t before;
    uint32_t color;
    // Flags from ImageBlitter that may be combined; a channel left out keeps the bits it had.
    int channels;
    uint32_t expected;
};

class ImageBlitterFillTest : public testing::TestWithParam<FillCase>
{
};

TEST_P(ImageBlitterFillTest, WritesOnlyTheNamedChannels)
{
    const FillCase& c = GetParam();
    // One byte of padding gives a pitch that isn't a whole number of pixels: 3 x 4 + 1 = 13 for a
    // 32-bit format. A fill that ran on through the buffer without stepping by the pitch would
    // shift the second row.
    TestImage image(c.format, 3, 2, std::vector<uint32_t>(6, c.before), 1);
    ImageBlitter::Fill(image.Surface(), c.color, c.channels);
    EXPECT_EQ(image.Expected(std::vector<uint32_t>(6, c.expected)), image.All());
}

// Alpha alone turns 0x11223344 into 0x80223344, replacing only the top byte. In the luminance
// format 0x1111 becomes 0x8011 with alpha alone and 0x80FE with both, as white yields luminance
// 254. A format without alpha bits has nothing to receive an alpha fill, so 0x1234 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBlitterFillTest,
    testing::Values(FillCase{"AlphaOnly", kA8R8G8B8, 0x11223344, 0x80FFFFFF, ImageBlitter::kFillAlpha, 0x80223344},
                    FillCase{"ColourOnly", kA8R8G8B8, 0x11223344, 0x80AABBCC, ImageBlitter::kFillColor, 0x11AABBCC},
                    FillCase{"Both", kA8R8G8B8, 0x11223344, 0x80AABBCC,
                             ImageBlitter::kFillColor | ImageBlitter::kFillAlpha, 0x80AABBCC},
                    FillCase{"NarrowChannelsTruncate", kR5G6B5, 0, 0xFFFFFFFF, ImageBlitter::kFillColor, 0xFFFF},
                    FillCase{"ThreeByteColour", kR8G8B8, 0x010203, 0x00405060, ImageBlitter::kFillColor, 0x405060},
                    FillCase{"NoAlphaChannelNothingToWrite", kR5G6B5, 0x1234, 0xFFFFFFFF, ImageBlitter::kFillAlpha,
                             0x1234},
                    FillCase{"WhiteLuminanceIs254", kA8L8, 0x1111, 0x80FFFFFF,
                             ImageBlitter::kFillColor | ImageBlitter::kFillAlpha, 0x80FE},
                    FillCase{"LuminanceAlphaOnly", kA8L8, 0x1111, 0x80FFFFFF, ImageBlitter::kFillAlpha, 0x8011},
                    FillCase{"NonIntegerFormatUnchanged", Masks(32, 0xFF, 0, 0, 0, 0), 0x1234, 0xFFFFFFFF,
                             ImageBlitter::kFillColor, 0x1234}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

struct FlipCase
{
    const char* name;
    PixelFormat format;
    int width, height;
    // False where the blitter must leave the image as it was; the expected image is then built
    // without the reversal.
    bool flips;
};

class ImageBlitterFlipTest : public testing::TestWithParam<FlipCase>
{
};

TEST_P(ImageBlitterFlipTest, ReversesTheRowsAndNothingElse)
{
    const FlipCase& c = GetParam();
    std::vector<uint32_t> values;
    // Each value repeats one byte, so pixels stay distinct in one-byte formats as well as in
    // four-byte ones: the third pixel is 0x03, 0x0303 or 0x03030303.
    for (int i = 0; i < c.width * c.height; ++i)
        values.push_back(uint32_t(0x01010101 * (i + 1)));
    TestImage image(c.format, c.width, c.height, values, 2);
    const std::vector<uint8_t> before = image.bytes;
    ImageBlitter::FlipVertical(image.Surface());

    TestImage expected(c.format, c.width, c.height, values, 2);
    if (c.flips)
    {
        // Row y takes the values of row height - 1 - y. With three rows, 0 and 2 change places and
        // 1 receives its own values.
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
                expected.Set(x, y, values[size_t((c.height - 1 - y) * c.width + x)]);
        }
    }
    // Compares the raw buffers and not just the pixels, so the 0xEE padding between rows has to
    // survive the flip too.
    EXPECT_EQ(expected.bytes, image.bytes);
}

// The 16-bit and 32-bit component formats have no channel masks, yet they flip: moving rows takes
// only the pixel size and a known kind. The last case has a mask but no kind flag, and must stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBlitterFlipTest,
    testing::Values(FlipCase{"OneRowStays", kA8R8G8B8, 3, 1, true}, FlipCase{"OddRowsKeepTheMiddle", kL8, 3, 3, true},
                    FlipCase{"EvenRows", kR5G6B5, 2, 4, true}, FlipCase{"ThreeBytePixels", kR8G8B8, 3, 2, true},
                    FlipCase{"SixteenBitComponents", Masks(16, 0, 0, 0, 0, PixelFormat::kComponents16Bit), 2, 2, true},
                    FlipCase{"ThirtyTwoBitComponents", Masks(32, 0, 0, 0, 0, PixelFormat::kComponents32Bit), 2, 3,
                             true},
                    FlipCase{"NoKindStays", Masks(32, 0xFF, 0, 0, 0, 0), 2, 2, false}),
    [](const testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

TEST(ImageBlitterTest, ConvertingAndResizingAlwaysGetsTheNearestConverter)
{
    // Asks for conversion and bilinear filtering together. The mode of the converter returned is
    // the resizing conversion, which samples the nearest pixel, in line with the case
    // BilinearWithConversionIsNearest.
    const BlitConverter* converter =
        ImageBlitter::GetConverter(kBlitModeConvert | kBlitModeBilinear, kA8R8G8B8, kR5G6B5);
    ASSERT_NE(nullptr, converter);
    EXPECT_EQ(kBlitModeConvertResize, converter->mode);
    // Pixels wider than 32 bits have no converter, and the answer is null, so a caller has to
    // check before using it.
    EXPECT_EQ(nullptr, ImageBlitter::GetConverter(kBlitModeConvert, Masks(64, 0xFF, 0, 0, 0), kA8R8G8B8));
}
} // namespace
