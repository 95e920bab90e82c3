/*
 * Lends out zeroed vertex and index memory for one chunk at a time and keeps what was released, so
 * that a test can read it back. GetChunk locks the buffer, ReleaseChunk unlocks it and fixes the
 * counts, and DrawChunk then logs the draw and adds it to the device's statistics. Each step
 * leaves its line in the device's call list, refused ones included.
 */
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"

#include <algorithm>

RecordingDynamicVBO::RecordingDynamicVBO(RecordingGfxDevice& device)
    : m_Device(device)
{
}

bool RecordingDynamicVBO::GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices,
                                   DynamicVBORenderMode mode, void** outVertices, uint16_t** outIndices)
{
    m_Device.RecordVBOCall(FormatString("GetChunk 0x%x %d %d mode %d", channelMask, maxVertices, maxIndices, mode));
    *outVertices = nullptr;
    *outIndices = nullptr;
    if (m_Locked || maxVertices < 0 || maxIndices < 0)
        return false;
    m_Locked = true;
    m_ChannelMask = channelMask & kVertexMaskAll;
    m_Mode = mode;
    // Room for at least eight vertices, so a request for 0 still yields memory when the channels
    // have a size.
    m_Vertices.assign(size_t(std::max(maxVertices, 8)) * size_t(GetStride()), 0);
    m_Indices.assign(size_t(maxIndices), 0);
    *outVertices = m_Vertices.data();
    if (maxIndices != 0 && mode == kDrawIndexedTriangles)
        *outIndices = m_Indices.data();
    return true;
}

void RecordingDynamicVBO::ReleaseChunk(int vertexCount, int indexCount)
{
    m_Device.RecordVBOCall(FormatString("ReleaseChunk %d %d", vertexCount, indexCount));
    m_Locked = false;
    // The limit is the buffer, not the request: 4 asked for and 10 released gives 8. This must
    // come before the mask is cleared below, because the stride depends on it.
    m_VertexCount = std::clamp(vertexCount, 0, int(m_Vertices.size() / size_t(std::max(GetStride(), 1))));
    m_IndexCount = std::clamp(indexCount, 0, int(m_Indices.size()));
    if (m_VertexCount == 0 || (m_Mode == kDrawIndexedTriangles && m_IndexCount == 0))
        m_ChannelMask = 0;
}

void RecordingDynamicVBO::DrawChunk(const ChannelBinding& /*binding*/)
{
    if (m_ChannelMask == 0 || m_Locked)
    {
        m_Device.RecordVBOCall("DrawChunk nothing");
        return;
    }
    m_Device.RecordVBOCall(
        FormatString("DrawChunk 0x%x %d %d mode %d", m_ChannelMask, m_VertexCount, m_IndexCount, m_Mode));
    // A strip of 6 vertices makes 4 triangles, 8 quad vertices make 4, and 6 indices make 2.
    const int triangles = m_Mode == kDrawTriangleStrip ? std::max(m_VertexCount - 2, 0)
                          : m_Mode == kDrawQuads       ? m_VertexCount / 2
                                                       : m_IndexCount / 3;
    m_Device.GetStats().AddDrawCall(triangles, m_VertexCount);
}

std::vector<uint8_t> RecordingDynamicVBO::GetVertexBytes() const
{
    return std::vector<uint8_t>(m_Vertices.begin(), m_Vertices.begin() + m_VertexCount * GetStride());
}

std::vector<uint16_t> RecordingDynamicVBO::GetIndices() const
{
    return std::vector<uint16_t>(m_Indices.begin(), m_Indices.begin() + m_IndexCount);
}
