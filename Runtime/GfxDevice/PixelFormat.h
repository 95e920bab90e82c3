#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

// The layout of one pixel: its size, where each channel's bits lie in the
// pixel read as a little-endian integer, and what kind of values it holds.
// Copied by value; two formats are the same when their flags-and-bits word
// and masks agree (the derived sizes and highest bits take no part).
struct PixelFormat
{
    enum Flags : uint32_t
    {
        kBitsMask = 0x0000FFFF,
        // The blue mask holds luminance; red and green are empty.
        kLuminanceAlpha = 0x08000000,
        kRedGreenBlueAlpha = 0x10000000,
        kComponents32Bit = 0x20000000,
        kComponents16Bit = 0x40000000,
        // Masks the converters can use.
        kInteger = 0x80000000,
    };

    // Channel slots of the derived arrays, lowest channel first.
    enum Channel
    {
        kBlueOrLuminance,
        kGreen,
        kRed,
        kAlpha,
    };

    uint32_t flagsAndBits = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    // Bits from the lowest to the highest set bit of each mask; 0 when empty.
    uint8_t channelSizes[4] = {};
    // The highest set bit of each mask; -1 when empty.
    int8_t highestBits[4] = {};

    constexpr void InitFromMasks(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha,
                                 uint32_t flags)
    {
        flagsAndBits = bits | flags | kRedGreenBlueAlpha;
        redMask = red;
        greenMask = green;
        blueMask = blue;
        alphaMask = alpha;
        const uint32_t masks[4] = {blue, green, red, alpha};
        for (int channel = 0; channel < 4; ++channel)
            DeriveChannel(channel, masks[channel]);
    }

    constexpr void InitLuminanceAlpha(uint32_t bits, uint32_t luminance, uint32_t alpha, uint32_t flags)
    {
        flagsAndBits = bits | flags | kLuminanceAlpha;
        redMask = 0;
        greenMask = 0;
        blueMask = luminance;
        alphaMask = alpha;
        for (int channel = 0; channel < 4; ++channel)
        {
            channelSizes[channel] = 0;
            highestBits[channel] = 0;
        }
        DeriveChannel(kBlueOrLuminance, luminance);
        DeriveChannel(kAlpha, alpha);
    }

    constexpr bool IsSame(const PixelFormat& other) const
    {
        return flagsAndBits == other.flagsAndBits && redMask == other.redMask && greenMask == other.greenMask &&
               blueMask == other.blueMask && alphaMask == other.alphaMask;
    }

    constexpr int GetBytesPerPixel() const { return int((flagsAndBits >> 3) & 0x1FFF); }
    constexpr int GetBitsPerPixel() const { return int(flagsAndBits & kBitsMask); }
    constexpr bool IsInteger() const { return (flagsAndBits & kInteger) != 0; }
    constexpr bool IsLuminanceAlpha() const { return (flagsAndBits & kLuminanceAlpha) != 0; }
    constexpr uint32_t GetLuminanceMask() const { return blueMask; }
    constexpr uint32_t GetColorMasks() const { return redMask | greenMask | blueMask; }

    // Index of the highest set bit, -1 for an empty mask.
    static constexpr int HighestBit(uint32_t mask) { return int(std::bit_width(mask)) - 1; }

private:
    constexpr void DeriveChannel(int channel, uint32_t mask)
    {
        const int highest = HighestBit(mask);
        channelSizes[channel] = mask == 0 ? 0 : uint8_t(highest - std::countr_zero(mask) + 1);
        highestBits[channel] = int8_t(highest);
    }
};

static_assert(std::is_trivially_copyable_v<PixelFormat> && sizeof(PixelFormat) == 28);

// The layouts the blitter knows by name, in the order they are searched.
enum PredefinedPixelFormat
{
    kPixelFormatL8,
    kPixelFormatR3G3B2,
    kPixelFormatR5G6B5,
    kPixelFormatR8G8B8,
    kPixelFormatA1R5G5B5,
    kPixelFormatA4R4G4B4,
    kPixelFormatA8R8G8B8,
    kPredefinedPixelFormatCount
};

inline constexpr std::array<PixelFormat, kPredefinedPixelFormatCount> kPredefinedPixelFormats = []
{
    constexpr uint32_t kInteger = PixelFormat::kInteger;
    std::array<PixelFormat, kPredefinedPixelFormatCount> formats{};
    formats[kPixelFormatL8].InitLuminanceAlpha(8, 0xFF, 0, kInteger);
    formats[kPixelFormatR3G3B2].InitFromMasks(8, 0xE0, 0x1C, 0x03, 0, kInteger);
    formats[kPixelFormatR5G6B5].InitFromMasks(16, 0xF800, 0x07E0, 0x001F, 0, kInteger);
    formats[kPixelFormatR8G8B8].InitFromMasks(24, 0xFF0000, 0xFF00, 0xFF, 0, kInteger);
    formats[kPixelFormatA1R5G5B5].InitFromMasks(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kInteger);
    formats[kPixelFormatA4R4G4B4].InitFromMasks(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kInteger);
    formats[kPixelFormatA8R8G8B8].InitFromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kInteger);
    return formats;
}();

constexpr const PixelFormat& GetPixelFormat(PredefinedPixelFormat format)
{
    return kPredefinedPixelFormats[format];
}

// The index of the first predefined format that is the same, or -1.
constexpr int FindPredefinedPixelFormat(const PixelFormat& format)
{
    for (int index = 0; index < kPredefinedPixelFormatCount; ++index)
    {
        if (kPredefinedPixelFormats[index].IsSame(format))
            return index;
    }
    return -1;
}

// How one channel moves from a source pixel to a destination pixel:
// ((value >> right) << left) & mask.
struct ChannelShift
{
    int32_t right = 0;
    int32_t left = 0;
    uint32_t mask = 0;

    constexpr uint32_t Apply(uint32_t pixel) const { return ((pixel >> right) << left) & mask; }
};

// Aligns the top bits of the two masks: a wider destination gets zero low
// bits, a narrower one loses the source's low bits. Either mask empty moves
// nothing.
constexpr ChannelShift MakeChannelShift(uint32_t sourceMask, uint32_t destinationMask)
{
    if (sourceMask == 0 || destinationMask == 0)
        return {};
    const int difference = PixelFormat::HighestBit(destinationMask) - PixelFormat::HighestBit(sourceMask);
    ChannelShift shift;
    if (difference >= 1)
        shift.left = difference;
    else
        shift.right = -difference;
    shift.mask = destinationMask & ((sourceMask >> shift.right) << shift.left);
    return shift;
}

// Grey level of an 8-bit colour: table[r].red + table[g].green + table[b].blue,
// each weight truncated, so white gives 254.
struct LuminanceWeights
{
    uint8_t blue, green, red, unused;
};

inline constexpr std::array<LuminanceWeights, 256> kLuminanceTable = []
{
    std::array<LuminanceWeights, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = {uint8_t(float(i) * 0.114f), uint8_t(float(i) * 0.587f), uint8_t(float(i) * 0.299f), 0};
    return table;
}();

constexpr uint32_t GetLuminance(uint32_t red, uint32_t green, uint32_t blue)
{
    return uint32_t(kLuminanceTable[red].red) + kLuminanceTable[green].green + kLuminanceTable[blue].blue;
}
