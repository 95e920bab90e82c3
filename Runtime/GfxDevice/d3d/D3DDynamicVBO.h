#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>

namespace d3d9
{
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
class IDirect3DVertexDeclaration9;
} // namespace d3d9

class GfxDeviceD3D9;

// Quad q of quadCount (at most 16384) as the triangles (1, 2, 0) and
// (2, 3, 0) of its corners 4q to 4q + 3: six indices per quad.
void FillQuadIndices(uint16_t* outIndices, int quadCount);

// The device's buffer for geometry rebuilt every frame: chunks are written
// one after another into default-pool buffers with locks that promise not to
// touch what earlier draws read, and the buffers are discarded only when a
// chunk does not fit, so the driver never waits for a draw in flight. A
// request larger than a buffer grows it to twice the request. Strips and
// quads use no index buffer of their own: quads draw with one shared index
// buffer of kMaxQuads quads, and a larger quad chunk is refused. The device
// deletes this buffer before a reset. Main thread only.
//
// A lock covers the rest of its buffer and is kept after the chunk is
// released, so chunks written back to back take their ranges from it without
// locking again. It is given back before a draw reads the buffer, when a
// chunk does not fit, at the end of the frame and before the buffer goes.
class D3DDynamicVBO final : public DynamicVBO
{
public:
    static constexpr int kMaxQuads = 16380;

    D3DDynamicVBO(GfxDeviceD3D9& device, uint32_t vertexCapacity, uint32_t indexCapacity);
    ~D3DDynamicVBO() override;

    bool GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int vertexCount, int indexCount) override;
    void DrawChunk(const ChannelBinding& binding) override;

    // Gives back the locks kept on both buffers, unless a chunk is being
    // written: its pointers stay valid until it is released.
    void EndFrame();

    // The range of a buffer a kept lock covers, in bytes; data points at
    // byte `from`, and is null when the buffer is not locked.
    struct KeptLock
    {
        uint8_t* data = nullptr;
        uint32_t from = 0;
        uint32_t to = 0;
    };

private:
    // GetChunk for a chunk that does not fall inside the kept locks: the
    // buffers are made, grown or locked again as it needs.
    bool LockNewChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                      void** outVertices, uint16_t** outIndices);
    bool LockIndices(int maxIndices, uint16_t** outIndices);
    // Works out m_KeptVertices and m_KeptIndices from the locks, the offsets
    // and the channels after they changed.
    void MeasureKeptRoom();
    // Made and filled on the first quad draw; null, for good, when that failed.
    d3d9::IDirect3DIndexBuffer9* GetQuadsIndexBuffer();

    GfxDeviceD3D9& m_Device;
    d3d9::IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    uint32_t m_VertexCapacity;
    uint32_t m_VertexOffset = 0;
    // m_VertexOffset is m_OffsetVertex whole vertices of m_OffsetStride
    // bytes; a stride of 0 is none yet.
    uint32_t m_OffsetStride = 0;
    uint32_t m_OffsetVertex = 0;
    d3d9::IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    uint32_t m_IndexCapacity;
    uint32_t m_IndexOffset = 0;
    d3d9::IDirect3DIndexBuffer9* m_QuadIndexBuffer = nullptr;
    bool m_QuadIndexBufferFailed = false;

    // The chunk being written or last released; a mask of 0 draws nothing.
    VertexChannelMask m_ChannelMask = 0;
    DynamicVBORenderMode m_Mode = kDrawIndexedTriangles;
    uint32_t m_Stride = 0;
    d3d9::IDirect3DVertexDeclaration9* m_Declaration = nullptr;
    // The channels m_Stride and m_Declaration were found for.
    VertexChannelMask m_DeclaredMask = 0;
    uint32_t m_FirstVertex = 0;
    uint32_t m_FirstIndex = 0;
    int m_MaxVertices = 0;
    int m_MaxIndices = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    KeptLock m_VertexLock;
    KeptLock m_IndexLock;
    // What a chunk of m_DeclaredMask may still take from the kept locks
    // without going back to the runtime, in whole vertices of m_Stride and in
    // indices, never more than the largest chunk taken; 0 without a lock.
    // Counting in elements lets a chunk be checked with no multiplication.
    uint32_t m_KeptVertices = 0;
    uint32_t m_KeptIndices = 0;
};
