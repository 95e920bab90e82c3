#pragma once

#include <cstddef>
#include <cstdint>

// The vertex channels a mesh can hand the device, in their interleaved
// order. A channel mask has bit c set for channel c.
enum VertexChannel : int32_t
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal,
    kVertexChannelColor,
    kVertexChannelUV,
    kVertexChannelUV1,
    kVertexChannelTangent,
    kVertexChannelCount
};

using VertexChannelMask = uint32_t;

enum VertexChannelMaskBits : VertexChannelMask
{
    kVertexMaskPosition = 1u << kVertexChannelPosition,
    kVertexMaskNormal = 1u << kVertexChannelNormal,
    kVertexMaskColor = 1u << kVertexChannelColor,
    kVertexMaskUV = 1u << kVertexChannelUV,
    kVertexMaskUV1 = 1u << kVertexChannelUV1,
    kVertexMaskTangent = 1u << kVertexChannelTangent,
    kVertexMaskAll = (1u << kVertexChannelCount) - 1,
};

// Bytes of one element: three floats (position, normal), four bytes
// (colour), two floats (uv, uv1), four floats (tangent with handedness).
constexpr int GetVertexChannelSize(int channel)
{
    constexpr int kSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
    return kSizes[channel];
}

// Up to six separate channel arrays and the indices, as a mesh hands them to
// a buffer. A null channel is absent; a stride of 0 means the channel's
// element size. The arrays are borrowed for the call they are handed to.
struct VertexStreams
{
    void* channels[kVertexChannelCount] = {};
    uint16_t strides[kVertexChannelCount] = {};
    void* indices = nullptr;
    // 2 or 4.
    int bytesPerIndex = 2;
    int vertexCount = 0;
    int indexCount = 0;

    int GetStride(int channel) const
    {
        return strides[channel] != 0 ? strides[channel] : GetVertexChannelSize(channel);
    }
    VertexChannelMask GetChannelMask() const
    {
        VertexChannelMask mask = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
            mask |= channels[c] != nullptr ? 1u << c : 0u;
        return mask;
    }
};

// The bytes of one interleaved vertex of the channels in mask.
int GetVertexSize(VertexChannelMask mask);
// The vertex count times the vertex size of the present channels.
size_t ComputeVertexBufferSize(const VertexStreams& streams);
