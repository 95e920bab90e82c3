#pragma once

#include <cstdint>

// Index data checks shared by the buffer kinds of every back end: indices are checked against
// the vertex count once per fill, and a draw's range against the indices.
class IndexRangeCheck
{
public:
    // Records the largest index of count indices of bytesPerIndex bytes.
    void SetIndices(const void* indices, int bytesPerIndex, int count);
    // False (logged once per fill) when an index points past vertexCount.
    bool FitsVertices(int vertexCount);
    // False (logged) when [firstByte, firstByte + count indices) is not
    // inside the indices or not aligned to an index.
    bool IsRangeInside(uint32_t firstByte, uint32_t count) const;
    int GetBytesPerIndex() const { return m_BytesPerIndex; }
    int GetCount() const { return m_Count; }

private:
    uint32_t m_MaxIndex = 0;
    int m_BytesPerIndex = 2;
    int m_Count = 0;
    int m_CheckedVertexCount = -1;
    bool m_Fits = true;
};
