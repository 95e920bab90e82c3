#pragma once

#include <cstdint>

// Wraps every datagram of a connection whose key is set, between the
// reliability layer and the socket. The layer keeps 16 bytes of each
// datagram's budget for it.
class DatagramEnvelope
{
public:
    // The most bytes Seal adds to a payload.
    static constexpr int kMaxGrowth = 21;

    virtual ~DatagramEnvelope() = default;
    // Writes the sealed form of `length` payload bytes into `out` (room for
    // length + kMaxGrowth bytes) and returns its length.
    virtual int Seal(const uint8_t* payload, int length, uint8_t* out) = 0;
    // Opens a received datagram in place. Returns the payload's length and
    // sets outPayload to its first byte within `data`, or returns -1 when
    // the datagram is not a sealed one of this key (it is then rejected).
    virtual int Open(uint8_t* data, int length, const uint8_t*& outPayload) = 0;
};
