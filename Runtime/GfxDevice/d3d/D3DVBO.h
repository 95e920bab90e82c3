#pragma once

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/IndexRangeCheck.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>

namespace d3d9
{
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
class IDirect3DVertexDeclaration9;
} // namespace d3d9

class GfxDeviceD3D9;

// A mesh's vertices and indices in device buffers. A dynamic buffer lives in
// the default pool and is refilled with discarding locks; it vanishes on a
// device reset and the next UpdateVertexData makes it again. Others live in
// the managed pool, which the runtime keeps across resets. 32-bit indices are
// taken only where the adapter draws indices above 0xFFFF; elsewhere such a
// mesh is refused with a log line, since drawing its indices as 16-bit would
// read the wrong vertices.
class D3DVBO final : public VBO
{
public:
    explicit D3DVBO(GfxDeviceD3D9& device);
    ~D3DVBO() override;

    void UpdateVertexData(const VertexStreams& streams) override;
    void UpdateIndexData(const VertexStreams& streams) override;
    void Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
              uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask missingChannels) override;
    bool MapVertexStreams(VertexStreams& outStreams) override;
    void UnmapVertexStreams() override;
    bool IsVertexBufferLost() const override { return m_VertexBuffer == nullptr; }

    // Gives back a default-pool vertex buffer before the device is reset.
    void ReleaseDefaultPoolBuffer();

private:
    bool IsDynamic() const { return GetUsage() == kVBOUsageDynamic; }
    void FillVertexBuffer(const VertexStreams& streams);
    void FillIndexBuffer(const VertexStreams& streams);

    GfxDeviceD3D9& m_Device;
    d3d9::IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    d3d9::IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    uint32_t m_VertexBufferSize = 0;
    uint32_t m_IndexBufferSize = 0;
    d3d9::D3DFORMAT m_IndexFormat = d3d9::D3DFMT_UNKNOWN;
    // Bytes per index of the buffer's indices; 0 without indices to draw.
    int m_IndexSize = 0;
    VertexChannelMask m_Channels = 0;
    int m_Stride = 0;
    d3d9::IDirect3DVertexDeclaration9* m_Declaration = nullptr;
    int m_VertexCount = 0;
    IndexRangeCheck m_IndexCheck;
    bool m_Mapped = false;
};
