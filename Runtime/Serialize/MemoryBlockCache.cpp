#include "Runtime/Serialize/MemoryBlockCache.h"

#include <algorithm>
#include <cstring>

MemoryBlockCache::MemoryBlockCache(const void* bytes, int size)
    : m_Bytes(const_cast<uint8_t*>(static_cast<const uint8_t*>(bytes)))
    , m_Size(std::max(size, 0))
{
}

BlockCache::LockedBlock MemoryBlockCache::LockBlock(int blockIndex, bool /*forReading*/)
{
    // Blocks are handed out read-only in practice; the writable pointer type
    // is the interface's.
    const int64_t start = int64_t(blockIndex) * kBlockSize;
    const int64_t inBlock = std::clamp<int64_t>(m_Size - start, 0, kBlockSize);
    LockedBlock block;
    block.begin = m_Bytes + start;
    block.dataEnd = block.begin + inBlock;
    // Read-only: nothing is ever written up to a capacity end.
    block.capacityEnd = block.dataEnd;
    return block;
}

void MemoryBlockCache::ReadDirect(void* destination, int position, int size)
{
    if (size > 0)
        std::memcpy(destination, m_Bytes + position, size_t(size));
}
