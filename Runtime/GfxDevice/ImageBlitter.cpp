/*
 * Copies, converts, resizes, fills and flips pixel rows. Blit validates both surfaces and derives
 * a mode from their formats and sizes; a plain copy goes straight to memcpy, and other modes fetch
 * a converter whose row function runs once per destination row. Fill and FlipVertical work on the
 * surface directly, without a converter. The converters live in one static cache, and a later
 * GetConverter call may overwrite the entry an earlier pointer refers to, so use the pointer
 * before asking for another.
 */
#include "Runtime/GfxDevice/ImageBlitter.h"

#include "Runtime/GfxDevice/BlitConverter.h"
#include "Runtime/GfxDevice/BlitPixelAccess.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// Four values of the low two mode bits times 16 format slots; the slot computation in GetConverter
// relies on this size.
constexpr int kConverterCacheSlots = 64;

struct ConverterCache
{
    std::array<BlitConverter, kConverterCacheSlots> converters;
    std::array<bool, kConverterCacheSlots> used = {};
};

ConverterCache& GetConverterCache()
{
    static ConverterCache s_Cache;
    return s_Cache;
}

// Only selects a slot, so collisions are harmless: GetConverter compares the full formats. An
// empty mask contributes -1. For A8R8G8B8 the result is 31 ^ 7 ^ 15 ^ 23 ^ 4 = 4.
uint32_t HashFormat(const PixelFormat& format)
{
    return uint32_t(PixelFormat::HighestBit(format.alphaMask) ^ PixelFormat::HighestBit(format.blueMask) ^
                    PixelFormat::HighestBit(format.greenMask) ^ PixelFormat::HighestBit(format.redMask) ^
                    format.GetBytesPerPixel());
}

bool CheckFits(const ImageSurface& surface, const char* role)
{
    if (surface.FitsBuffer())
        return true;
    ErrorString(FormatString("ImageBlitter: %s surface of %d x %d pixels with pitch %d does not fit its %llu bytes",
                             role, surface.width, surface.height, surface.pitch,
                             static_cast<unsigned long long>(surface.bufferSize)));
    return false;
}

// Positions along one axis in fixed point with 16 fraction bits.
struct AxisSteps
{
    uint64_t start;
    uint64_t step;
};

// Starting half a step in samples the middle of each span and keeps the last position inside the
// source. Going from 4 to 2 gives step 2.0 and start 1.0, so pixels 1 and 3; from 2 to 4 gives
// step 0.5 and start 0.25, so pixels 0, 0, 1, 1.
AxisSteps NearestSteps(int64_t sourceSize, int64_t destinationSize)
{
    const uint64_t step = uint64_t(sourceSize * 65536 / destinationSize);
    return {step / 2, step};
}

// Enlarging maps the first and last destination pixels exactly onto the
// first and last source pixels; shrinking samples the middle of each span.
AxisSteps BilinearSteps(int64_t sourceSize, int64_t destinationSize)
{
    if (destinationSize < sourceSize)
    {
        // From 4 to 2 the step is 2.0 and the start 1.0 - 0.5, so positions 0.5 and 2.5 blend
        // pixels 0 with 1 and 2 with 3. The step is at least 1.0 here, so the start cannot go
        // negative.
        const int64_t step = sourceSize * 65536 / destinationSize;
        return {uint64_t(step / 2 - 32768), uint64_t(step)};
    }
    // From 3 to 5 the step is 2.0 / 4 = 0.5, giving 0, 0.5, 1, 1.5 and 2. The max avoids dividing
    // by zero for a single destination pixel.
    return {0, uint64_t((sourceSize * 65536 - 65536) / std::max<int64_t>(destinationSize - 1, 1))};
}

// Needs equal formats, since the source's pixel size serves both sides. Rows are copied one by one
// because the pitches may differ, and the two memory ranges must not overlap, as memcpy requires.
void CopyRows(const ImageSurface& destination, const ImageSurface& source)
{
    const size_t rowBytes = size_t(std::min(destination.width, source.width)) * source.format.GetBytesPerPixel();
    const int rows = std::min(destination.height, source.height);
    uint8_t* dst = destination.pixels;
    const uint8_t* src = source.pixels;
    for (int y = 0; y < rows; ++y, dst += destination.pitch, src += source.pitch)
        std::memcpy(dst, src, rowBytes);
}

void ConvertRows(const BlitConverter& converter, const ImageSurface& destination, const ImageSurface& source)
{
    BlitRowContext row;
    row.count = std::min(destination.width, source.width);
    row.dst = destination.pixels;
    row.src = source.pixels;
    const int rows = std::min(destination.height, source.height);
    for (int y = 0; y < rows; ++y, row.dst += destination.pitch, row.src += source.pitch)
        converter.rowFunction(converter, row);
}

void ResizeRows(const BlitConverter& converter, const ImageSurface& destination, const ImageSurface& source)
{
    // Taken from the converter because GetConverter may have reduced a converting bilinear request
    // to nearest.
    const bool bilinear = converter.mode == kBlitModeBilinear;
    const AxisSteps x =
        bilinear ? BilinearSteps(source.width, destination.width) : NearestSteps(source.width, destination.width);
    const AxisSteps y =
        bilinear ? BilinearSteps(source.height, destination.height) : NearestSteps(source.height, destination.height);
    BlitRowContext row;
    row.count = destination.width;
    row.xStart = x.start;
    row.xStep = x.step;
    row.lastSourceColumn = source.width - 1;
    row.dst = destination.pixels;
    const int64_t lastRow = source.height - 1;
    for (int r = 0; r < destination.height; ++r, row.dst += destination.pitch)
    {
        const uint64_t position = y.start + uint64_t(r) * y.step;
        const int64_t sourceRow = int64_t(position >> 16);
        row.src = source.pixels + sourceRow * source.pitch;
        // The last row is its own neighbour, so blending never reads below the source.
        row.nextSrc = sourceRow < lastRow ? row.src + source.pitch : row.src;
        // The low 16 bits are the weight between the rows: position 98304 is 1.5, so row 1 with
        // fraction 32768.
        row.yFraction = uint32_t(position & 0xFFFF);
        converter.rowFunction(converter, row);
    }
}

template <int Bytes> void FillRows(const ImageSurface& surface, uint32_t value, uint32_t writeMask)
{
    // Bits outside writeMask survive: pixel 0xF123 with mask 0x0FFF and value 0x0ABC becomes
    // 0xFABC.
    const uint32_t bits = value & writeMask;
    uint8_t* rowStart = surface.pixels;
    for (int y = 0; y < surface.height; ++y, rowStart += surface.pitch)
    {
        uint8_t* pixel = rowStart;
        for (int x = 0; x < surface.width; ++x, pixel += Bytes)
            StorePixel<Bytes>(pixel, (LoadPixel<Bytes>(pixel) & ~writeMask) | bits);
    }
}

// Bytes swapped per row: whole 16-bit or 32-bit units for the component
// kinds, whole pixels of 1 to 4 bytes for integer formats, 0 for anything else.
int64_t GetFlipRowBytes(const ImageSurface& surface)
{
    const uint32_t flags = surface.format.flagsAndBits;
    const int64_t rowBytes = int64_t(surface.width) * surface.format.GetBytesPerPixel();
    if (flags & PixelFormat::kComponents16Bit)
        return rowBytes / 2 * 2;
    if (flags & PixelFormat::kComponents32Bit)
        return rowBytes / 4 * 4;
    if ((flags & PixelFormat::kInteger) && surface.format.GetBytesPerPixel() >= 1 &&
        surface.format.GetBytesPerPixel() <= 4)
        return rowBytes;
    return 0;
}
} // namespace

const BlitConverter* ImageBlitter::GetConverter(int mode, const PixelFormat& destination, const PixelFormat& source)
{
    // Converting and resizing at once is always nearest.
    if (mode & kBlitModeConvert)
        mode &= ~4;
    // Doubling the source hash usually separates a pair from its reverse: A8R8G8B8 to R5G6B5 lands
    // on 4 within its mode's 16 slots, the reverse on 12.
    const uint32_t slot = uint32_t(mode & 3) * 16 + ((HashFormat(source) * 2 ^ HashFormat(destination)) & 15);
    ConverterCache& cache = GetConverterCache();
    BlitConverter& converter = cache.converters[slot];
    // A slot holds one converter, so a different mode or pair that hashes here replaces it.
    if (!cache.used[slot] || converter.mode != mode || !converter.source.IsSame(source) ||
        !converter.destination.IsSame(destination))
    {
        converter.Setup(destination, source, mode);
        // Setup stores the mode only for formats it takes: keep the key whole
        // so a refused pair is not prepared again.
        converter.mode = mode;
        converter.source = source;
        converter.destination = destination;
        cache.used[slot] = true;
    }
    return converter.rowFunction != nullptr ? &converter : nullptr;
}

void ImageBlitter::Blit(const ImageSurface& destination, const ImageSurface& source, BlitScaleMode scaleMode)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    if (!CheckFits(destination, "destination") || !CheckFits(source, "source"))
        return;

    const bool sizeDiffers = destination.width != source.width || destination.height != source.height;
    int mode = destination.format.IsSame(source.format) ? kBlitModeCopy : kBlitModeConvert;
    // Steps from copy or convert to its nearest variant. With equal sizes the scale mode has no
    // effect, and the pixels are simply copied or converted.
    if (scaleMode == kBlitScaleNearest && sizeDiffers)
        mode += 1;
    if (scaleMode == kBlitScaleBilinear && sizeDiffers)
        mode |= kBlitModeBilinear;

    // Handled before the integer test so that float surfaces of the same format can still be
    // copied.
    if (mode == kBlitModeCopy)
    {
        CopyRows(destination, source);
        return;
    }
    if (!destination.format.IsInteger() || !source.format.IsInteger())
        return;
    const BlitConverter* converter = GetConverter(mode, destination.format, source.format);
    if (converter == nullptr)
        return;
    if (converter->mode == kBlitModeConvert)
        ConvertRows(*converter, destination, source);
    else
        ResizeRows(*converter, destination, source);
}

void ImageBlitter::Fill(const ImageSurface& surface, uint32_t color, int channels)
{
    if (surface.IsEmpty() || !CheckFits(surface, "filled"))
        return;
    const PixelFormat& format = surface.format;
    if (!format.IsInteger())
        return;

    uint32_t writeMask = 0;
    uint32_t value = 0;
    // A format without alpha has an empty mask, for which the shift yields 0.
    const uint32_t alpha = MakeChannelShift(0xFF000000, format.alphaMask).Apply(color);
    if (format.IsLuminanceAlpha())
    {
        // Alpha8 comes here with an empty luminance mask, so kFillColor alone changes nothing in
        // it.
        writeMask = ((channels & kFillColor) ? format.GetLuminanceMask() : 0) |
                    ((channels & kFillAlpha) ? format.alphaMask : 0);
        const uint32_t luminance = GetLuminance((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
        value = MakeChannelShift(0xFF, format.GetLuminanceMask()).Apply(luminance) | alpha;
    }
    else
    {
        writeMask =
            ((channels & kFillColor) ? format.GetColorMasks() : 0) | ((channels & kFillAlpha) ? format.alphaMask : 0);
        // Each channel keeps its top bits: for RGB565, color 0x804020 gives 0x8000 | 0x0200 |
        // 0x0004 = 0x8204.
        value = MakeChannelShift(0xFF0000, format.redMask).Apply(color) |
                MakeChannelShift(0xFF00, format.greenMask).Apply(color) |
                MakeChannelShift(0xFF, format.blueMask).Apply(color) | alpha;
    }
    DispatchPixelBytes(format.GetBytesPerPixel(),
                       [&](auto bytes)
                       {
                           FillRows<decltype(bytes)::value>(surface, value, writeMask);
                           return 0;
                       });
}

void ImageBlitter::FlipVertical(const ImageSurface& surface)
{
    if (surface.IsEmpty() || !CheckFits(surface, "flipped"))
        return;
    const int64_t rowBytes = GetFlipRowBytes(surface);
    if (rowBytes == 0)
        return;
    uint8_t* top = surface.pixels;
    uint8_t* bottom = surface.pixels + int64_t(surface.height - 1) * surface.pitch;
    // Stops when the pointers meet, so the middle row of an odd height stays put: 5 rows swap 0
    // with 4 and 1 with 3. Bytes between the row's end and the pitch are not touched.
    for (; top < bottom; top += surface.pitch, bottom -= surface.pitch)
        std::swap_ranges(top, top + rowBytes, bottom);
}
