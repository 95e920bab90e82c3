#pragma once

#include "Runtime/Serialize/BlockCache.h"

#include <cstdint>
#include <vector>

// A readable and writable stream over a byte vector the caller owns (the
// scratch buffer of an in-memory copy, a test's bytes). Locking a block for
// writing grows the vector; the logical size changes only through Resize.
class MemoryStream : public BlockCache
{
public:
    static constexpr int kBlockSize = 256;

    explicit MemoryStream(std::vector<uint8_t>& bytes);

    LockedBlock LockBlock(int blockIndex, bool forReading) override;
    void UnlockBlock(int /*blockIndex*/) override { --m_LockCount; }
    void Resize(int size) override;
    int GetSize() const override { return m_Size; }
    void ReadDirect(void* destination, int position, int size) override;
    void WriteDirect(const void* source, int position, int size) override;
    int GetBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    int GetLockCount() const { return m_LockCount; }

private:
    std::vector<uint8_t>* m_Bytes;
    int m_Size;
    int m_LockCount = 0;
};
