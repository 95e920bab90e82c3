#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fuzzer's input is a run of steps of five bytes and a block: what to do,
// two arguments, and the block's length (lowest byte first), then the block.
// A length past the input's end takes what is left.
enum class PeerFuzzStep : uint8_t
{
    Datagram = 0,    // a datagram from sender `a` on socket `b`
    SlotMessage = 1, // a message completed by slot `a`'s layer
    Cycle = 2,       // the clock moves on by `a` steps of 50 ms, then one cycle
    Application = 3, // the application's call `a` with argument `b`
    // a even: the block dispatched as a remote procedure call from sender
    // `b`; a odd: a call of procedure `a / 2 % 4` with the block as its
    // parameters, to sender `b` (a broadcast when b's top bit is set).
    RemoteCall = 4,
};
inline constexpr int kPeerFuzzStepKinds = 5;
inline constexpr uint64_t kPeerFuzzStepMilliseconds = 50;
inline constexpr int kPeerFuzzSenders = 8;

inline void AppendPeerFuzzStep(std::vector<uint8_t>& input, PeerFuzzStep step, uint8_t a, uint8_t b,
                               const std::vector<uint8_t>& block)
{
    input.push_back(uint8_t(step));
    input.push_back(a);
    input.push_back(b);
    input.push_back(uint8_t(block.size()));
    input.push_back(uint8_t(block.size() >> 8));
    input.insert(input.end(), block.begin(), block.end());
}
