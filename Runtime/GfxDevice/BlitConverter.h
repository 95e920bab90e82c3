#pragma once

#include "Runtime/GfxDevice/PixelFormat.h"

#include <cstdint>

// What one row routine call works on. Positions along the source row are
// fixed point with 16 fraction bits; they are 64-bit so that no image size
// overflows them. Routines that do not resize use only dst, src and count.
struct BlitRowContext
{
    uint8_t* dst = nullptr;
    const uint8_t* src = nullptr;
    // The row below src, or src itself at the last row (bilinear only).
    const uint8_t* nextSrc = nullptr;
    int32_t count = 0;
    uint64_t xStart = 0;
    uint64_t xStep = 0;
    // 0..0xFFFF: the weight of nextSrc (bilinear only).
    uint32_t yFraction = 0;
    // The filters read the pixel right of each sample up to this column.
    int32_t lastSourceColumn = 0;
};

struct BlitConverter;
// Row routines copy the context and the records they use into locals first:
// writes through the destination bytes may alias anything, and would make
// the compiler reload every field for every pixel.
using BlitRowFunction = void (*)(const BlitConverter& converter, const BlitRowContext& row);

enum BlitConverterMode
{
    kBlitModeCopy = 0,
    kBlitModeResize = 1,
    kBlitModeConvert = 2,
    kBlitModeConvertResize = 3,
    kBlitModeBilinear = 5,
};

// The prepared copy between two formats: shift records for red, green, blue
// and alpha, a fifth for luminance, a constant OR-ed into every written pixel
// and the routine that does one row.
struct BlitConverter
{
    ChannelShift red;
    ChannelShift green;
    ChannelShift blue;
    ChannelShift alpha;
    ChannelShift luminance;
    uint32_t constant = 0;
    PixelFormat destination;
    PixelFormat source;
    int32_t mode = 0;
    BlitRowFunction rowFunction = nullptr;

    // Prepares the converter for the mode; leaves rowFunction null when the
    // formats cannot be handled (more than 32 bits, pixels of no whole size).
    void Setup(const PixelFormat& destinationFormat, const PixelFormat& sourceFormat, int converterMode);
};

// The channel moves of a conversion: a luminance source gives its luminance
// to every colour channel; a luminance destination takes 8-bit colour
// channels and sums them into its luminance; a source without alpha gives
// opaque pixels.
struct ConversionShifts
{
    ChannelShift red, green, blue, alpha, luminance;
    uint32_t constant = 0;
};

constexpr ConversionShifts MakeConversionShifts(const PixelFormat& destination, const PixelFormat& source)
{
    const bool luminanceSource = source.IsLuminanceAlpha();
    const bool luminanceDestination = destination.IsLuminanceAlpha();
    ConversionShifts shifts;
    shifts.red = MakeChannelShift(luminanceSource ? source.GetLuminanceMask() : source.redMask,
                                  luminanceDestination ? 0xFF : destination.redMask);
    shifts.green = MakeChannelShift(luminanceSource ? source.GetLuminanceMask() : source.greenMask,
                                    luminanceDestination ? 0xFF : destination.greenMask);
    shifts.blue = MakeChannelShift(source.blueMask, luminanceDestination ? 0xFF : destination.blueMask);
    shifts.alpha = MakeChannelShift(source.alphaMask, destination.alphaMask);
    if (luminanceDestination)
        shifts.luminance = MakeChannelShift(0xFF, destination.GetLuminanceMask());
    shifts.constant = source.alphaMask == 0 ? destination.alphaMask : 0;
    return shifts;
}

// Routines for the pairs of predefined formats with fixed shifts, or null
// (equal formats, indices out of range).
BlitRowFunction GetPredefinedConverter(int destinationIndex, int sourceIndex, bool scaled);
// Generic routines by pixel sizes (1..4 bytes each).
BlitRowFunction GetGenericConverter(int destinationBytes, int sourceBytes, bool luminanceDestination, bool scaled);
// Nearest resize without conversion, by pixel size.
BlitRowFunction GetResizeRoutine(int bytesPerPixel);
// Bilinear filters: the fixed ones for R5G6B5, R8G8B8, A1R5G5B5, A4R4G4B4
// and A8R8G8B8 (null for the other indices), the generic one by pixel size
// and layout.
BlitRowFunction GetPredefinedFilter(int formatIndex);
BlitRowFunction GetGenericFilter(int bytesPerPixel, bool luminanceAlpha);

// The bilinear filters keep one record per channel in the same fields: the
// eight bits whose top bit is the channel's top bit are read as
// ((pixel >> right) << left) & 0xFF and written back as
// ((value >> left) << right) & mask. An empty mask reads and writes nothing.
ChannelShift MakeFilterChannel(uint32_t mask);
