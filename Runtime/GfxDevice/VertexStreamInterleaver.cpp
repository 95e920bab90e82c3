#include "Runtime/GfxDevice/VertexStreamInterleaver.h"

#include <cstring>

int GetVertexSize(VertexChannelMask mask)
{
    int size = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((mask & (1u << c)) != 0)
            size += GetVertexChannelSize(c);
    }
    return size;
}

size_t ComputeVertexBufferSize(const VertexStreams& streams)
{
    const int vertexCount = streams.vertexCount > 0 ? streams.vertexCount : 0;
    return size_t(vertexCount) * size_t(GetVertexSize(streams.GetChannelMask()));
}

int VertexStreamInterleaver::Interleave(const VertexStreams& streams, void* destination)
{
    const int stride = GetVertexSize(streams.GetChannelMask());
    if (stride == 0 || streams.vertexCount <= 0)
        return stride;
    // One pass per channel: every channel set, sizes included, takes the
    // same path.
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const uint8_t* source = static_cast<const uint8_t*>(streams.channels[c]);
        if (source == nullptr)
            continue;
        const size_t size = size_t(GetVertexChannelSize(c));
        const size_t sourceStride = size_t(streams.GetStride(c));
        uint8_t* out = static_cast<uint8_t*>(destination) + offset;
        for (int v = 0; v < streams.vertexCount; ++v)
        {
            std::memcpy(out, source, size);
            out += stride;
            source += sourceStride;
        }
        offset += int(size);
    }
    return stride;
}
