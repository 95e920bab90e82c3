/*
 * Keeps a mesh's vertices and indices in Direct3D 9 buffers and draws them. The two update methods
 * make a buffer when there is none or when its size or index format no longer matches, then hand
 * over to the fill methods, which copy the data and record what Draw reads: vertex count, stride,
 * declaration and index size. MapVertexStreams gives out the vertex memory for direct writing, and
 * Draw does nothing until UnmapVertexStreams ends that. A failed creation leaves a null pointer
 * and failed index work leaves an index size of 0, and Draw tests for both.
 */
#include "Runtime/GfxDevice/d3d/D3DVBO.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexStreamInterleaver.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

using namespace d3d9;

namespace
{
// Takes the pointer by reference so the owner's member becomes null as well; the update, map and
// draw methods read that null as "no buffer".
template <typename Buffer> void ReleaseBuffer(Buffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}
} // namespace

D3DVBO::D3DVBO(GfxDeviceD3D9& device)
    : m_Device(device)
{
}

D3DVBO::~D3DVBO()
{
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
    m_Device.SetDynamicVBOTracked(this, false);
}

// Direct3D 9 refuses a reset while default-pool resources are alive. The index buffer is left
// alone because it is in the managed pool.
void D3DVBO::ReleaseDefaultPoolBuffer()
{
    ReleaseBuffer(m_VertexBuffer);
    m_VertexBufferSize = 0;
}

void D3DVBO::UpdateVertexData(const VertexStreams& streams)
{
    IDirect3DDevice9* device = GetD3DDevice();
    const size_t wanted = ComputeVertexBufferSize(streams);
    // Direct3D takes the size as a 32-bit UINT, so the cast below would cut a larger one. Such a
    // mesh, or an empty one, returns with the earlier buffer and counts untouched.
    if (device == nullptr || wanted == 0 || wanted > 0xFFFFFFFFu)
        return;
    const UINT size = static_cast<UINT>(wanted);
    m_Device.SetDynamicVBOTracked(this, IsDynamic());
    // A buffer of another size is given back and made again.
    const void* resized = m_VertexBuffer != nullptr && m_VertexBufferSize != size ? m_VertexBuffer : nullptr;
    if (resized != nullptr)
    {
        // After this release `resized` is only an address to print in the log; it must not be
        // dereferenced.
        ReleaseBuffer(m_VertexBuffer);
        m_VertexBufferSize = 0;
    }
    if (m_VertexBuffer == nullptr)
    {
        // Usage and pool go together: Direct3D 9 does not allow D3DUSAGE_DYNAMIC in the managed
        // pool.
        const HRESULT result =
            device->CreateVertexBuffer(size, IsDynamic() ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : D3DUSAGE_WRITEONLY,
                                       0, IsDynamic() ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &m_VertexBuffer, nullptr);
        if (result != D3D_OK)
        {
            // The null makes IsVertexBufferLost answer true, and the next update tries the
            // creation again.
            m_VertexBuffer = nullptr;
            if (resized != nullptr)
                PrintToConsole("d3d: failed to resize vertex buffer %p to size %d [%s]\n", resized,
                               static_cast<int>(size), D3DErrorText(result));
            else
                PrintToConsole("d3d: failed to create vertex buffer of size %d [%s]\n", static_cast<int>(size),
                               D3DErrorText(result));
            return;
        }
    }
    m_VertexBufferSize = size;
    FillVertexBuffer(streams);
}

void D3DVBO::FillVertexBuffer(const VertexStreams& streams)
{
    m_VertexCount = streams.vertexCount;
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer. D3DLOCK_DISCARD is valid only for buffers made
    // with D3DUSAGE_DYNAMIC, hence the test.
    const HRESULT result = m_VertexBuffer->Lock(0, 0, &data, IsDynamic() ? D3DLOCK_DISCARD : 0);
    if (result != D3D_OK)
    {
        PrintToConsole("d3d: failed to lock vertex buffer %p [%s]\n", static_cast<void*>(m_VertexBuffer),
                       D3DErrorText(result));
        return;
    }
    // The declarations read colours as D3DCOLOR, blue byte first; meshes
    // hold them red first.
    VertexStreamInterleaver::Interleave(streams, data, GetGraphicsCaps().swapVertexColorBytes);
    m_VertexBuffer->Unlock();
    // Layout, stride and declaration all come from one mask, so they agree with each other;
    // MapVertexStreams and Draw rely on that.
    m_Channels = streams.GetChannelMask();
    m_Stride = GetVertexSize(m_Channels);
    m_Declaration = m_Device.GetVertexDeclaration(m_Channels);
}

void D3DVBO::UpdateIndexData(const VertexStreams& streams)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    const bool hasIndices = streams.indices != nullptr && streams.indexCount > 0;
    const int indexSize = streams.bytesPerIndex == 4 ? 4 : 2;
    // Cleared before anything can fail, so each early return below leaves a mesh that Draw skips.
    // Only a completed FillIndexBuffer sets the size again.
    m_IndexSize = 0;
    m_IndexCheck.SetIndices(nullptr, indexSize, 0);
    if (!hasIndices)
        return;
    if (indexSize == 4 && GetD3DCaps().MaxVertexIndex <= 0xFFFF)
    {
        PrintToConsole("d3d: mesh with 32-bit indices not drawn: the adapter draws indices up to %u only\n",
                       static_cast<unsigned>(GetD3DCaps().MaxVertexIndex));
        return;
    }
    // Multiplied in 64 bits so that the limit test sees the true size: 1,200,000,000 indices of 4
    // bytes are 4,800,000,000 bytes, which would wrap in 32 bits.
    const uint64_t wanted = uint64_t(streams.indexCount) * uint64_t(indexSize);
    if (wanted > 0xFFFFFFFFu)
        return;
    const UINT size = static_cast<UINT>(wanted);
    // The format is compared as well as the size, since six 16-bit indices and three 32-bit ones
    // both take 12 bytes.
    const D3DFORMAT format = indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    // A buffer of another size or index size is given back and made again.
    const void* resized =
        m_IndexBuffer != nullptr && (m_IndexBufferSize != size || m_IndexFormat != format) ? m_IndexBuffer : nullptr;
    if (resized != nullptr)
    {
        ReleaseBuffer(m_IndexBuffer);
        m_IndexBufferSize = 0;
    }
    if (m_IndexBuffer == nullptr)
    {
        // Managed even for a dynamic mesh, so indices outlive a device reset and need no refill
        // after it.
        const HRESULT result =
            device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &m_IndexBuffer, nullptr);
        if (result != D3D_OK)
        {
            m_IndexBuffer = nullptr;
            if (resized != nullptr)
                PrintToConsole("d3d: failed to resize index buffer %p to size %d [%s]\n", resized,
                               static_cast<int>(size), D3DErrorText(result));
            else
                PrintToConsole("d3d: failed to create index buffer of size %d [%s]\n", static_cast<int>(size),
                               D3DErrorText(result));
            return;
        }
        m_IndexFormat = format;
    }
    m_IndexBufferSize = size;
    FillIndexBuffer(streams);
}

void D3DVBO::FillIndexBuffer(const VertexStreams& streams)
{
    const int indexSize = streams.bytesPerIndex == 4 ? 4 : 2;
    void* data = nullptr;
    const HRESULT result = m_IndexBuffer->Lock(0, 0, &data, 0);
    if (result != D3D_OK)
    {
        PrintToConsole("d3d: failed to lock index buffer %p [%s]\n", static_cast<void*>(m_IndexBuffer),
                       D3DErrorText(result));
        return;
    }
    // The caller has just set m_IndexBufferSize to indexCount times the index size, so this copies
    // exactly the mesh's indices.
    std::memcpy(data, streams.indices, m_IndexBufferSize);
    m_IndexBuffer->Unlock();
    // The largest index is found once per fill and checked against the
    // vertices when drawn.
    m_IndexCheck.SetIndices(streams.indices, indexSize, streams.indexCount);
    // Set last: a nonzero size tells Draw that the buffer and the index check are both ready.
    m_IndexSize = indexSize;
}

bool D3DVBO::MapVertexStreams(VertexStreams& outStreams)
{
    if (m_VertexBuffer == nullptr)
    {
        PrintToConsole("d3d: attempt to map null vertex buffer\n");
        return false;
    }
    // Draw returns early while this is set, as the buffer must not be drawn from while locked. A
    // failed lock clears it again, and then UnmapVertexStreams must not be called.
    m_Mapped = true;
    void* data = nullptr;
    const HRESULT result = m_VertexBuffer->Lock(0, 0, &data, IsDynamic() ? D3DLOCK_DISCARD : 0);
    if (result != D3D_OK)
    {
        PrintToConsole("d3d: failed to map vertex buffer %p of size %i [%s]\n", static_cast<void*>(m_VertexBuffer),
                       static_cast<int>(m_VertexBufferSize), D3DErrorText(result));
        m_Mapped = false;
        return false;
    }
    outStreams = VertexStreams();
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((m_Channels & (1u << c)) == 0)
            continue;
        // Each present channel starts where the one before it ends, and all share the vertex
        // stride. With position, normal and the first texture coordinate, the offsets are 0, 12
        // and 24. After a discarding lock the old contents are undefined, so the writer has to
        // fill in every vertex.
        outStreams.channels[c] = static_cast<uint8_t*>(data) + offset;
        outStreams.strides[c] = static_cast<uint16_t>(m_Stride);
        offset += GetVertexChannelSize(c);
    }
    outStreams.vertexCount = m_VertexCount;
    outStreams.indexCount = 0;
    m_Device.GetStats().AddVertexBufferUpload(m_VertexBufferSize);
    return true;
}

// Pairs with a successful MapVertexStreams. The null test covers a buffer released in between.
void D3DVBO::UnmapVertexStreams()
{
    m_Mapped = false;
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Unlock();
}

void D3DVBO::Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
                  uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (m_IndexSize == 0 || device == nullptr)
        return;
    if (m_VertexBuffer == nullptr || m_IndexBuffer == nullptr)
    {
        PrintToConsole("d3d: VB or IB is null\n");
        return;
    }
    // The indices and vertices are updated separately, so whether they fit together can only be
    // decided here.
    if (m_Mapped || !m_IndexCheck.FitsVertices(m_VertexCount) ||
        !m_IndexCheck.IsRangeInside(firstIndexByte, indexCount))
        return;
    // A strip needs three indices for its first triangle.
    if (triangleStrip && indexCount < 3)
        return;
    // The start is turned from bytes into indices: byte 12 of a 16-bit buffer is index 6. A
    // strip's triangle count comes from its indices, so 5 indices give 3 triangles, while a list
    // uses the caller's triangleCount. The vertexCount argument goes only into the statistics.
    device->SetStreamSource(0, m_VertexBuffer, 0, static_cast<UINT>(m_Stride));
    m_Device.PrepareBufferDraw(m_Declaration, binding);
    device->SetIndices(m_IndexBuffer);
    // The range a draw may use is the whole buffer's vertices.
    device->DrawIndexedPrimitive(triangleStrip ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST, 0, 0,
                                 static_cast<UINT>(m_VertexCount), firstIndexByte / static_cast<uint32_t>(m_IndexSize),
                                 triangleStrip ? indexCount - 2 : triangleCount);
    m_Device.GetStats().AddDrawCall(static_cast<int>(triangleCount), static_cast<int>(vertexCount));
}
