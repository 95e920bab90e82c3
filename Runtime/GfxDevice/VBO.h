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

enum DynamicVBORenderMode : int32_t
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1,
    kDrawQuads = 2,
};

// The device's one buffer for geometry rebuilt every frame (lines, trails,
// particles, GUI quads): a chunk is written between GetChunk and
// ReleaseChunk, then drawn. One chunk is open at a time. Owned by the device
// (GfxDevice::GetDynamicVBO). Main thread only.
class DynamicVBO
{
public:
    DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;
    virtual ~DynamicVBO() = default;

    // Room for maxVertices interleaved vertices of the channels in
    // channelMask (for 8 when maxVertices is 0) and, for indexed triangles,
    // maxIndices 16-bit indices. The pointers stay valid until
    // ReleaseChunk. False, with null pointers, when no room can be made.
    virtual bool GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                          void** outVertices, uint16_t** outIndices) = 0;
    // Ends the writing with the counts actually written; a chunk without
    // vertices, or indexed without indices, is not drawn.
    virtual void ReleaseChunk(int vertexCount, int indexCount) = 0;
    // Draws the released chunk with the inputs of binding whose channel it holds.
    virtual void DrawChunk(const ChannelBinding& binding) = 0;

    bool IsLocked() const { return m_Locked; }

protected:
    bool m_Locked = false;
};
