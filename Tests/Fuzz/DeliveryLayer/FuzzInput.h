#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fuzzer's input is a run of arrivals: one byte that moves the clock on
// by that many 50 ms steps, two bytes of length (lowest first), then the
// datagram. A length past the input's end takes what is left.
inline constexpr uint64_t kFuzzStepMicroseconds = 50000;

struct FuzzArrival
{
    uint8_t steps;
    std::vector<uint8_t> datagram;
};

inline void AppendArrival(std::vector<uint8_t>& input, const FuzzArrival& arrival)
{
    input.push_back(arrival.steps);
    input.push_back(uint8_t(arrival.datagram.size()));
    input.push_back(uint8_t(arrival.datagram.size() >> 8));
    input.insert(input.end(), arrival.datagram.begin(), arrival.datagram.end());
}
