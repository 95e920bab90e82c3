/*
 * Keeps vertex and index uploads in plain memory, where a test can inspect them. UpdateVertexData
 * interleaves the source streams into one byte block and stores the channel mask, stride and
 * vertex count, which MapVertexStreams and GetChannelBytes later use to find a channel inside that
 * block. Uploads and draws also raise the device's frame counters. Device access is skipped once
 * the buffer has been detached.
 */
#include "Tests/Support/GfxDevice/RecordingVBO.h"

#include "Runtime/GfxDevice/VertexStreamInterleaver.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"

#include <cstring>

RecordingVBO::RecordingVBO(RecordingGfxDevice& device)
    : m_Device(&device)
{
}

RecordingVBO::~RecordingVBO()
{
    if (m_Device != nullptr)
        m_Device->ForgetVBO(*this);
}

void RecordingVBO::Record(const std::string& line)
{
    if (m_Device != nullptr)
        m_Device->RecordVBOCall(line);
}

void RecordingVBO::UpdateVertexData(const VertexStreams& streams)
{
    m_ChannelMask = streams.GetChannelMask();
    m_VertexCount = streams.vertexCount;
    // Interleave receives only a raw pointer, so the block must have its full size first.
    // Assigning zeros also removes the bytes of an earlier upload.
    m_Vertices.assign(ComputeVertexBufferSize(streams), 0);
    m_Stride = VertexStreamInterleaver::Interleave(streams, m_Vertices.data());
    m_Lost = false;
    if (m_Device != nullptr)
    {
        GfxDeviceStats::FrameCounters& frame = m_Device->GetStats().GetFrame();
        ++frame.vertexBufferUploads;
        frame.vertexBufferUploadBytes += static_cast<int32_t>(m_Vertices.size());
    }
    Record(FormatString("UpdateVertexData 0x%x %d vertices", m_ChannelMask, m_VertexCount));
}

void RecordingVBO::UpdateIndexData(const VertexStreams& streams)
{
    m_BytesPerIndex = streams.bytesPerIndex;
    // A null source or a count of zero gives size 0, which empties the stored indices and skips
    // the copy; 6 indices of 2 bytes give 12.
    const size_t size = streams.indices != nullptr && streams.indexCount > 0
                            ? size_t(streams.indexCount) * size_t(streams.bytesPerIndex)
                            : 0;
    m_Indices.assign(size, 0);
    if (size > 0)
        std::memcpy(m_Indices.data(), streams.indices, size);
    if (m_Device != nullptr)
    {
        GfxDeviceStats::FrameCounters& frame = m_Device->GetStats().GetFrame();
        ++frame.indexBufferUploads;
        frame.indexBufferUploadBytes += static_cast<int32_t>(size);
    }
    Record(FormatString("UpdateIndexData %d indices of %d bytes", streams.indexCount, streams.bytesPerIndex));
}

void RecordingVBO::Draw(const ChannelBinding& /*binding*/, uint32_t firstIndexByte, uint32_t indexCount,
                        bool triangleStrip, uint32_t triangleCount, uint32_t vertexCount,
                        VertexChannelMask missingChannels)
{
    Record(FormatString("Draw %u %u strip %d %u %u missing 0x%x", firstIndexByte, indexCount, triangleStrip,
                        triangleCount, vertexCount, missingChannels));
    // The call is recorded even without index data, but counts in the statistics only when indices
    // were uploaded.
    if (m_Device != nullptr && !m_Indices.empty())
    {
        GfxDeviceStats::FrameCounters& frame = m_Device->GetStats().GetFrame();
        ++frame.drawCalls;
        frame.triangles += static_cast<int32_t>(triangleCount);
        frame.vertices += static_cast<int32_t>(vertexCount);
    }
}

bool RecordingVBO::MapVertexStreams(VertexStreams& outStreams)
{
    // Reset first, so that a failed map leaves no pointers from an earlier one.
    outStreams = VertexStreams();
    if (m_Vertices.empty())
        return false;
    m_Mapped = true;
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((m_ChannelMask & (1u << c)) == 0)
            continue;
        // Absent channels take no space: with mask 0x9, channel 0 starts at 0 and channel 3 right
        // after it. The pointers lead into m_Vertices, so a later vertex upload can invalidate
        // them.
        outStreams.channels[c] = m_Vertices.data() + offset;
        outStreams.strides[c] = static_cast<uint16_t>(m_Stride);
        offset += GetVertexChannelSize(c);
    }
    outStreams.vertexCount = m_VertexCount;
    Record("MapVertexStreams");
    return true;
}

void RecordingVBO::UnmapVertexStreams()
{
    m_Mapped = false;
    Record("UnmapVertexStreams");
}

std::vector<uint8_t> RecordingVBO::GetChannelBytes(int vertex, int channel) const
{
    if ((m_ChannelMask & (1u << channel)) == 0 || vertex < 0 || vertex >= m_VertexCount)
        return {};
    // The mask keeps only the channels below the wanted one. For channel 3 of mask 0x9 it is 0x9 &
    // 0x7 = 0x1, so the offset inside the vertex is the size of channel 0.
    const size_t offset =
        size_t(vertex) * size_t(m_Stride) + size_t(GetVertexSize(m_ChannelMask & ((1u << channel) - 1)));
    const auto begin = m_Vertices.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<uint8_t>(begin, begin + GetVertexChannelSize(channel));
}
