/*
 * Chooses and prepares the routine that rewrites one row of pixels. Setup resets the converter and
 * checks both formats; for conversion and bilinear filtering it then prefers a routine fixed for
 * predefined formats, and otherwise fills the shift records and takes a generic routine by pixel
 * size. The generic converters are template instances in a table built at compile time, so their
 * pixel loops need no run-time test of size or layout. They read shifts and constant from the
 * converter passed to them, so it must be the one Setup prepared.
 */
#include "Runtime/GfxDevice/BlitConverter.h"

#include "Runtime/GfxDevice/BlitPixelAccess.h"

#include <array>

namespace
{
// A channel move with its two shifts folded into one 64-bit shift: one of
// them is always 0, and a shift by a count only known at run time costs
// several instructions on x86.
struct FoldedShift
{
    uint32_t shift;
    uint32_t mask;

    // The pixel starts in the upper half of 64 bits, so a count below 32 moves it left and one
    // above 32 moves it right. Left 3 with right 0 gives 29, a net move of 3 up; left 0 with right
    // 8 gives 40, a net move of 8 down.
    explicit FoldedShift(const ChannelShift& channel)
        : shift(uint32_t(32 + channel.right - channel.left))
        , mask(channel.mask)
    {
    }
    uint32_t Apply(uint32_t pixel) const { return uint32_t((uint64_t(pixel) << 32) >> shift) & mask; }
};

// Converts by the masks and shifts of the converter: every channel moves by
// the channel rule, or into luminance for a luminance-alpha destination.
template <int DstBytes, int SrcBytes, bool LuminanceDestination, bool Scaled>
void ConvertRowGeneric(const BlitConverter& converter, const BlitRowContext& rowContext)
{
    const BlitRowContext row = rowContext;
    const FoldedShift redShift(converter.red), greenShift(converter.green), blueShift(converter.blue);
    const FoldedShift alphaShift(converter.alpha), luminanceShift(converter.luminance);
    const uint32_t constant = converter.constant;
    uint8_t* dst = row.dst;
    for (int32_t i = 0; i < row.count; ++i, dst += DstBytes)
    {
        const uint32_t pixel = LoadPixel<SrcBytes>(SourcePixel<SrcBytes, Scaled>(row, i));
        // For a luminance destination these are 8-bit values for GetLuminance; otherwise they
        // already sit at their destination bits and can be OR-ed together.
        const uint32_t red = redShift.Apply(pixel);
        const uint32_t green = greenShift.Apply(pixel);
        const uint32_t blue = blueShift.Apply(pixel);
        uint32_t result = alphaShift.Apply(pixel) | constant;
        if constexpr (LuminanceDestination)
            result |= luminanceShift.Apply(GetLuminance(red, green, blue));
        else
            result |= red | green | blue;
        StorePixel<DstBytes>(dst, result);
    }
}

// Copies whole pixels of one size, so source and destination must share it; Setup takes Bytes from
// the source format alone.
template <int Bytes> void ResizeRow(const BlitConverter&, const BlitRowContext& rowContext)
{
    const BlitRowContext row = rowContext;
    uint8_t* dst = row.dst;
    for (int32_t i = 0; i < row.count; ++i, dst += Bytes)
        StorePixel<Bytes>(dst, LoadPixel<Bytes>(SourcePixel<Bytes, true>(row, i)));
}

// [destination bytes - 1][source bytes - 1][luminance destination][scaled]
using GenericTable = std::array<std::array<std::array<std::array<BlitRowFunction, 2>, 2>, 4>, 4>;

template <int Dst, int Src> constexpr void FillGenericEntries(GenericTable& table)
{
    table[Dst - 1][Src - 1][0][0] = &ConvertRowGeneric<Dst, Src, false, false>;
    table[Dst - 1][Src - 1][0][1] = &ConvertRowGeneric<Dst, Src, false, true>;
    table[Dst - 1][Src - 1][1][0] = &ConvertRowGeneric<Dst, Src, true, false>;
    table[Dst - 1][Src - 1][1][1] = &ConvertRowGeneric<Dst, Src, true, true>;
}

template <int Dst> constexpr void FillGenericRow(GenericTable& table)
{
    FillGenericEntries<Dst, 1>(table);
    FillGenericEntries<Dst, 2>(table);
    FillGenericEntries<Dst, 3>(table);
    FillGenericEntries<Dst, 4>(table);
}

constexpr GenericTable kGenericConverters = []
{
    GenericTable table{};
    FillGenericRow<1>(table);
    FillGenericRow<2>(table);
    FillGenericRow<3>(table);
    FillGenericRow<4>(table);
    return table;
}();

// LoadPixel and StorePixel handle 1 to 4 whole bytes, so a size such as 12 bits must be turned
// away before a routine is chosen.
bool HasWholePixelSize(const PixelFormat& format)
{
    const int bits = format.GetBitsPerPixel();
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
} // namespace

BlitRowFunction GetGenericConverter(int destinationBytes, int sourceBytes, bool luminanceDestination, bool scaled)
{
    if (destinationBytes < 1 || destinationBytes > 4 || sourceBytes < 1 || sourceBytes > 4)
        return nullptr;
    return kGenericConverters[destinationBytes - 1][sourceBytes - 1][luminanceDestination][scaled];
}

BlitRowFunction GetResizeRoutine(int bytesPerPixel)
{
    return DispatchPixelBytes(bytesPerPixel,
                              [](auto bytes) -> BlitRowFunction { return &ResizeRow<decltype(bytes)::value>; });
}

ChannelShift MakeFilterChannel(uint32_t mask)
{
    if (mask == 0)
        return {};
    const int highest = PixelFormat::HighestBit(mask);
    ChannelShift channel;
    if (7 - highest > 0)
        channel.left = 7 - highest;
    else
        channel.right = highest - 7;
    // Keeps only the mask bits inside the eight-bit window. Mask 0x07E0 has top bit 10, so right
    // is 3 and the window 0x07F8 keeps it whole; the ten-bit mask 0x3FF00000 gives right 22 and
    // loses its lowest two bits.
    channel.mask = mask & ((0xFFu >> channel.left) << channel.right);
    return channel;
}

void BlitConverter::Setup(const PixelFormat& destinationFormat, const PixelFormat& sourceFormat, int converterMode)
{
    *this = BlitConverter{};
    // Leaving here keeps the formats and mode at their defaults, while the size check below leaves
    // them stored; rowFunction is null either way.
    if ((destinationFormat.flagsAndBits & 0xFFF8) > 32 || (sourceFormat.flagsAndBits & 0xFFF8) > 32)
        return;
    destination = destinationFormat;
    source = sourceFormat;
    mode = converterMode;
    if (!HasWholePixelSize(destination) || !HasWholePixelSize(source))
        return;

    const int destinationIndex = FindPredefinedPixelFormat(destination);
    const int sourceIndex = FindPredefinedPixelFormat(source);
    const int destinationBytes = destination.GetBytesPerPixel();
    const int sourceBytes = source.GetBytesPerPixel();

    switch (mode)
    {
    case kBlitModeResize:
        rowFunction = GetResizeRoutine(sourceBytes);
        return;

    case kBlitModeConvert:
    case kBlitModeConvertResize:
    {
        const bool scaled = mode == kBlitModeConvertResize;
        // The fixed routines ignore the converter's shift records, which therefore stay at their
        // defaults when one is found. Equal formats give null and go on to the generic path.
        rowFunction = GetPredefinedConverter(destinationIndex, sourceIndex, scaled);
        if (rowFunction != nullptr)
            return;
        const ConversionShifts shifts = MakeConversionShifts(destination, source);
        red = shifts.red;
        green = shifts.green;
        blue = shifts.blue;
        alpha = shifts.alpha;
        luminance = shifts.luminance;
        constant = shifts.constant;
        rowFunction = GetGenericConverter(destinationBytes, sourceBytes, destination.IsLuminanceAlpha(), scaled);
        return;
    }

    case kBlitModeBilinear:
        // Filtering reads and writes the source's layout; the destination format plays no part in
        // the choice.
        rowFunction = GetPredefinedFilter(sourceIndex);
        if (rowFunction != nullptr)
            return;
        if (source.IsLuminanceAlpha())
        {
            luminance = MakeFilterChannel(source.GetLuminanceMask());
        }
        else
        {
            red = MakeFilterChannel(source.redMask);
            green = MakeFilterChannel(source.greenMask);
            blue = MakeFilterChannel(source.blueMask);
        }
        alpha = MakeFilterChannel(source.alphaMask);
        rowFunction = GetGenericFilter(sourceBytes, source.IsLuminanceAlpha());
        return;

    // kBlitModeCopy also ends here without a routine, so rowFunction must be tested before it is
    // called.
    default:
        return;
    }
}
