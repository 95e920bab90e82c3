// Bilinear resizing without conversion. Each destination pixel blends the
// source pixels at (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1),
// horizontally first and then vertically, each step truncated. The pixel
// right of the last column is the last column itself, so no row is read past
// its end (its weight there is 0 anyway).
#include "Runtime/GfxDevice/BlitConverter.h"
#include "Runtime/GfxDevice/BlitPixelAccess.h"

#include <algorithm>
#include <cstring>

namespace
{
struct BilinearSamples
{
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
    // Fraction of the way to the right and bottom samples, 16 bits.
    uint32_t fractionX;
};

template <int Bytes> BilinearSamples ReadSamples(const BlitRowContext& row, int32_t i)
{
    const uint64_t position = row.xStart + uint64_t(i) * row.xStep;
    const int64_t x = int64_t(position >> 16);
    const int64_t right = std::min<int64_t>(x + 1, row.lastSourceColumn);
    return {LoadPixel<Bytes>(row.src + x * Bytes), LoadPixel<Bytes>(row.src + right * Bytes),
            LoadPixel<Bytes>(row.nextSrc + x * Bytes), LoadPixel<Bytes>(row.nextSrc + right * Bytes),
            uint32_t(position & 0xFFFF)};
}

// A packed format's filter: Spread puts every channel in its own lane with
// room above it for the weight bits, Pack undoes it. Lerp blends two spread
// pixels with a weight of WeightBits bits.
template <int Bytes, int WeightBits, typename Format> void FilterRowPacked(const BlitRowContext& rowContext)
{
    const BlitRowContext row = rowContext;
    constexpr uint32_t kOne = 1u << WeightBits;
    const uint32_t weightY = row.yFraction >> (16 - WeightBits);
    uint8_t* dst = row.dst;
    for (int32_t i = 0; i < row.count; ++i, dst += Bytes)
    {
        const BilinearSamples s = ReadSamples<Bytes>(row, i);
        const uint32_t weightX = (s.fractionX >> (16 - WeightBits)) & (kOne - 1);
        auto lerp = [](uint32_t a, uint32_t b, uint32_t weight)
        { return ((a * (kOne - weight) + b * weight) >> WeightBits) & Format::kLanes; };
        const uint32_t top = lerp(Format::Spread(s.topLeft), Format::Spread(s.topRight), weightX);
        const uint32_t bottom = lerp(Format::Spread(s.bottomLeft), Format::Spread(s.bottomRight), weightX);
        StorePixel<Bytes>(dst, Format::Pack(lerp(top, bottom, weightY), s.topLeft));
    }
}

// A8R8G8B8 and R8G8B8: every channel is one byte, blended byte by byte
// (which the compiler does for all channels of a pixel at once).
template <int Bytes> void FilterRow8888(const BlitConverter&, const BlitRowContext& rowContext)
{
    const BlitRowContext row = rowContext;
    const uint32_t weightY = (row.yFraction >> 8) & 0xFF;
    uint8_t* dst = row.dst;
    for (int32_t i = 0; i < row.count; ++i, dst += Bytes)
    {
        const uint64_t position = row.xStart + uint64_t(i) * row.xStep;
        const int64_t x = int64_t(position >> 16);
        const int64_t right = std::min<int64_t>(x + 1, row.lastSourceColumn);
        const uint32_t weightX = uint32_t(position >> 8) & 0xFF;
        const uint8_t* topLeft = row.src + x * Bytes;
        const uint8_t* topRight = row.src + right * Bytes;
        const uint8_t* bottomLeft = row.nextSrc + x * Bytes;
        const uint8_t* bottomRight = row.nextSrc + right * Bytes;
        // All channels are computed before any is stored: a store between
        // the loads could alias them and would keep the channels apart.
        uint8_t blended[Bytes];
#pragma GCC unroll 4
        for (int c = 0; c < Bytes; ++c)
        {
            const uint32_t top = (topLeft[c] * (256 - weightX) + topRight[c] * weightX) >> 8;
            const uint32_t bottom = (bottomLeft[c] * (256 - weightX) + bottomRight[c] * weightX) >> 8;
            blended[c] = uint8_t((top * (256 - weightY) + bottom * weightY) >> 8);
        }
        std::memcpy(dst, blended, Bytes);
    }
}

struct Lanes565
{
    static constexpr uint32_t kLanes = 0x07E0F81F;
    static uint32_t Spread(uint32_t pixel) { return (pixel | pixel << 16) & kLanes; }
    static uint32_t Pack(uint32_t lanes, uint32_t) { return (lanes | lanes >> 16) & 0xFFFF; }
};

// The alpha bit is taken from the top-left sample.
struct Lanes1555
{
    static constexpr uint32_t kLanes = 0x03E07C1F;
    static uint32_t Spread(uint32_t pixel) { return (pixel | pixel << 16) & kLanes; }
    static uint32_t Pack(uint32_t lanes, uint32_t topLeft)
    {
        return ((lanes | lanes >> 16) & 0x7FFF) | (topLeft & 0x8000);
    }
};

struct Lanes4444
{
    static constexpr uint32_t kLanes = 0x0F0F0F0F;
    static uint32_t Spread(uint32_t pixel) { return (pixel & 0x0F0F) | (pixel & 0xF0F0) << 12; }
    static uint32_t Pack(uint32_t lanes, uint32_t) { return (lanes & 0x0F0F) | ((lanes >> 12) & 0xF0F0); }
};

void FilterRow565(const BlitConverter&, const BlitRowContext& row)
{
    FilterRowPacked<2, 5, Lanes565>(row);
}

void FilterRow1555(const BlitConverter&, const BlitRowContext& row)
{
    FilterRowPacked<2, 5, Lanes1555>(row);
}

void FilterRow4444(const BlitConverter&, const BlitRowContext& row)
{
    FilterRowPacked<2, 4, Lanes4444>(row);
}

// Any other layout: every channel is read as eight bits through its filter
// record and blended with 16-bit weights.
template <int Bytes, bool LuminanceAlpha>
void FilterRowGeneric(const BlitConverter& converter, const BlitRowContext& rowContext)
{
    const BlitRowContext row = rowContext;
    const ChannelShift red = converter.red, green = converter.green, blue = converter.blue;
    const ChannelShift alpha = converter.alpha, luminance = converter.luminance;
    const uint32_t weightY = row.yFraction;
    uint8_t* dst = row.dst;
    auto blend = [&](const ChannelShift& channel, const BilinearSamples& s)
    {
        auto read = [&](uint32_t pixel) { return ((pixel >> channel.right) << channel.left) & 0xFF; };
        const uint32_t top = (read(s.topLeft) * (65536 - s.fractionX) + read(s.topRight) * s.fractionX) >> 16;
        const uint32_t bottom = (read(s.bottomLeft) * (65536 - s.fractionX) + read(s.bottomRight) * s.fractionX) >> 16;
        const uint32_t value = (bottom * weightY + top * (65536 - weightY)) >> 16;
        return ((value >> channel.left) << channel.right) & channel.mask;
    };
    for (int32_t i = 0; i < row.count; ++i, dst += Bytes)
    {
        const BilinearSamples s = ReadSamples<Bytes>(row, i);
        uint32_t result = blend(alpha, s);
        if constexpr (LuminanceAlpha)
            result |= blend(luminance, s);
        else
            result |= blend(red, s) | blend(green, s) | blend(blue, s);
        StorePixel<Bytes>(dst, result);
    }
}
} // namespace

BlitRowFunction GetPredefinedFilter(int formatIndex)
{
    switch (formatIndex)
    {
    case kPixelFormatR5G6B5:
        return &FilterRow565;
    case kPixelFormatR8G8B8:
        return &FilterRow8888<3>;
    case kPixelFormatA1R5G5B5:
        return &FilterRow1555;
    case kPixelFormatA4R4G4B4:
        return &FilterRow4444;
    case kPixelFormatA8R8G8B8:
        return &FilterRow8888<4>;
    default:
        return nullptr;
    }
}

BlitRowFunction GetGenericFilter(int bytesPerPixel, bool luminanceAlpha)
{
    return DispatchPixelBytes(bytesPerPixel,
                              [luminanceAlpha](auto bytes) -> BlitRowFunction
                              {
                                  constexpr int kBytes = decltype(bytes)::value;
                                  return luminanceAlpha ? &FilterRowGeneric<kBytes, true>
                                                        : &FilterRowGeneric<kBytes, false>;
                              });
}
