#pragma once

#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Bytes that a 32-bit linear generator fills: the same on every run, and
// coded by LZMA to about their own size.
inline std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

inline std::vector<uint8_t> TextBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Three files over two levels: the first level needs "level0" only.
inline WebArchiveWriter TwoLevelArchive()
{
    WebArchiveWriter writer;
    writer.AddFile("level0", NoiseBytes(3000, 1));
    writer.AddLevelAtFilesSoFar(1);
    writer.AddFile("sharedassets0", TextBytes(std::string(5000, 'a') + "tail"));
    writer.AddFile("Folder/Named File", NoiseBytes(20000, 2));
    writer.AddLevelAtFilesSoFar(2);
    return writer;
}
