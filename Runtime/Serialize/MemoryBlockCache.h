#pragma once

#include "Runtime/Serialize/BlockCache.h"

// Read-only blocks over bytes that somebody else owns and keeps alive as long
// as the cache (a serialized file that arrived in a web archive). Blocks are
// plain pointers into the bytes; nothing is copied.
class MemoryBlockCache : public BlockCache
{
public:
    static constexpr int kBlockSize = 4096;

    MemoryBlockCache(const void* bytes, int size);

    LockedBlock LockBlock(int blockIndex, bool forReading) override;
    void UnlockBlock(int /*blockIndex*/) override {}
    void Resize(int /*size*/) override {}
    int GetSize() const override { return m_Size; }
    void ReadDirect(void* destination, int position, int size) override;
    int GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    uint8_t* m_Bytes;
    int m_Size;
};
