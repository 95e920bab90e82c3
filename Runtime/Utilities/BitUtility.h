#pragma once

#include <cstdint>

// Index of the highest set bit, -1 for 0.
inline int HighestBit(uint32_t value)
{
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}

// The smallest power of two not below value; 1 for 0 and negative values,
// 2^30 for anything above it.
inline int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// True for 1, 2, 4, ...; false for 0 and negative values.
inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
