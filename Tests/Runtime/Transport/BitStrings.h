#pragma once

#include "Runtime/Transport/BitBuffer.h"

#include <string>

// The content of a stream as a string of '0' and '1', first bit first.
inline std::string BitString(const BitBuffer& stream)
{
    std::string bits;
    for (int i = 0; i < stream.GetBitsUsed(); ++i)
        bits += (stream.GetData()[i / 8] & (0x80 >> (i % 8))) != 0 ? '1' : '0';
    return bits;
}

// Drops the spaces that golden strings use to show the fields.
inline std::string Compact(std::string bits)
{
    std::erase(bits, ' ');
    return bits;
}
