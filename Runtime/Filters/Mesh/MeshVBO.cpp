// The device side of Mesh: describing its channels to the device, keeping
// its buffer up to date lazily and drawing one sub-mesh.
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"

#include <algorithm>

namespace
{
// Normals and tangents are read out of the 28-byte tangent records.
constexpr uint16_t kTangentRecordStride = sizeof(Tangent);
} // namespace

// Points outStreams into the mesh's own arrays without copying, so the streams hold only until one
// of those arrays changes. The result names the requested channels that have no data; absent
// positions are not reported in it.
VertexChannelMask Mesh::BuildVertexStreams(VertexChannelMask requested, VertexStreams& outStreams)
{
    outStreams = VertexStreams();
    VertexChannelMask missing = 0;
    outStreams.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    outStreams.bytesPerIndex = GetIndexSize();
    outStreams.vertexCount = GetVertexCount();
    outStreams.indexCount = static_cast<int>(m_IndexBuffer.size() / size_t(GetIndexSize()));

    const auto use = [&outStreams](int channel, void* data, uint16_t stride)
    {
        outStreams.channels[channel] = data;
        outStreams.strides[channel] = stride;
    };
    if ((requested & kVertexMaskPosition) != 0 && !m_Vertices.empty())
        use(kVertexChannelPosition, m_Vertices.data(), 0);
    for (const int channel : {kVertexChannelNormal, kVertexChannelTangent})
    {
        if ((requested & (1u << channel)) == 0)
            continue;
        if (m_TangentSpace.empty())
        {
            missing |= 1u << channel;
            continue;
        }
        // One array feeds both channels: normals start at byte 0 of a record and tangents at byte
        // 12, each stepping 28 bytes. The handedness at byte 24 directly follows the tangent.
        Tangent& first = m_TangentSpace.front();
        use(channel, channel == kVertexChannelNormal ? static_cast<void*>(&first.normal) : &first.tangent,
            kTangentRecordStride);
    }
    if ((requested & kVertexMaskUV) != 0)
    {
        if (m_UV.empty())
            missing |= kVertexMaskUV;
        else
            use(kVertexChannelUV, m_UV.data(), 0);
    }
    if ((requested & kVertexMaskUV1) != 0)
    {
        // The second UV set falls back to the first, so it is missing only when both are empty.
        std::vector<Vector2f>& source = m_UV1.empty() ? m_UV : m_UV1;
        if (source.empty())
            missing |= kVertexMaskUV1;
        else
            use(kVertexChannelUV1, source.data(), 0);
    }
    if ((requested & kVertexMaskColor) != 0)
    {
        // Kept in the mesh, unmarked: the white is what a mesh without
        // colours always looked like.
        if (m_Colors.empty())
            m_Colors.assign(m_Vertices.size(), kDefaultVertexColor);
        // Still empty after the fill only when the mesh has no vertices.
        if (m_Colors.empty())
            missing |= kVertexMaskColor;
        else
            use(kVertexChannelColor, m_Colors.data(), 4);
    }
    return missing;
}

VBO* Mesh::GetVBO(VertexChannelMask requested, VertexChannelMask& outMissing)
{
    if (m_IndexBuffer.empty())
        return nullptr;
    // The buffer is made on first need. While there is no device the dirty flags stay set, so the
    // data goes up once a buffer exists.
    if (m_VBO == nullptr && IsGfxDevice())
        m_VBO = GetGfxDevice().CreateVBO();
    if (m_VBO == nullptr)
        return nullptr;

    // Channels only accumulate here. If one pass wants positions and colours and the next
    // positions and UVs, the buffer ends up with all three, and alternating between the passes
    // uploads nothing more.
    const VertexChannelMask channels = requested | m_UploadedChannels;
    VertexChannelMask missing = m_MissingChannels;
    const bool newChannels = channels != m_UploadedChannels;
    if (m_VertexDataDirty || m_IndexDataDirty || newChannels)
    {
        VertexStreams streams;
        missing = BuildVertexStreams(channels, streams);
        // A new channel resends the vertices but leaves the indices alone, as they don't depend on
        // the channels.
        if (m_VertexDataDirty || newChannels)
            m_VBO->UpdateVertexData(streams);
        if (m_IndexDataDirty)
            m_VBO->UpdateIndexData(streams);
        m_VertexDataDirty = false;
        m_IndexDataDirty = false;
        m_UploadedChannels = channels;
        m_MissingChannels = missing;
    }
    // The stored mask covers every channel uploaded so far, so it is cut down to what this caller
    // asked for.
    outMissing = missing & requested;
    return m_VBO;
}

// Fills a buffer the caller owns. It neither reads nor clears the dirty flags, so the mesh's own
// buffer still gets its pending upload. On false, outMissing is left untouched.
bool Mesh::FillVBO(VertexChannelMask requested, VertexChannelMask& outMissing, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexStreams streams;
    outMissing = BuildVertexStreams(requested, streams);
    vbo.UpdateVertexData(streams);
    vbo.UpdateIndexData(streams);
    return true;
}

void Mesh::DrawSubMesh(const ChannelBinding& binding, VertexChannelMask passChannels, int subMesh)
{
    if (m_SubMeshes.empty())
        return;
    VertexChannelMask missing = 0;
    if (VBO* vbo = GetVBO(passChannels, missing))
        DrawMeshSubsetRaw(*vbo, *this, binding, subMesh, missing);
}
