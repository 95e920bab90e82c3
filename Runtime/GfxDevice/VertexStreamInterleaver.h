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
    // destination holds ComputeVertexBufferSize(streams) bytes. Colours are
    // copied as stored. Any set of channels is accepted.
    static int Interleave(const VertexStreams& streams, void* destination);
};
