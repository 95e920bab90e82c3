#pragma once

#include "Runtime/GfxDevice/IndexRangeCheck.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <vector>

class GfxDeviceGL;

// Where one fill of a buffer left its vertices: per channel the byte offset
// (from the buffer start or a memory address) and the interleaved stride; an
// absent channel has offset 0.
struct VertexLayoutGL
{
    uintptr_t offsets[kVertexChannelCount] = {};
    int strides[kVertexChannelCount] = {};

    // Fills the offsets of the channels in mask, packed from base.
    void Set(VertexChannelMask mask, uintptr_t base, int stride);
    void Clear() { *this = VertexLayoutGL{}; }
};

// A VBO in OpenGL buffer objects: the vertices interleaved in one array
// buffer behind a 32-byte pad (so no channel offset is 0), the indices in an
// element buffer behind an 8-byte pad. Refills orphan the old storage so the
// driver never waits for a draw still reading it.
class BufferVBOGL final : public VBO
{
public:
    explicit BufferVBOGL(GfxDeviceGL& device);
    ~BufferVBOGL() override;

    void UpdateVertexData(const VertexStreams& streams) override;
    void UpdateIndexData(const VertexStreams& streams) override;
    void Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
              uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask missingChannels) override;
    bool MapVertexStreams(VertexStreams& outStreams) override;
    void UnmapVertexStreams() override;
    bool IsVertexBufferLost() const override { return false; }

private:
    GfxDeviceGL& m_Device;
    unsigned m_VertexBuffer = 0;
    unsigned m_IndexBuffer = 0;
    int64_t m_VertexBufferSize = 0;
    int m_VertexCount = 0;
    VertexChannelMask m_Channels = 0;
    VertexLayoutGL m_Layout;
    // 0 without index data.
    uint32_t m_IndexOffset = 0;
    IndexRangeCheck m_IndexCheck;
    bool m_Mapped = false;
};

// A VBO in client memory for drivers without buffer objects: the owner's
// arrays are drawn in place, or an interleaved copy of them when the owner
// says its streams are temporary (SetOwnsCopy).
class ClientVBOGL final : public VBO
{
public:
    explicit ClientVBOGL(GfxDeviceGL& device);

    void UpdateVertexData(const VertexStreams& streams) override;
    void UpdateIndexData(const VertexStreams& streams) override;
    void Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
              uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask missingChannels) override;
    bool MapVertexStreams(VertexStreams& outStreams) override;
    void UnmapVertexStreams() override { m_Mapped = false; }
    bool IsVertexBufferLost() const override { return false; }

private:
    GfxDeviceGL& m_Device;
    VertexStreams m_Streams;
    std::vector<uint8_t> m_Copy;
    const void* m_Indices = nullptr;
    IndexRangeCheck m_IndexCheck;
    bool m_Mapped = false;
};

// The device's dynamic buffer, in client memory that only grows.
class DynamicVBOGL final : public DynamicVBO
{
public:
    explicit DynamicVBOGL(GfxDeviceGL& device);

    bool GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int vertexCount, int indexCount) override;
    void DrawChunk(const ChannelBinding& binding) override;

private:
    GfxDeviceGL& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    VertexChannelMask m_ChannelMask = 0;
    DynamicVBORenderMode m_Mode = kDrawIndexedTriangles;
    int m_Stride = 0;
    int m_MaxVertices = 0;
    int m_MaxIndices = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    VertexLayoutGL m_Layout;
};
