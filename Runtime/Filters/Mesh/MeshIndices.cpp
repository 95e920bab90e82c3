// The index side of Mesh: setting one sub-mesh's indices, the sub-mesh
// count, range checks and the triangle lists read back from the buffer.
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Graphics/TriangleStrips.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
// Index i of a buffer of 2- or 4-byte values.
uint32_t ReadIndex(const void* values, int indexSize, size_t i)
{
    if (indexSize == 2)
    {
        uint16_t value;
        // Copied bytewise, so the buffer needs no particular alignment.
        std::memcpy(&value, static_cast<const uint8_t*>(values) + i * 2, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(values) + i * 4, 4);
    return value;
}

void WriteIndex(void* values, int indexSize, size_t i, uint32_t value)
{
    if (indexSize == 2)
    {
        // 32-bit values stored in a 16-bit buffer keep their low half.
        const uint16_t word = static_cast<uint16_t>(value);
        std::memcpy(static_cast<uint8_t*>(values) + i * 2, &word, 2);
        return;
    }
    std::memcpy(static_cast<uint8_t*>(values) + i * 4, &value, 4);
}

const char* const kSubMeshOutOfBoundsGetting = "Failed getting triangles. Submesh index is out of bounds.";
} // namespace

// Null values mean the mesh's own index buffer, all sub-meshes together; count and the width in
// flags are then ignored. With no vertices any index fails, while an empty list passes.
bool Mesh::CheckIndicesInRange(int vertexCount, const void* values, size_t count, uint32_t flags) const
{
    int indexSize = (flags & kMeshIndices16Bit) != 0 ? 2 : 4;
    if (values == nullptr)
    {
        values = m_IndexBuffer.data();
        indexSize = GetIndexSize();
        count = m_IndexBuffer.size() / size_t(indexSize);
    }
    const uint32_t limit = vertexCount > 0 ? uint32_t(vertexCount) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (ReadIndex(values, indexSize, i) >= limit)
            return false;
    }
    return true;
}

// Replaces one sub-mesh's range in the shared index buffer. All checks come before the first
// change, so a refused call leaves the mesh as it was. The values must not point into
// m_IndexBuffer, which is resized before they are read.
bool Mesh::SetIndices(const void* values, size_t count, int subMesh, uint32_t flags)
{
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", this);
        return false;
    }
    const bool strip = (flags & kMeshIndicesStrip) != 0;
    if (!strip && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          this);
        return false;
    }
    if (values == nullptr)
        count = 0;
    if (!CheckIndicesInRange(GetVertexCount(), values, count, flags))
    {
        ErrorStringObject("Failed setting triangles. Some indices are referencing out of bounds vertices.", this);
        return false;
    }

    const int indexSize = GetIndexSize();
    SubMesh& target = m_SubMeshes[size_t(subMesh)];
    const size_t oldBytes = size_t(target.indexCount) * size_t(indexSize);
    const size_t newBytes = count * size_t(indexSize);
    const auto at = m_IndexBuffer.begin() + static_cast<std::ptrdiff_t>(target.firstByte);
    // Grows or shrinks the buffer at the start of the range; which end is used does not matter, as
    // the whole range is rewritten below. Going from 6 to 9 indices in a 2-byte buffer inserts 6
    // bytes and moves the later sub-meshes' data along by 6.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(at, newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(at, at + static_cast<std::ptrdiff_t>(oldBytes - newBytes));

    target.indexCount = static_cast<uint32_t>(count);
    // Holds the flag's bit and not necessarily 1, so readers compare it with 0.
    target.isTriStrip = flags & kMeshIndicesStrip;
    // The width of the supplied values may differ from the buffer's, so they are converted one by
    // one.
    const int valueSize = (flags & kMeshIndices16Bit) != 0 ? 2 : 4;
    void* destination = m_IndexBuffer.data() + target.firstByte;
    for (size_t i = 0; i < count; ++i)
        WriteIndex(destination, indexSize, i, ReadIndex(values, valueSize, i));
    // Counted from the buffer after writing, in the buffer's own width.
    if (strip)
        target.triangleCount = static_cast<uint32_t>(
            indexSize == 2 ? CountStripTriangles16(static_cast<const uint16_t*>(destination), count)
                           : CountStripTriangles32(static_cast<const uint32_t*>(destination), count));
    else
        target.triangleCount = static_cast<uint32_t>(count / 3);
    // Sub-meshes lie back to back in order, so each start follows from the one before, which must
    // already be corrected. A first sub-mesh at 0 with 9 two-byte indices puts the second at 18.
    for (size_t i = size_t(subMesh) + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + m_SubMeshes[i - 1].indexCount * uint32_t(indexSize);

    // Without the flag the collision triangles stay as they were.
    if ((flags & kMeshIndicesRebuildCollision) != 0)
        RebuildCollisionTriangles();
    SetDirty();
    m_IndexDataDirty = true;
    // Sent last, so users who react at once find the ranges and counts already consistent.
    NotifyUsers(EngineMessages::kOnDidModifyMesh);
    return true;
}

bool Mesh::SetTrianglesInt(const uint32_t* values, size_t count, int subMesh, bool strip)
{
    return SetIndices(values, count, subMesh, kMeshIndicesRebuildCollision | (strip ? kMeshIndicesStrip : 0u));
}

bool Mesh::SetTrianglesShort(const uint16_t* values, size_t count, int subMesh, bool strip)
{
    return SetIndices(values, count, subMesh,
                      kMeshIndices16Bit | kMeshIndicesRebuildCollision | (strip ? kMeshIndicesStrip : 0u));
}

// Makes the list the mesh's only sub-mesh. A refused list keeps the existing sub-meshes; if there
// are none, one is still added, so that SetIndices reports what is wrong with the list and not a
// missing sub-mesh.
bool Mesh::SetTriangles(const uint32_t* values, size_t count)
{
    // Checked here as well as by SetIndices: dropping the other sub-meshes
    // first would leave a refused list with the mesh already cut.
    if (count % 3 == 0 && (values == nullptr || CheckIndicesInRange(GetVertexCount(), values, count, 0)))
        SetSubMeshCount(1);
    else if (GetSubMeshCount() == 0)
        SetSubMeshCount(1);
    return SetTrianglesInt(values, count, 0, false);
}

// Cuts sub-meshes from the end or appends new ones. It neither rebuilds the collision triangles
// nor notifies users; in SetTriangles the SetIndices call that follows does both.
void Mesh::SetSubMeshCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("Mesh.subMeshCount can not be negative.", this);
        return;
    }
    const size_t wanted = size_t(count);
    if (wanted < m_SubMeshes.size())
    {
        // The first dropped sub-mesh starts where the kept data ends, so it is read before the
        // list is cut. With starts 0, 12 and 30, keeping two leaves 30 bytes.
        m_IndexBuffer.resize(wanted == 0 ? 0 : m_SubMeshes[wanted].firstByte);
        m_SubMeshes.resize(wanted);
    }
    else if (wanted > m_SubMeshes.size())
    {
        SubMesh appended;
        // All appended sub-meshes start at the buffer's end. SetIndices moves the later ones on
        // when an earlier one is filled.
        appended.firstByte = static_cast<uint32_t>(m_IndexBuffer.size());
        m_SubMeshes.resize(wanted, appended);
    }
}

// Gives a plain triangle list whichever way the sub-mesh is stored. The output is emptied first,
// so it is empty on failure.
bool Mesh::GetTrianglesOfSubMesh(int subMesh, std::vector<uint32_t>& outTriangles) const
{
    outTriangles.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject(kSubMeshOutOfBoundsGetting, const_cast<Mesh*>(this));
        return false;
    }
    const SubMesh& range = m_SubMeshes[size_t(subMesh)];
    const void* indices = m_IndexBuffer.data() + range.firstByte;
    const int indexSize = GetIndexSize();
    if (range.isTriStrip != 0)
    {
        StripToTriangleList(indices, range.indexCount, indexSize, outTriangles);
        return true;
    }
    outTriangles.resize(range.indexCount);
    for (size_t i = 0; i < range.indexCount; ++i)
        outTriangles[i] = ReadIndex(indices, indexSize, i);
    return true;
}

// Joins the lists in sub-mesh order, which is the numbering GetTriangle uses.
void Mesh::GetTriangles(std::vector<uint32_t>& outTriangles) const
{
    outTriangles.clear();
    std::vector<uint32_t> subMeshTriangles;
    for (int s = 0; s < GetSubMeshCount(); ++s)
    {
        GetTrianglesOfSubMesh(s, subMeshTriangles);
        outTriangles.insert(outTriangles.end(), subMeshTriangles.begin(), subMeshTriangles.end());
    }
}

// Returns the stored strip unchanged and refuses a sub-mesh kept as a list.
bool Mesh::GetTriangleStrip(int subMesh, std::vector<uint32_t>& outStrip) const
{
    outStrip.clear();
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
    {
        ErrorStringObject(kSubMeshOutOfBoundsGetting, const_cast<Mesh*>(this));
        return false;
    }
    const SubMesh& range = m_SubMeshes[size_t(subMesh)];
    if (range.isTriStrip == 0)
    {
        ErrorStringObject(
            "Failed getting triangle strip, triangle indices are not stripified. use Optimize to stripify them.",
            const_cast<Mesh*>(this));
        return false;
    }
    const void* indices = m_IndexBuffer.data() + range.firstByte;
    const int indexSize = GetIndexSize();
    outStrip.resize(range.indexCount);
    for (size_t i = 0; i < range.indexCount; ++i)
        outStrip[i] = ReadIndex(indices, indexSize, i);
    return true;
}

// Triangle 2 is entries 6 to 8 and needs at least 9 in the list. Each call builds the whole list
// again, so a loop over many triangles should call GetTriangles once.
bool Mesh::GetTriangle(int triangle, uint32_t outIndices[3]) const
{
    std::vector<uint32_t> triangles;
    GetTriangles(triangles);
    if (triangle < 0 || size_t(triangle) * 3 + 3 > triangles.size())
        return false;
    for (size_t i = 0; i < 3; ++i)
        outIndices[i] = triangles[size_t(triangle) * 3 + i];
    return true;
}

// Turns each list sub-mesh into a strip where that works; those already strips and empty ones are
// skipped. Each conversion goes through SetIndices and so notifies users itself.
void Mesh::Optimize()
{
    RecalculateBounds();
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> strip;
    for (int s = 0; s < GetSubMeshCount(); ++s)
    {
        const SubMesh& range = m_SubMeshes[size_t(s)];
        if (range.isTriStrip != 0 || range.indexCount == 0)
            continue;
        GetTrianglesOfSubMesh(s, triangles);
        // A list the stripifier refuses (an edge shared by three triangles,
        // pieces that do not join) stays a list.
        if (Stripify(triangles.data(), triangles.size(), strip))
            SetIndices(strip.data(), strip.size(), s, kMeshIndicesStrip | kMeshIndicesRebuildCollision);
    }
    // Repeated here so that it also happens when no sub-mesh was converted.
    SetDirty();
    m_IndexDataDirty = true;
    NotifyUsers(EngineMessages::kOnDidModifyMesh);
}

void Mesh::RebuildCollisionTriangles()
{
    MarkPhysicsMeshesStale();
    GetTriangles(m_CollisionTriangles);
    // One past the highest index used: triangles over 0, 1 and 7 give 8, and cooking then takes
    // the first 8 vertices only. No triangles give 0, which CookToStream refuses.
    uint32_t highest = 0;
    for (uint32_t index : m_CollisionTriangles)
        highest = std::max(highest, index + 1);
    m_CollisionVertexCount = static_cast<int32_t>(highest);
}
