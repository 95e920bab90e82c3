/*
 * Fills vertex and index storage for the OpenGL device and draws from it, either out of buffer
 * objects or out of client memory. A fill interleaves the channels or keeps the owner's arrays,
 * and the place of each channel ends up as an offset or address that a draw hands to the device's
 * SetupVertexArrays. Draws then run BeforeDrawCall, issue the GL call and count it in the device's
 * statistics. Indices are checked against the vertex count before GL sees them, since GL itself
 * may read out of bounds. A dynamic chunk goes through GetChunk, ReleaseChunk and DrawChunk in
 * that order, and one chunk can be open at a time.
 */
#include "Runtime/GfxDevice/opengl/VBOGL.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexStreamInterleaver.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
// The pads keep every channel offset and the index offset above 0, which
// means "absent" and "no indices".
constexpr int64_t kVertexPad = 32;
constexpr uint32_t kIndexPad = 8;
// Client memory a dynamic chunk may ask for; more is refused.
constexpr int64_t kMaxDynamicBytes = int64_t(256) << 20;

GLenum GetIndexType(int bytesPerIndex)
{
    return bytesPerIndex == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

// Sizes other than 4, including an unset 0, count as two-byte indices, which matches what
// GetIndexType picks.
int GetBytesPerIndex(const VertexStreams& streams)
{
    return streams.bytesPerIndex == 4 ? 4 : 2;
}

// Every index is below the limit exactly when every difference is negative,
// which their AND keeps in its sign bit. Eight independent lanes of
// subtract-and-AND, with no compare-and-select chain, let compilers use
// vector code (a batch of GUI rectangles checks tens of thousands of
// indices per frame).
bool AllIndicesBelow(const uint16_t* indices, int count, int limit)
{
    // With limit 4, index 3 gives -1 and keeps the sign bit, while index 4 gives 0 and clears it
    // for good. A 16-bit index minus a positive int cannot overflow.
    constexpr int kLanes = 8;
    int32_t lanes[kLanes] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
    {
        for (int k = 0; k < kLanes; ++k)
            lanes[k] &= int32_t(indices[i + k]) - limit;
    }
    int32_t all = -1;
    for (int k = 0; k < kLanes; ++k)
        all &= lanes[k];
    // The remainder that does not fill eight lanes; with 10 indices these are the last two. A
    // count of 0 leaves -1 and so passes.
    for (; i < count; ++i)
        all &= int32_t(indices[i]) - limit;
    return all < 0;
}
} // namespace

// Channels are packed in ascending channel number. If the mask holds a 12-byte and then a 4-byte
// channel, base 32 gives offsets 32 and 44, and both get the same stride. This order must match
// the one the interleaver writes.
void VertexLayoutGL::Set(VertexChannelMask mask, uintptr_t base, int stride)
{
    Clear();
    uintptr_t offset = base;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        offsets[c] = offset;
        strides[c] = stride;
        offset += uintptr_t(GetVertexChannelSize(c));
    }
}

BufferVBOGL::BufferVBOGL(GfxDeviceGL& device)
    : m_Device(device)
{
}

BufferVBOGL::~BufferVBOGL()
{
    for (unsigned* name : {&m_VertexBuffer, &m_IndexBuffer})
    {
        if (*name == 0)
            continue;
        // GL may hand a deleted name out again, so the device has to drop what it remembers of
        // this one before the delete.
        m_Device.ForgetBuffer(*name);
        m_Device.GetGL().DeleteBuffersARB(1, name);
    }
}

void BufferVBOGL::UpdateVertexData(const VertexStreams& streams)
{
    GLFunctions& gl = m_Device.GetGL();
    // Must be read before the name is generated: an existing buffer means this is a refill, which
    // marks the data as changing even if the owner did not ask for dynamic usage.
    const GLenum usage = GetUsage() == kVBOUsageDynamic || m_VertexBuffer != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    if (m_VertexBuffer == 0)
        gl.GenBuffersARB(1, &m_VertexBuffer);
    m_Device.BindArrayBuffer(m_VertexBuffer);

    // A negative count is taken as 0, which still allocates the pad.
    const int vertexCount = std::max(streams.vertexCount, 0);
    const VertexChannelMask channels = streams.GetChannelMask();
    const int64_t size = kVertexPad + int64_t(vertexCount) * int64_t(GetVertexSize(channels));
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(size), nullptr, usage);
    m_Device.GetStats().AddVertexBufferUpload(size);
    m_VertexBufferSize = size;
    m_VertexCount = vertexCount;
    m_Channels = channels;
    // Old offsets go before the map, so a failed map leaves no channel pointing into storage that
    // was never written.
    m_Layout.Clear();

    void* mapped = gl.MapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    if (mapped == nullptr)
        return;
    const int stride = VertexStreamInterleaver::Interleave(streams, static_cast<uint8_t*>(mapped) + kVertexPad,
                                                           m_Device.GetCaps().swapVertexColorBytes);
    m_Layout.Set(channels, uintptr_t(kVertexPad), stride);
    gl.UnmapBufferARB(GL_ARRAY_BUFFER_ARB);
}

void BufferVBOGL::UpdateIndexData(const VertexStreams& streams)
{
    GLFunctions& gl = m_Device.GetGL();
    const int bytesPerIndex = GetBytesPerIndex(streams);
    const bool hasIndices = streams.indices != nullptr && streams.indexCount > 0;
    // Six two-byte indices take 8 + 12 = 20 bytes; without indices just the pad is allocated.
    const int64_t size = kIndexPad + (hasIndices ? int64_t(streams.indexCount) * bytesPerIndex : 0);
    const GLenum usage = m_IndexBuffer != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    if (m_IndexBuffer == 0)
        gl.GenBuffersARB(1, &m_IndexBuffer);
    m_Device.BindElementBuffer(m_IndexBuffer);
    gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptr(size), nullptr, usage);
    m_Device.GetStats().AddIndexBufferUpload(size);
    // Stays 0 until the copy below is done. Draw takes 0 as "nothing to draw", so both missing
    // indices and a failed map end there.
    m_IndexOffset = 0;
    // The check is given the caller's array, because the GL buffer is mapped for writing only and
    // cannot be read back.
    m_IndexCheck.SetIndices(hasIndices ? streams.indices : nullptr, bytesPerIndex, streams.indexCount);
    if (!hasIndices)
        return;
    void* mapped = gl.MapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    if (mapped == nullptr)
        return;
    std::memcpy(static_cast<uint8_t*>(mapped) + kIndexPad, streams.indices,
                size_t(streams.indexCount) * size_t(bytesPerIndex));
    gl.UnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB);
    m_IndexOffset = kIndexPad;
}

void BufferVBOGL::Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
                       uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask missingChannels)
{
    // Vertices and indices are refilled separately, so whether they fit each other is asked at
    // each draw. GL does not allow drawing from a mapped buffer. A refused draw changes no GL
    // state and is not counted.
    if (m_IndexOffset == 0 || m_Mapped || !m_IndexCheck.FitsVertices(m_VertexCount) ||
        !m_IndexCheck.IsRangeInside(firstIndexByte, indexCount))
        return;
    // GL ties each array pointer to the array buffer bound when the pointer is set, so this bind
    // comes before SetupVertexArrays.
    m_Device.BindArrayBuffer(m_VertexBuffer);
    m_Device.SetupVertexArrays(binding, m_Layout, m_Channels & ~missingChannels);
    m_Device.BeforeDrawCall();
    m_Device.BindElementBuffer(m_IndexBuffer);
    // With an element buffer bound, GL reads the pointer argument as a byte offset: a first index
    // byte of 12 becomes 8 + 12 = 20.
    m_Device.GetGL().DrawElements(triangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, GLsizei(indexCount),
                                  GetIndexType(m_IndexCheck.GetBytesPerIndex()),
                                  reinterpret_cast<const void*>(uintptr_t(m_IndexOffset) + firstIndexByte));
    m_Device.GetStats().AddDrawCall(int(triangleCount), int(vertexCount));
}

// Hands out write pointers into fresh storage of the same size and layout. The old contents are
// gone, so the caller must write every vertex of every channel it gets, then call
// UnmapVertexStreams before the next draw.
bool BufferVBOGL::MapVertexStreams(VertexStreams& outStreams)
{
    if (m_VertexBuffer == 0)
        return false;
    GLFunctions& gl = m_Device.GetGL();
    m_Device.BindArrayBuffer(m_VertexBuffer);
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(m_VertexBufferSize), nullptr, GL_DYNAMIC_DRAW);
    m_Device.GetStats().AddVertexBufferUpload(m_VertexBufferSize);
    uint8_t* mapped = static_cast<uint8_t*>(gl.MapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
    if (mapped == nullptr)
        return false;
    m_Mapped = true;
    outStreams = VertexStreams();
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        // Thanks to the pad, offset 0 can only mean an absent channel; its pointer stays at the
        // default.
        if (m_Layout.offsets[c] == 0)
            continue;
        outStreams.channels[c] = mapped + m_Layout.offsets[c];
        outStreams.strides[c] = uint16_t(m_Layout.strides[c]);
    }
    outStreams.vertexCount = m_VertexCount;
    return true;
}

void BufferVBOGL::UnmapVertexStreams()
{
    if (!m_Mapped)
        return;
    m_Mapped = false;
    // Unmapping acts on the bound buffer, and another one may have been bound since the map.
    m_Device.BindArrayBuffer(m_VertexBuffer);
    m_Device.GetGL().UnmapBufferARB(GL_ARRAY_BUFFER_ARB);
}

ClientVBOGL::ClientVBOGL(GfxDeviceGL& device)
    : m_Device(device)
{
}

void ClientVBOGL::UpdateVertexData(const VertexStreams& streams)
{
    // Copies the stream description, not the data. Unless the copy below is made, the owner's
    // arrays must stay alive for as long as this is drawn.
    m_Streams = streams;
    m_Streams.indices = nullptr;
    if (!GetOwnsCopy())
        return;
    // The resize can move the memory, so the channel pointers are rebuilt from its address after
    // every fill.
    m_Copy.resize(ComputeVertexBufferSize(streams));
    const int stride =
        VertexStreamInterleaver::Interleave(streams, m_Copy.data(), m_Device.GetCaps().swapVertexColorBytes);
    VertexLayoutGL layout;
    layout.Set(streams.GetChannelMask(), uintptr_t(m_Copy.data()), stride);
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        m_Streams.channels[c] = reinterpret_cast<void*>(layout.offsets[c]);
        m_Streams.strides[c] = uint16_t(layout.strides[c]);
    }
}

// Keeps only the pointer, so the array must stay valid and unchanged while it is drawn; the range
// check describes the contents seen here.
void ClientVBOGL::UpdateIndexData(const VertexStreams& streams)
{
    const bool hasIndices = streams.indices != nullptr && streams.indexCount > 0;
    m_Indices = hasIndices ? streams.indices : nullptr;
    m_IndexCheck.SetIndices(m_Indices, GetBytesPerIndex(streams), streams.indexCount);
}

void ClientVBOGL::Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
                       uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask missingChannels)
{
    if (m_Indices == nullptr || !m_IndexCheck.FitsVertices(m_Streams.vertexCount) ||
        !m_IndexCheck.IsRangeInside(firstIndexByte, indexCount))
        return;
    // While a buffer object is bound GL would take the client addresses below as offsets into it.
    m_Device.UnbindGLBuffers();
    VertexLayoutGL layout;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        layout.offsets[c] = reinterpret_cast<uintptr_t>(m_Streams.channels[c]);
        layout.strides[c] = m_Streams.GetStride(c);
    }
    m_Device.SetupVertexArrays(binding, layout, m_Streams.GetChannelMask() & ~missingChannels);
    m_Device.BeforeDrawCall();
    GLFunctions& gl = m_Device.GetGL();
    // Locking promises GL that the arrays will not change, which lets it reuse transformed
    // vertices. The extension's entry points are tested as well as the capability.
    const bool lockArrays = m_Device.GetCaps().hasCompiledVertexArrays && !m_Device.IsShaderActive(1) &&
                            gl.LockArraysEXT != nullptr && gl.UnlockArraysEXT != nullptr;
    // The range covers all vertices, and FitsVertices has already confirmed that the indices stay
    // within it.
    if (lockArrays)
        gl.LockArraysEXT(0, GLsizei(m_Streams.vertexCount));
    gl.DrawElements(triangleStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, GLsizei(indexCount),
                    GetIndexType(m_IndexCheck.GetBytesPerIndex()),
                    static_cast<const uint8_t*>(m_Indices) + firstIndexByte);
    if (lockArrays)
        gl.UnlockArraysEXT();
    m_Device.GetStats().AddDrawCall(int(triangleCount), int(vertexCount));
}

// Gives direct access to the memory that is drawn, either the owner's arrays or the interleaved
// copy, so writes need no upload and the old contents can be read.
bool ClientVBOGL::MapVertexStreams(VertexStreams& outStreams)
{
    m_Mapped = true;
    outStreams = m_Streams;
    return true;
}

DynamicVBOGL::DynamicVBOGL(GfxDeviceGL& device)
    : m_Device(device)
{
}

bool DynamicVBOGL::GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                            void** outVertices, uint16_t** outIndices)
{
    *outVertices = nullptr;
    *outIndices = nullptr;
    const int stride = GetVertexSize(channelMask & kVertexMaskAll);
    // A request for 0 vertices gets room for 8. The 64-bit type keeps the size products below from
    // overflowing before they are compared with the limit.
    const int64_t vertices = maxVertices == 0 ? 8 : maxVertices;
    if (m_Locked || maxVertices < 0 || maxIndices < 0 || vertices * stride > kMaxDynamicBytes ||
        int64_t(maxIndices) * 2 > kMaxDynamicBytes)
    {
        // A refusal leaves the state alone: an open chunk stays open, and a chunk released earlier
        // can still be drawn.
        ErrorString(m_Locked ? "Dynamic vertex buffer chunk asked for while another one is open"
                             : FormatString("Dynamic vertex buffer chunk of %d vertices and %d indices refused",
                                            maxVertices, maxIndices));
        return false;
    }
    m_Locked = true;
    m_ChannelMask = channelMask & kVertexMaskAll;
    m_Mode = mode;
    m_Stride = stride;
    m_MaxVertices = int(vertices);
    // Stays 0 for modes without indices, for which the caller gets a null index pointer.
    m_MaxIndices = 0;
    if (size_t(vertices * stride) > m_Vertices.size())
        m_Vertices.resize(size_t(vertices * stride));
    *outVertices = m_Vertices.data();
    if (maxIndices != 0 && mode == kDrawIndexedTriangles)
    {
        if (size_t(maxIndices) > m_Indices.size())
            m_Indices.resize(size_t(maxIndices));
        m_MaxIndices = maxIndices;
        *outIndices = m_Indices.data();
    }
    return true;
}

// Closes the chunk with the counts really written and decides whether DrawChunk may use it. An
// empty chunk is dropped silently, one that does not fit is dropped with an error.
void DynamicVBOGL::ReleaseChunk(int vertexCount, int indexCount)
{
    m_Locked = false;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    const bool drawable = vertexCount > 0 && (m_Mode != kDrawIndexedTriangles || indexCount > 0);
    bool fits = vertexCount <= m_MaxVertices && indexCount >= 0 &&
                (m_Mode != kDrawIndexedTriangles || indexCount <= m_MaxIndices);
    // Scanned only once the counts are known to fit, so the scan cannot run past the index array.
    if (drawable && fits && m_Mode == kDrawIndexedTriangles)
    {
        fits = AllIndicesBelow(m_Indices.data(), indexCount, vertexCount);
    }
    if (drawable && !fits)
        ErrorString(FormatString("Dynamic vertex buffer chunk of %d vertices and %d indices does not fit what was "
                                 "asked for or indexes past its vertices; not drawn",
                                 vertexCount, indexCount));
    if (!drawable || !fits)
    {
        // An empty mask is what makes DrawChunk skip this chunk.
        m_ChannelMask = 0;
        return;
    }
    // Set at release, because the next GetChunk may move the vertex memory; DrawChunk refuses to
    // run between the two.
    m_Layout.Set(m_ChannelMask, reinterpret_cast<uintptr_t>(m_Vertices.data()), m_Stride);
}

void DynamicVBOGL::DrawChunk(const ChannelBinding& binding)
{
    if (m_ChannelMask == 0 || m_Locked)
        return;
    m_Device.UnbindGLBuffers();
    m_Device.SetupVertexArrays(binding, m_Layout, m_ChannelMask);
    m_Device.BeforeDrawCall();
    GLFunctions& gl = m_Device.GetGL();
    switch (m_Mode)
    {
    case kDrawTriangleStrip:
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        // Each vertex after the first two adds a triangle: 6 vertices make 4, and a single vertex
        // is clamped to 0.
        m_Device.GetStats().AddDrawCall(std::max(m_VertexCount - 2, 0), m_VertexCount);
        break;
    case kDrawQuads:
        gl.DrawArrays(GL_QUADS, 0, m_VertexCount);
        // Four vertices make a quad of two triangles, hence half the vertex count.
        m_Device.GetStats().AddDrawCall(m_VertexCount / 2, m_VertexCount);
        break;
    default:
        gl.DrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, m_Indices.data());
        m_Device.GetStats().AddDrawCall(m_IndexCount / 3, m_VertexCount);
        break;
    }
}
