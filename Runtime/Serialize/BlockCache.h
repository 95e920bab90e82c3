#pragma once

#include <cstdint>
#include <string>

// One serialized byte stream seen as blocks of a fixed size. A client locks
// one block at a time and gets pointers to its bytes; the cursors of
// BlockStream.h walk it. Main thread only.
class BlockCache
{
public:
    struct LockedBlock
    {
        uint8_t* begin = nullptr;
        // begin + min(block size, stream size - index * block size); before
        // begin for a block wholly past the end.
        uint8_t* dataEnd = nullptr;
        uint8_t* capacityEnd = nullptr;
    };

    virtual ~BlockCache() {}

    // forReading false: the caller will write into the block (writable
    // caches grow to hold it).
    virtual LockedBlock LockBlock(int blockIndex, bool forReading) = 0;
    virtual void UnlockBlock(int blockIndex) = 0;
    // Sets the stream's byte size; writers call it when they finish.
    virtual void Resize(int size) = 0;
    virtual int GetSize() const = 0;
    // The size whole-block bulk reads may reach.
    virtual int GetReadableSize() const { return GetSize(); }
    // Copies bytes without going through blocks; the caller has checked the
    // range.
    virtual void ReadDirect(void* destination, int position, int size) = 0;
    virtual void WriteDirect(const void* /*source*/, int /*position*/, int /*size*/) {}
    virtual int GetBlockSize() const = 0;
    // The name used in messages.
    virtual std::string GetPathName() const = 0;
};

// Reads [position, position + size) through LockBlock/UnlockBlock without a
// cursor and without a bounds test; bytes past the stream's end are left
// untouched in the destination.
void CopyFromCache(BlockCache& cache, void* destination, int position, int size);
