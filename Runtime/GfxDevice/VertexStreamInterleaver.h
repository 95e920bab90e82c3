#pragma once

#include "Runtime/GfxDevice/VertexStreams.h"

#include <cstdint>

// Turns separate channel arrays into the one vertex layout of the device
// buffers.
class VertexStreamInterleaver
{
public:
    // Writes the present channels of every vertex of streams into
    // destination, in channel order and tightly packed, and answers the
    // vertex size (0, with nothing written, when no channel is present).
    // destination holds ComputeVertexBufferSize(streams) bytes. With
    // swapColorBytes the red and blue bytes of each colour trade places
    // (for hardware that reads colours the other way round). Any set of
    // channels is accepted: the common sets run through a copy loop made
    // for their layout, the rest through one loop per channel.
    static int Interleave(const VertexStreams& streams, void* destination, bool swapColorBytes = false);

    // Whether this channel set has a copy loop of its own.
    static bool HasDedicatedRoutine(VertexChannelMask mask);
};
