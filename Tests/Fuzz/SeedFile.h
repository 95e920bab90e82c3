#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes one seed of a fuzzer's corpus; false when the file cannot be
// written whole.
inline bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
