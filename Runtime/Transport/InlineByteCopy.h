#pragma once

#include <cstdint>
#include <cstring>

// Copies `count` bytes (none when count is below 1) between buffers that do
// not overlap, with moves of fixed sizes the compiler keeps inline. Message
// data is mostly a few dozen to a few hundred bytes, where a call into the C
// library costs about as much as the copy itself. A length that is not a
// multiple of the move ends with one move that overlaps the one before it.

// kMove to 2 * kMove bytes: the first kMove and the last kMove.
template <int kMove> [[gnu::always_inline]] inline void CopyTwoMoves(uint8_t* to, const uint8_t* from, int count)
{
    std::memcpy(to, from, kMove);
    std::memcpy(to + count - kMove, from + count - kMove, kMove);
}

[[gnu::always_inline]] inline void CopyBytesInline(uint8_t* to, const uint8_t* from, int count)
{
    if (count > 64)
    {
        for (int at = 0; at < count - 64; at += 64)
            std::memcpy(to + at, from + at, 64);
        std::memcpy(to + count - 64, from + count - 64, 64);
    }
    else if (count >= 32)
        CopyTwoMoves<32>(to, from, count);
    else if (count >= 16)
        CopyTwoMoves<16>(to, from, count);
    else if (count >= 8)
        CopyTwoMoves<8>(to, from, count);
    else if (count >= 4)
        CopyTwoMoves<4>(to, from, count);
    else if (count > 0)
    {
        // 1 to 3 bytes: the first, the middle and the last, some the same.
        to[0] = from[0];
        to[count >> 1] = from[count >> 1];
        to[count - 1] = from[count - 1];
    }
}
