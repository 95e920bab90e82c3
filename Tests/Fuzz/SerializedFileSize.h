#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Most mutations change a file's length and so fail the reader's file-size
// test: the same bytes with the header's big-endian size (bytes 4 to 7) made
// right reach the metadata and the objects. Needs at least the 12-byte
// header.
inline std::vector<uint8_t> WithHeaderFileSize(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> fixed(data, data + size);
    const uint32_t length = uint32_t(size);
    fixed[4] = uint8_t(length >> 24);
    fixed[5] = uint8_t(length >> 16);
    fixed[6] = uint8_t(length >> 8);
    fixed[7] = uint8_t(length);
    return fixed;
}
