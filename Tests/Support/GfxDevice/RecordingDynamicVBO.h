#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RecordingGfxDevice;

// The dynamic buffer of a RecordingGfxDevice: hands out memory like a device
// would, keeps what the last released chunk holds and records each operation
// in its device's call list ("GetChunk 0x5 4 6 mode 0", "ReleaseChunk 4 6",
// "DrawChunk 0x5 4 6 mode 0", or "DrawChunk nothing" for a chunk that is not
// drawn).
class RecordingDynamicVBO final : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(RecordingGfxDevice& device);

    bool GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int vertexCount, int indexCount) override;
    void DrawChunk(const ChannelBinding& binding) override;

    // The released chunk: its channels, interleaved vertices and indices.
    VertexChannelMask GetChannelMask() const { return m_ChannelMask; }
    DynamicVBORenderMode GetMode() const { return m_Mode; }
    int GetStride() const { return GetVertexSize(m_ChannelMask); }
    std::vector<uint8_t> GetVertexBytes() const;
    // The released vertices read as records of the caller's vertex layout.
    template <class Vertex> std::vector<Vertex> GetVerticesAs() const
    {
        const std::vector<uint8_t> bytes = GetVertexBytes();
        std::vector<Vertex> vertices(bytes.size() / sizeof(Vertex));
        std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(Vertex));
        return vertices;
    }
    std::vector<uint16_t> GetIndices() const;

private:
    RecordingGfxDevice& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    VertexChannelMask m_ChannelMask = 0;
    DynamicVBORenderMode m_Mode = kDrawIndexedTriangles;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
};
