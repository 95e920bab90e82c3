// Converters between the predefined formats with their shifts fixed at
// compile time, unscaled and nearest-scaled. They give what the channel rule
// gives, except that between R3G3B2, R5G6B5, R8G8B8, A1R5G5B5, A4R4G4B4 and
// A8R8G8B8 a one-bit alpha becomes fully opaque or fully clear and a four-bit
// alpha widening to eight bits is repeated into both nibbles; stored images
// rely on those three alphas. Conversions to and from L8 follow the rule
// exactly, as for any other luminance format.
#include "Runtime/GfxDevice/BlitConverter.h"
#include "Runtime/GfxDevice/BlitPixelAccess.h"

#include <array>
#include <utility>

// Turns g++'s vectoriser off for one function; other compilers decide alone.
#if defined(__GNUC__) && !defined(__clang__)
#define KORVA_NO_VECTORIZE [[gnu::optimize("no-tree-vectorize")]]
#else
#define KORVA_NO_VECTORIZE
#endif

namespace
{
template <int Dst, int Src> constexpr uint32_t MoveAlpha(uint32_t pixel)
{
    if constexpr (Src == kPixelFormatA1R5G5B5 && Dst == kPixelFormatA4R4G4B4)
        return (pixel & 0x8000) != 0 ? 0xF000u : 0u;
    else if constexpr (Src == kPixelFormatA1R5G5B5 && Dst == kPixelFormatA8R8G8B8)
        return (pixel & 0x8000) != 0 ? 0xFF000000u : 0u;
    else if constexpr (Src == kPixelFormatA4R4G4B4 && Dst == kPixelFormatA8R8G8B8)
        return ((pixel >> 12) & 0xFu) * 0x11u << 24;
    else
        return MakeChannelShift(kPredefinedPixelFormats[Src].alphaMask, kPredefinedPixelFormats[Dst].alphaMask)
            .Apply(pixel);
}

// A channel that is one whole byte of the source pixel, moved to the low
// byte, is read as that byte: cheaper than taking it out of the loaded word.
template <ChannelShift Shift, int SrcBytes> uint32_t ReadChannel(const uint8_t* pixel, uint32_t word)
{
    if constexpr (Shift.left == 0 && Shift.mask == 0xFF && Shift.right % 8 == 0 && Shift.right / 8 < SrcBytes)
        return pixel[Shift.right / 8];
    else
        return Shift.Apply(word);
}

template <int Dst, int Src, bool Scaled> inline void ConvertPixel(const BlitRowContext& row, int32_t i, uint8_t* dst)
{
    constexpr const PixelFormat& destination = kPredefinedPixelFormats[Dst];
    constexpr const PixelFormat& source = kPredefinedPixelFormats[Src];
    constexpr int kSrcBytes = source.GetBytesPerPixel();
    constexpr ConversionShifts kShifts = MakeConversionShifts(destination, source);

    const uint8_t* sourcePixel = SourcePixel<kSrcBytes, Scaled>(row, i);
    const uint32_t pixel = LoadPixel<kSrcBytes>(sourcePixel);
    const uint32_t red = ReadChannel<kShifts.red, kSrcBytes>(sourcePixel, pixel);
    const uint32_t green = ReadChannel<kShifts.green, kSrcBytes>(sourcePixel, pixel);
    const uint32_t blue = ReadChannel<kShifts.blue, kSrcBytes>(sourcePixel, pixel);
    uint32_t result = MoveAlpha<Dst, Src>(pixel) | kShifts.constant;
    if constexpr (destination.IsLuminanceAlpha())
        result |= kShifts.luminance.Apply(GetLuminance(red, green, blue));
    else
        result |= red | green | blue;
    StorePixel<destination.GetBytesPerPixel()>(dst, result);
}

template <int Dst, int Src, bool Scaled>
void ConvertRowPredefined(const BlitConverter&, const BlitRowContext& rowContext)
{
    const BlitRowContext row = rowContext;
    uint8_t* dst = row.dst;
    for (int32_t i = 0; i < row.count; ++i, dst += kPredefinedPixelFormats[Dst].GetBytesPerPixel())
        ConvertPixel<Dst, Src, Scaled>(row, i, dst);
}

// Into luminance: three table reads per pixel, which the vectoriser would
// turn into emulated gathers slower than the plain loop.
template <int Dst, int Src, bool Scaled>
KORVA_NO_VECTORIZE void ConvertRowToLuminance(const BlitConverter&, const BlitRowContext& rowContext)
{
    const BlitRowContext row = rowContext;
    uint8_t* dst = row.dst;
    for (int32_t i = 0; i < row.count; ++i, dst += kPredefinedPixelFormats[Dst].GetBytesPerPixel())
        ConvertPixel<Dst, Src, Scaled>(row, i, dst);
}

// [destination][source][scaled]
using PredefinedTable =
    std::array<std::array<std::array<BlitRowFunction, 2>, kPredefinedPixelFormatCount>, kPredefinedPixelFormatCount>;

template <int Dst, int Src> constexpr void FillPair(PredefinedTable& table)
{
    if constexpr (Dst != Src && kPredefinedPixelFormats[Dst].IsLuminanceAlpha())
    {
        table[Dst][Src][0] = &ConvertRowToLuminance<Dst, Src, false>;
        table[Dst][Src][1] = &ConvertRowToLuminance<Dst, Src, true>;
    }
    else if constexpr (Dst != Src)
    {
        table[Dst][Src][0] = &ConvertRowPredefined<Dst, Src, false>;
        table[Dst][Src][1] = &ConvertRowPredefined<Dst, Src, true>;
    }
}

template <int Dst, int... Srcs>
constexpr void FillDestination(PredefinedTable& table, std::integer_sequence<int, Srcs...>)
{
    (FillPair<Dst, Srcs>(table), ...);
}

template <int... Dsts> constexpr PredefinedTable MakeTable(std::integer_sequence<int, Dsts...>)
{
    PredefinedTable table{};
    (FillDestination<Dsts>(table, std::make_integer_sequence<int, kPredefinedPixelFormatCount>{}), ...);
    return table;
}

constexpr PredefinedTable kPredefinedConverters =
    MakeTable(std::make_integer_sequence<int, kPredefinedPixelFormatCount>{});
} // namespace

BlitRowFunction GetPredefinedConverter(int destinationIndex, int sourceIndex, bool scaled)
{
    if (destinationIndex < 0 || destinationIndex >= kPredefinedPixelFormatCount || sourceIndex < 0 ||
        sourceIndex >= kPredefinedPixelFormatCount)
        return nullptr;
    return kPredefinedConverters[destinationIndex][sourceIndex][scaled];
}
