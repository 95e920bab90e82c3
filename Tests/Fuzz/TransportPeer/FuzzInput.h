#pragma once

#include "Tests/Fuzz/FuzzSteps.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The fuzzer's input is a run of steps (read by FuzzStepReader): what to do,
// two arguments, and a block.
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
    // a even: the block opened as a sealed datagram of a fixed key; a odd:
    // the block sealed and opened again, which must give it back.
    Sealed = 5,
};
inline constexpr int kPeerFuzzStepKinds = 6;

// The fuzzer's peer accepts secure connections with a key of these primes
// (little-endian), so its challenges are the same on every run.
inline constexpr uint8_t kPeerFuzzPrimeP[16] = {0x93, 0xce, 0xab, 0x90, 0x78, 0x56, 0x34, 0x12,
                                                0xef, 0xcd, 0xab, 0x90, 0x78, 0x56, 0x34, 0x92};
inline constexpr uint8_t kPeerFuzzPrimeQ[16] = {0x6d, 0x44, 0x65, 0x87, 0xa9, 0xcb, 0xed, 0x0f,
                                                0x21, 0x43, 0x65, 0x87, 0xa9, 0xcb, 0xed, 0xcf};
inline constexpr uint64_t kPeerFuzzStepMilliseconds = 50;
inline constexpr int kPeerFuzzSenders = 8;

inline void AppendPeerFuzzStep(std::vector<uint8_t>& input, PeerFuzzStep step, uint8_t a, uint8_t b,
                               const std::vector<uint8_t>& block)
{
    AppendFuzzStep(input, uint8_t(step), a, b, block);
}
