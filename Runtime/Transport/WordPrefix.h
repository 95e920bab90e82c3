#pragma once

#include <cstdint>
#include <cstring>

// The first `count` (0 to 8) bytes at `at` as a word in memory order, and
// the word's first `count` bytes stored back. A copy of variable length goes
// through memory and stalls the access after it; a whole word, which the bit
// stream nearly always has room for, stays in a register.
inline uint64_t LoadWordPrefix(const uint8_t* at, int count)
{
    uint64_t word = 0;
    if (count == 8)
    {
        std::memcpy(&word, at, 8);
        return word;
    }
    for (int i = 0; i < count; ++i)
        word |= uint64_t(at[i]) << (8 * i);
    return word;
}

inline void StoreWordPrefix(uint8_t* at, uint64_t word, int count)
{
    if (count == 8)
    {
        std::memcpy(at, &word, 8);
        return;
    }
    for (int i = 0; i < count; ++i)
        at[i] = uint8_t(word >> (8 * i));
}
