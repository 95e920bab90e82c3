#pragma once

#include "Runtime/GfxDevice/VertexStreams.h"

#include <cstdint>

class ChannelBinding;

enum VBOUsage : int32_t
{
    kVBOUsageDefault = 0,
    // Refilled often, for example every frame by deformation.
    kVBOUsageDynamic = 1,
};

// A device vertex buffer and index buffer: made by GfxDevice::CreateVBO,
// owned by the object that asked for it (a mesh, a skinned renderer) and
// handed back to GfxDevice::DeleteVBO. Main thread only.
class VBO
{
public:
    VBO() = default;
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;
    virtual ~VBO() = default;

    // Replaces the vertices with the present channels of streams,
    // interleaved in channel order.
    virtual void UpdateVertexData(const VertexStreams& streams) = 0;
    // Replaces the indices with streams' indexCount indices of
    // bytesPerIndex bytes.
    virtual void UpdateIndexData(const VertexStreams& streams) = 0;
    // Draws indexCount indices from firstIndexByte as a triangle list or as
    // one strip; triangleCount and vertexCount feed the statistics. Inputs of
    // the binding fed by a channel of missingChannels stay unbound. Nothing
    // is drawn without index data.
    virtual void Draw(const ChannelBinding& binding, uint32_t firstIndexByte, uint32_t indexCount, bool triangleStrip,
                      uint32_t triangleCount, uint32_t vertexCount, VertexChannelMask missingChannels) = 0;
    // Direct write access to the vertices (one pointer per present channel,
    // with the interleaved stride), discarding a dynamic buffer's old
    // contents. False when the buffer has no storage or mapping fails.
    virtual bool MapVertexStreams(VertexStreams& outStreams) = 0;
    // Ends the writing begun by a successful MapVertexStreams.
    virtual void UnmapVertexStreams() = 0;
    // True when the buffer lost its device storage and must be filled again.
    virtual bool IsVertexBufferLost() const = 0;

    void SetUsage(VBOUsage usage) { m_Usage = usage; }
    VBOUsage GetUsage() const { return m_Usage; }
    // The owner's streams are temporary: a buffer that keeps no storage of
    // its own must copy them.
    void SetOwnsCopy(bool ownsCopy) { m_OwnsCopy = ownsCopy; }
    bool GetOwnsCopy() const { return m_OwnsCopy; }

private:
    VBOUsage m_Usage = kVBOUsageDefault;
    bool m_OwnsCopy = false;
};
