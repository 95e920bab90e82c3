#include "Runtime/GfxDevice/d3d/D3DDynamicVBO.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

using namespace d3d9;

namespace
{
constexpr DWORD kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
// Chunks larger than this are refused before any size is computed in 32 bits.
constexpr uint64_t kMaxChunkBytes = uint64_t(1) << 30;

template <typename Buffer> void ReleaseBuffer(Buffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

template <typename Buffer> void GiveBackLock(Buffer* buffer, D3DDynamicVBO::KeptLock& lock)
{
    if (lock.data != nullptr && buffer != nullptr)
        buffer->Unlock();
    lock = {};
}

// The bytes at offset of a dynamic buffer of capacity bytes. They come from
// the lock kept on it when they fall inside; otherwise that lock is given
// back and a new one taken: with no-overwrite over the rest of the buffer, or,
// when they do not fit, with discard over all of it, the offset becoming 0.
// Null when the lock fails.
template <typename Buffer>
uint8_t* LockChunk(Buffer& buffer, D3DDynamicVBO::KeptLock& lock, uint32_t capacity, uint32_t& offset, uint64_t bytes)
{
    if (lock.data != nullptr)
    {
        if (offset >= lock.from && offset + bytes <= lock.to)
            return lock.data + (offset - lock.from);
        GiveBackLock(&buffer, lock);
    }
    constexpr bool kIndices = std::is_same_v<Buffer, IDirect3DIndexBuffer9>;
    void* data = nullptr;
    HRESULT result;
    if (offset + bytes > capacity)
    {
        offset = 0;
        result = buffer.Lock(0, 0, &data, D3DLOCK_DISCARD);
        if (result != D3D_OK)
            PrintToConsole(kIndices ? "d3d: failed to lock dynamic index buffer with discard [%s]\n"
                                    : "d3d: failed to lock dynamic vertex buffer with discard [%s]\n",
                           D3DErrorText(result));
    }
    else
    {
        result = buffer.Lock(offset, capacity - offset, &data, D3DLOCK_NOOVERWRITE);
        if (result != D3D_OK)
            PrintToConsole(kIndices ? "d3d: failed to lock dynamic index buffer, offset %i size %i [%s]\n"
                                    : "d3d: failed to lock vertex index buffer, offset %i size %i [%s]\n",
                           static_cast<int>(offset), static_cast<int>(capacity - offset), D3DErrorText(result));
    }
    if (result != D3D_OK || data == nullptr)
        return nullptr;
    lock = {static_cast<uint8_t*>(data), offset, capacity};
    return lock.data;
}
} // namespace

void FillQuadIndices(uint16_t* outIndices, int quadCount)
{
    for (int quad = 0; quad < quadCount; ++quad)
    {
        const uint16_t b = static_cast<uint16_t>(quad * 4);
        const uint16_t corners[6] = {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                     static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
        std::copy(std::begin(corners), std::end(corners), outIndices + quad * 6);
    }
}

D3DDynamicVBO::D3DDynamicVBO(GfxDeviceD3D9& device, uint32_t vertexCapacity, uint32_t indexCapacity)
    : m_Device(device)
    , m_VertexCapacity(vertexCapacity)
    , m_IndexCapacity(indexCapacity)
{
}

D3DDynamicVBO::~D3DDynamicVBO()
{
    GiveBackLock(m_VertexBuffer, m_VertexLock);
    GiveBackLock(m_IndexBuffer, m_IndexLock);
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
    ReleaseBuffer(m_QuadIndexBuffer);
}

bool D3DDynamicVBO::GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                             void** outVertices, uint16_t** outIndices)
{
    // Most chunks fall inside the kept locks. They take their ranges here when
    // they are what the full path would hand out: the same channels as the
    // chunk before, so the offset is on a whole vertex of their stride. A
    // kept lock also means a device: the buffers go before it does.
    const bool indexed = maxIndices > 0 && mode == kDrawIndexedTriangles;
    const bool kept = channelMask == m_DeclaredMask && maxVertices > 0 &&
                      static_cast<uint32_t>(maxVertices) <= m_KeptVertices && maxIndices >= 0 &&
                      (mode != kDrawQuads || maxVertices / 4 <= kMaxQuads) &&
                      (!indexed || (outIndices != nullptr && static_cast<uint32_t>(maxIndices) <= m_KeptIndices));
    if (!kept)
    {
        const bool taken = LockNewChunk(channelMask, maxVertices, maxIndices, mode, outVertices, outIndices);
        MeasureKeptRoom();
        return taken;
    }
    m_ChannelMask = channelMask;
    m_Mode = mode;
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    m_FirstVertex = m_OffsetVertex;
    *outVertices = m_VertexLock.data + (m_VertexOffset - m_VertexLock.from);
    if (outIndices != nullptr)
        *outIndices = nullptr;
    if (indexed)
    {
        m_FirstIndex = m_IndexOffset / 2;
        *outIndices = reinterpret_cast<uint16_t*>(m_IndexLock.data + (m_IndexOffset - m_IndexLock.from));
    }
    m_Locked = true;
    return true;
}

void D3DDynamicVBO::MeasureKeptRoom()
{
    // Capped at the largest chunk so that a chunk within the room never needs
    // its size checked again.
    const auto room = [](const KeptLock& lock, uint32_t offset) -> uint32_t
    {
        if (lock.data == nullptr || offset < lock.from || offset > lock.to)
            return 0;
        return static_cast<uint32_t>(std::min<uint64_t>(lock.to - offset, kMaxChunkBytes));
    };
    const bool wholeVertices = m_Declaration != nullptr && m_Stride != 0 && m_OffsetStride == m_Stride;
    m_KeptVertices = wholeVertices ? room(m_VertexLock, m_VertexOffset) / m_Stride : 0;
    m_KeptIndices = room(m_IndexLock, m_IndexOffset) / 2;
}

bool D3DDynamicVBO::LockNewChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices,
                                 DynamicVBORenderMode mode, void** outVertices, uint16_t** outIndices)
{
    *outVertices = nullptr;
    if (outIndices != nullptr)
        *outIndices = nullptr;
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr || maxVertices < 0 || maxIndices < 0)
        return false;
    m_ChannelMask = channelMask;
    m_Mode = mode;
    m_MaxVertices = maxVertices == 0 ? 8 : maxVertices;
    m_MaxIndices = maxIndices;
    // Chunk after chunk mostly keeps its channels.
    if (channelMask != m_DeclaredMask || m_Declaration == nullptr)
    {
        m_Stride = static_cast<uint32_t>(GetVertexSize(channelMask));
        m_Declaration = m_Device.GetVertexDeclaration(channelMask);
        m_DeclaredMask = channelMask;
    }
    const uint64_t bytes = uint64_t(m_MaxVertices) * m_Stride;
    if (m_Stride == 0 || bytes > kMaxChunkBytes)
        return false;
    if (mode == kDrawQuads && m_MaxVertices / 4 > kMaxQuads)
    {
        ErrorString(FormatString("d3d: a chunk of %d quads is more than the %d quads one draw takes; not drawn",
                                 m_MaxVertices / 4, kMaxQuads));
        return false;
    }

    if (bytes > m_VertexCapacity)
    {
        m_VertexCapacity = static_cast<uint32_t>(bytes * 2);
        GiveBackLock(m_VertexBuffer, m_VertexLock);
        ReleaseBuffer(m_VertexBuffer);
    }
    if (m_VertexBuffer == nullptr)
    {
        const HRESULT result =
            device->CreateVertexBuffer(m_VertexCapacity, kDynamicUsage, 0, D3DPOOL_DEFAULT, &m_VertexBuffer, nullptr);
        if (result != D3D_OK)
        {
            m_VertexBuffer = nullptr;
            PrintToConsole("d3d: failed to create dynamic vertex buffer of size %d [%s]\n",
                           static_cast<int>(m_VertexCapacity), D3DErrorText(result));
            return false;
        }
        m_VertexOffset = 0;
        m_OffsetVertex = 0;
    }
    // Each chunk starts on a whole vertex of its own stride. While chunks
    // keep their stride the offset stays whole and its vertex is known, so
    // the two divisions are paid only on a change.
    if (m_OffsetStride != m_Stride)
    {
        m_OffsetVertex = (m_VertexOffset + m_Stride - 1) / m_Stride;
        m_VertexOffset = m_OffsetVertex * m_Stride;
        m_OffsetStride = m_Stride;
    }
    uint8_t* vertices = LockChunk(*m_VertexBuffer, m_VertexLock, m_VertexCapacity, m_VertexOffset, bytes);
    if (m_VertexOffset == 0)
        m_OffsetVertex = 0;
    if (vertices == nullptr)
        return false;
    m_FirstVertex = m_OffsetVertex;

    // Strips and quads never touch the index buffer.
    if (maxIndices > 0 && mode == kDrawIndexedTriangles && !LockIndices(maxIndices, outIndices))
    {
        GiveBackLock(m_VertexBuffer, m_VertexLock);
        return false;
    }
    *outVertices = vertices;
    m_Locked = true;
    return true;
}

bool D3DDynamicVBO::LockIndices(int maxIndices, uint16_t** outIndices)
{
    const uint64_t bytes = uint64_t(maxIndices) * 2;
    if (outIndices == nullptr || bytes > kMaxChunkBytes)
        return false;
    if (bytes > m_IndexCapacity)
    {
        m_IndexCapacity = static_cast<uint32_t>(bytes * 2);
        GiveBackLock(m_IndexBuffer, m_IndexLock);
        ReleaseBuffer(m_IndexBuffer);
    }
    if (m_IndexBuffer == nullptr)
    {
        const HRESULT result = GetD3DDevice()->CreateIndexBuffer(m_IndexCapacity, kDynamicUsage, D3DFMT_INDEX16,
                                                                 D3DPOOL_DEFAULT, &m_IndexBuffer, nullptr);
        if (result != D3D_OK)
        {
            m_IndexBuffer = nullptr;
            PrintToConsole("d3d: failed to create dynamic index buffer of size %d [%s]\n",
                           static_cast<int>(m_IndexCapacity), D3DErrorText(result));
            return false;
        }
        m_IndexOffset = 0;
    }
    uint8_t* data = LockChunk(*m_IndexBuffer, m_IndexLock, m_IndexCapacity, m_IndexOffset, bytes);
    if (data == nullptr)
        return false;
    m_FirstIndex = m_IndexOffset / 2;
    *outIndices = reinterpret_cast<uint16_t*>(data);
    return true;
}

void D3DDynamicVBO::ReleaseChunk(int vertexCount, int indexCount)
{
    // The locks stay with the buffers: the next chunk mostly follows in them.
    const bool wasLocked = m_Locked;
    m_Locked = false;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    const bool indexed = m_Mode == kDrawIndexedTriangles;
    // Counts past what the chunk reserved would draw what it never wrote.
    const bool fits = vertexCount <= m_MaxVertices && indexCount >= 0 && (!indexed || indexCount <= m_MaxIndices);
    if (wasLocked && vertexCount > 0 && fits && (!indexed || indexCount > 0))
    {
        // The counts fit what the chunk took, and it took no more than the
        // kept room, or the room was measured after its locks were taken.
        m_VertexOffset += static_cast<uint32_t>(vertexCount) * m_Stride;
        m_OffsetVertex += static_cast<uint32_t>(vertexCount);
        m_KeptVertices -= std::min(m_KeptVertices, static_cast<uint32_t>(vertexCount));
        if (indexed)
        {
            m_IndexOffset += static_cast<uint32_t>(indexCount) * 2;
            m_KeptIndices -= std::min(m_KeptIndices, static_cast<uint32_t>(indexCount));
        }
    }
    else
        m_ChannelMask = 0;
}

void D3DDynamicVBO::EndFrame()
{
    if (m_Locked)
        return;
    GiveBackLock(m_VertexBuffer, m_VertexLock);
    GiveBackLock(m_IndexBuffer, m_IndexLock);
    m_KeptVertices = 0;
    m_KeptIndices = 0;
}

void D3DDynamicVBO::DrawChunk(const ChannelBinding& binding)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (m_ChannelMask == 0 || device == nullptr || m_VertexBuffer == nullptr)
        return;
    const UINT vertices = static_cast<UINT>(m_VertexCount);
    UINT triangles = 0;
    switch (m_Mode)
    {
    case kDrawTriangleStrip:
        triangles = vertices >= 3 ? vertices - 2 : 0;
        break;
    case kDrawQuads:
        triangles = vertices / 4 * 2;
        break;
    default:
        triangles = static_cast<UINT>(m_IndexCount) / 3;
        break;
    }
    IDirect3DIndexBuffer9* quads = m_Mode == kDrawQuads ? GetQuadsIndexBuffer() : nullptr;
    if (triangles == 0 || (m_Mode == kDrawQuads && quads == nullptr))
        return;
    // A buffer the draw reads cannot stay locked.
    GiveBackLock(m_VertexBuffer, m_VertexLock);
    m_KeptVertices = 0;
    if (m_Mode == kDrawIndexedTriangles)
    {
        GiveBackLock(m_IndexBuffer, m_IndexLock);
        m_KeptIndices = 0;
    }
    device->SetStreamSource(0, m_VertexBuffer, 0, m_Stride);
    m_Device.PrepareBufferDraw(m_Declaration, binding);
    switch (m_Mode)
    {
    case kDrawTriangleStrip:
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_FirstVertex, triangles);
        break;
    case kDrawQuads:
        device->SetIndices(quads);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<int32_t>(m_FirstVertex), 0, vertices, 0,
                                     triangles);
        break;
    default:
        device->SetIndices(m_IndexBuffer);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<int32_t>(m_FirstVertex), 0, vertices, m_FirstIndex,
                                     triangles);
        break;
    }
    m_Device.GetStats().AddDrawCall(static_cast<int>(triangles), m_VertexCount);
}

IDirect3DIndexBuffer9* D3DDynamicVBO::GetQuadsIndexBuffer()
{
    if (m_QuadIndexBuffer != nullptr || m_QuadIndexBufferFailed)
        return m_QuadIndexBuffer;
    m_QuadIndexBufferFailed = true;
    IDirect3DDevice9* device = GetD3DDevice();
    constexpr UINT kBytes = kMaxQuads * 6 * 2;
    HRESULT result = device->CreateIndexBuffer(kBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                               &m_QuadIndexBuffer, nullptr);
    if (result != D3D_OK)
    {
        m_QuadIndexBuffer = nullptr;
        PrintToConsole("d3d: failed to create quads index buffer [%s]\n", D3DErrorText(result));
        return nullptr;
    }
    void* data = nullptr;
    result = m_QuadIndexBuffer->Lock(0, 0, &data, 0);
    if (result != D3D_OK)
    {
        PrintToConsole("d3d: failed to lock quads index buffer [%s]\n", D3DErrorText(result));
        ReleaseBuffer(m_QuadIndexBuffer);
        return nullptr;
    }
    FillQuadIndices(static_cast<uint16_t*>(data), kMaxQuads);
    m_QuadIndexBuffer->Unlock();
    m_QuadIndexBufferFailed = false;
    return m_QuadIndexBuffer;
}
