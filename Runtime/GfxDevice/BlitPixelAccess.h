#pragma once

#include "Runtime/GfxDevice/BlitConverter.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Pixels of 1 to 4 bytes as little-endian integers, read and written
// without alignment assumptions; shared by the blitter's row routines.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian integers");

template <int Bytes> inline uint32_t LoadPixel(const uint8_t* pixel)
{
    static_assert(Bytes >= 1 && Bytes <= 4);
    if constexpr (Bytes == 1)
    {
        return pixel[0];
    }
    else if constexpr (Bytes == 3)
    {
        return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16;
    }
    else
    {
        using Word = std::conditional_t<Bytes == 2, uint16_t, uint32_t>;
        Word word;
        std::memcpy(&word, pixel, Bytes);
        return word;
    }
}

template <int Bytes> inline void StorePixel(uint8_t* pixel, uint32_t value)
{
    static_assert(Bytes >= 1 && Bytes <= 4);
    if constexpr (Bytes == 1)
    {
        pixel[0] = uint8_t(value);
    }
    else if constexpr (Bytes == 3)
    {
        pixel[0] = uint8_t(value);
        pixel[1] = uint8_t(value >> 8);
        pixel[2] = uint8_t(value >> 16);
    }
    else
    {
        using Word = std::conditional_t<Bytes == 2, uint16_t, uint32_t>;
        const Word word = Word(value);
        std::memcpy(pixel, &word, Bytes);
    }
}

// The source pixel that destination pixel i of the row reads: pixel i when
// not resizing, else the column under its fixed-point position.
template <int Bytes, bool Scaled> inline const uint8_t* SourcePixel(const BlitRowContext& row, int32_t i)
{
    if constexpr (Scaled)
        return row.src + ((row.xStart + uint64_t(i) * row.xStep) >> 16) * Bytes;
    else
        return row.src + int64_t(i) * Bytes;
}

// Calls function(bytes) with the pixel size as a compile-time constant; 0 for
// sizes other than 1 to 4 bytes.
template <typename Function> auto DispatchPixelBytes(int bytes, Function&& function)
{
    switch (bytes)
    {
    case 1:
        return function(std::integral_constant<int, 1>{});
    case 2:
        return function(std::integral_constant<int, 2>{});
    case 3:
        return function(std::integral_constant<int, 3>{});
    case 4:
        return function(std::integral_constant<int, 4>{});
    default:
        return decltype(function(std::integral_constant<int, 1>{})){};
    }
}
