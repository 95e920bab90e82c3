/*
 * Parses hexadecimal text into a vector, which the fixed-size array variant then copies from.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Bytes written as hexadecimal text ("69c4e0d8..."), as known answers are.
inline std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    // Comparing i + 1 keeps empty text safe from wraparound and drops an odd last digit: "abc"
    // gives only 0xab.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

template <size_t N> std::array<uint8_t, N> ArrayFromHex(const std::string& hex)
{
    const std::vector<uint8_t> bytes = FromHex(hex);
    std::array<uint8_t, N> out = {};
    // Bytes past N are cut off; missing ones stay zero.
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}
