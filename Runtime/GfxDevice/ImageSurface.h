#pragma once

#include "Runtime/GfxDevice/PixelFormat.h"

#include <cstddef>
#include <cstdint>

// A view of pixel memory that owns nothing: rows of width pixels, pitch bytes
// apart, inside a buffer of bufferSize bytes. Pixels of 1 to 4 bytes are read
// and written as little-endian integers.
struct ImageSurface
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    PixelFormat format;
    uint8_t* pixels = nullptr;
    size_t bufferSize = 0;

    ImageSurface() = default;
    ImageSurface(int32_t width, int32_t height, int32_t pitch, const PixelFormat& format, uint8_t* pixels,
                 size_t bufferSize)
        : width(width)
        , height(height)
        , pitch(pitch)
        , format(format)
        , pixels(pixels)
        , bufferSize(bufferSize)
    {
    }

    // Nothing to read or write: no width, height or pixels.
    bool IsEmpty() const { return width == 0 || height == 0 || pixels == nullptr; }

    // Every row lies inside the buffer (computed in 64 bits). A negative
    // size or pitch never fits.
    bool FitsBuffer() const
    {
        if (width < 0 || height < 0 || pitch < 0)
            return false;
        if (IsEmpty())
            return true;
        const int64_t rowBytes = int64_t(width) * format.GetBytesPerPixel();
        const int64_t extent = int64_t(height - 1) * pitch + rowBytes;
        return uint64_t(extent) <= uint64_t(bufferSize);
    }
};
