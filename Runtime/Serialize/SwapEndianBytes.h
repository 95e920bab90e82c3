#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Byte order reversal of stored values. Serialized data is little-endian; a
// file written in the other byte order is read through these.

inline void SwapEndianBytes16(void* value)
{
    uint16_t v;
    std::memcpy(&v, value, 2);
    v = __builtin_bswap16(v);
    std::memcpy(value, &v, 2);
}

inline void SwapEndianBytes32(void* value)
{
    uint32_t v;
    std::memcpy(&v, value, 4);
    v = __builtin_bswap32(v);
    std::memcpy(value, &v, 4);
}

// Reverses all eight bytes: the two 32-bit halves trade places and each is
// reversed. A double read from a swapped file goes through this.
inline void SwapEndianBytes64(void* value)
{
    uint64_t v;
    std::memcpy(&v, value, 8);
    v = __builtin_bswap64(v);
    std::memcpy(value, &v, 8);
}

// Reverses a value of 1, 2, 4 or 8 bytes in place; single bytes stay as they
// are.
template <class T> inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values can be byte-reversed");
    if constexpr (sizeof(T) == 2)
        SwapEndianBytes16(&value);
    else if constexpr (sizeof(T) == 4)
        SwapEndianBytes32(&value);
    else if constexpr (sizeof(T) == 8)
        SwapEndianBytes64(&value);
    else
        static_assert(sizeof(T) == 1, "no byte reversal for this width");
}

// Reverses count elements of elementSize bytes (2 or 4) in place; data that
// is stored as raw bytes but holds wider values goes through this.
inline void SwapEndianArray(void* data, int elementSize, size_t count)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        if (elementSize == 2)
            SwapEndianBytes16(bytes + i * 2);
        else if (elementSize == 4)
            SwapEndianBytes32(bytes + i * 4);
    }
}
