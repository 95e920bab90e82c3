/*
 * Scans index data once in SetIndices and keeps only the largest index and the count, so later
 * checks need no access to the indices. Call SetIndices again whenever the data changes.
 */
#include "Runtime/GfxDevice/IndexRangeCheck.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

void IndexRangeCheck::SetIndices(const void* indices, int bytesPerIndex, int count)
{
    m_BytesPerIndex = bytesPerIndex;
    // A null pointer or negative count becomes no indices, so the loops below do not read.
    m_Count = indices != nullptr ? std::max(count, 0) : 0;
    m_MaxIndex = 0;
    if (m_BytesPerIndex == 4)
    {
        const uint32_t* values = static_cast<const uint32_t*>(indices);
        for (int i = 0; i < m_Count; ++i)
            m_MaxIndex = std::max(m_MaxIndex, values[i]);
    }
    else
    {
        const uint16_t* values = static_cast<const uint16_t*>(indices);
        for (int i = 0; i < m_Count; ++i)
            m_MaxIndex = std::max<uint32_t>(m_MaxIndex, values[i]);
    }
    // Forgets the cached answer for the previous indices.
    m_CheckedVertexCount = -1;
}

bool IndexRangeCheck::FitsVertices(int vertexCount)
{
    // The same count returns the stored answer without logging again.
    if (m_CheckedVertexCount == vertexCount)
        return m_Fits;
    m_CheckedVertexCount = vertexCount;
    m_Fits = m_Count == 0 || int64_t(m_MaxIndex) < int64_t(vertexCount);
    if (!m_Fits)
        ErrorString(
            FormatString("Mesh index %u points past its %d vertices; the mesh is not drawn", m_MaxIndex, vertexCount));
    return m_Fits;
}

bool IndexRangeCheck::IsRangeInside(uint32_t firstByte, uint32_t count) const
{
    // Summed in 64 bits so it cannot wrap: byte 6 plus 3 two-byte indices ends at 12, which needs
    // 6 indices.
    const uint64_t end = uint64_t(firstByte) + uint64_t(count) * uint64_t(m_BytesPerIndex);
    if (firstByte % uint32_t(m_BytesPerIndex) == 0 && end <= uint64_t(m_Count) * uint64_t(m_BytesPerIndex))
        return true;
    ErrorString(
        FormatString("Draw of %u indices from byte %u is outside the mesh's %d indices", count, firstByte, m_Count));
    return false;
}
