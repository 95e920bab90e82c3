/*
 * Exposes a caller's byte vector as 256-byte blocks that point straight into it, keeping a logical
 * size apart from the vector's own length. Write access can lengthen the vector, which may move
 * its bytes and invalidate pointers from earlier locks.
 */
#include "Runtime/Serialize/MemoryStream.h"

#include <algorithm>
#include <cstring>

MemoryStream::MemoryStream(std::vector<uint8_t>& bytes)
    : m_Bytes(&bytes)
    , m_Size(static_cast<int>(bytes.size()))
{
}

BlockCache::LockedBlock MemoryStream::LockBlock(int blockIndex, bool forReading)
{
    const size_t start = size_t(blockIndex) * kBlockSize;
    if (!forReading)
        m_Bytes->resize(std::max(start + kBlockSize, m_Bytes->size()));
    // A reader never looks past the data end; its capacity end stays inside
    // the vector so no pointer leaves the caller's bytes.
    const int64_t backed = std::clamp<int64_t>(int64_t(m_Bytes->size()) - int64_t(start), 0, kBlockSize);
    LockedBlock block;
    block.begin = m_Bytes->data() + std::min(start, m_Bytes->size());
    // With 10 bytes in the vector and a logical size of 10, locking block 0 for writing grows the
    // vector to 256; data ends at 10, capacity at 256.
    block.dataEnd =
        block.begin + std::min<int64_t>(std::clamp<int64_t>(int64_t(m_Size) - int64_t(start), 0, kBlockSize), backed);
    block.capacityEnd = block.begin + backed;
    ++m_LockCount;
    return block;
}

void MemoryStream::Resize(int size)
{
    m_Size = std::max(size, 0);
    m_Bytes->resize(size_t(m_Size));
}

void MemoryStream::ReadDirect(void* destination, int position, int size)
{
    if (size > 0)
        std::memcpy(destination, m_Bytes->data() + position, size_t(size));
}

void MemoryStream::WriteDirect(const void* source, int position, int size)
{
    if (size <= 0)
        return;
    // Grows but never shrinks the vector, and leaves m_Size as it was.
    m_Bytes->resize(std::max(size_t(position) + size_t(size), m_Bytes->size()));
    std::memcpy(m_Bytes->data() + position, source, size_t(size));
}
