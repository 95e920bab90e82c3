#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingGfxDevice;

// The buffer a RecordingGfxDevice hands out: it keeps what it was given
// (the interleaved vertices, the index bytes), counts each upload in its
// device's statistics and records each operation in its device's call list
// ("UpdateVertexData 0x9 4 vertices", "Draw 6 3 strip 0 2 4 missing 0x0").
class RecordingVBO final : public VBO
{
public:
    explicit RecordingVBO(RecordingGfxDevice& device);
    ~RecordingVBO() override;

    void UpdateVertexData(const VertexStreams& streams) override;
    void UpdateIndexData(const VertexStreams& streams) override;
    void Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
              uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask missingChannels) override;
    bool MapVertexStreams(VertexStreams& outStreams) override;
    void UnmapVertexStreams() override;
    bool IsVertexBufferLost() const override { return m_Lost; }

    void SetVertexBufferLost(bool lost) { m_Lost = lost; }
    bool IsMapped() const { return m_Mapped; }

    // The interleaved vertices of the last vertex upload.
    const std::vector<uint8_t>& GetVertexBytes() const { return m_Vertices; }
    VertexChannelMask GetChannelMask() const { return m_ChannelMask; }
    int GetStride() const { return m_Stride; }
    int GetVertexCount() const { return m_VertexCount; }
    // The bytes of one channel of one vertex; empty when the channel is absent.
    std::vector<uint8_t> GetChannelBytes(int vertex, int channel) const;
    const std::vector<uint8_t>& GetIndexBytes() const { return m_Indices; }
    int GetBytesPerIndex() const { return m_BytesPerIndex; }

    // The device dies first: later operations are kept but not recorded.
    void DetachFromDevice() { m_Device = nullptr; }

private:
    void Record(const std::string& line);

    RecordingGfxDevice* m_Device;
    std::vector<uint8_t> m_Vertices;
    VertexChannelMask m_ChannelMask = 0;
    int m_Stride = 0;
    int m_VertexCount = 0;
    std::vector<uint8_t> m_Indices;
    int m_BytesPerIndex = 2;
    bool m_Mapped = false;
    bool m_Lost = false;
};
