#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Sha1Value = std::array<uint8_t, 20>;

// SHA-1 of `length` bytes. Any thread.
Sha1Value ComputeSha1(const uint8_t* data, size_t length);
