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

// The power of two nearest to value, the larger one on a tie (6 gives 8);
// 0 gives 0. Taken on the value's 32 bits, so a value above 2^31 gives 0.
inline uint32_t ClosestPowerOfTwo(uint32_t value)
{
    uint32_t above = value - 1;
    above |= above >> 1;
    above |= above >> 2;
    above |= above >> 4;
    above |= above >> 8;
    above |= above >> 16;
    ++above;
    const uint32_t below = above >> 1;
    return value - below < above - value ? below : above;
}

// True for 1, 2, 4, ...; false for 0 and negative values.
inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
