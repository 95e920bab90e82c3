#pragma once

#include "Runtime/Serialize/BlockCache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A cursor over a BlockCache. It keeps one block locked and copies single
// values with a pointer test; whatever does not fit in the locked block goes
// through an out-of-line slow path that works from the stream position. A
// reader is bound to a byte range and refuses to leave it: the first failing
// bounds test logs the corrupted-file message, and from then on every read
// yields zero bytes and Seek does nothing. Main thread only.
class BlockStream
{
public:
    BlockStream() = default;
    ~BlockStream();
    BlockStream(const BlockStream&) = delete;
    BlockStream& operator=(const BlockStream&) = delete;

    void Seek(int position);
    // Unbinds and answers the final position. A writer that ended past the
    // stream's size, or wrote nothing at all, resizes the stream to it.
    int End();

    int GetPosition() const
    {
        if (m_Detached)
            return m_DetachedPosition;
        if (m_BlockIndex < 0)
            return 0;
        return static_cast<int>(int64_t(m_BlockIndex) * m_BlockSize + (m_Cursor - m_BlockBegin));
    }
    bool IsBound() const { return m_Cache != nullptr; }
    bool HasFailed() const { return m_Failed; }
    BlockCache* GetBlockCache() const { return m_Cache; }
    int GetRangeStart() const { return m_RangeStart; }
    int GetRangeEnd() const { return m_RangeEnd; }

    // The bounds test of every access: logs each reason that holds and marks
    // the cursor failed. Sizes are 64-bit so a hostile size cannot wrap.
    // Answers false when the cursor has failed (now or before).
    bool CheckRange(int64_t position, int64_t size)
    {
        // Every object read makes a few of these tests: the passing ones
        // compare against the bounds taken when the stream was bound.
        if (!m_Failed && position >= m_PassingStart && size >= 0 && position + size <= m_PassingEnd)
            return true;
        return CheckRangeSlow(position, size);
    }

protected:
    bool CheckRangeSlow(int64_t position, int64_t size);
    void Bind(BlockCache& cache, int start, bool reading, int rangeStart, int rangeEnd);
    void LockBlockAt(int blockIndex);
    void Unlock();
    // Bytes between the cursor and the end of the locked block's data; 0
    // while detached.
    ptrdiff_t BytesLeftInBlock() const { return m_BlockDataEnd - m_Cursor; }
    // After a direct whole-block read the cursor lies past its block; it is
    // kept at the locked block's begin with the true position aside, so no
    // pointer ever points outside a block.
    void Detach(int position);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockDataEnd = nullptr;
    uint8_t* m_BlockCapacityEnd = nullptr;
    int m_BlockIndex = -1;
    int m_BlockSize = 0;
    BlockCache* m_Cache = nullptr;
    bool m_Reading = false;
    bool m_Detached = false;
    int m_DetachedPosition = 0;
    uint8_t* m_AttachedDataEnd = nullptr;
    uint8_t* m_AttachedCapacityEnd = nullptr;
    // The locked block's ends before any clipping to a range or a failure.
    uint8_t* m_LockedDataEnd = nullptr;
    uint8_t* m_LockedCapacityEnd = nullptr;
    int m_RangeStart = 0;
    int m_RangeEnd = 0;
    // The span inside which a range passes every test; empty while unbound.
    int64_t m_PassingStart = 0;
    int64_t m_PassingEnd = 0;
    bool m_Failed = false;
};

class BlockStreamReader : public BlockStream
{
public:
    // Binds for reading [start, start + size). Every block locked while bound
    // is clipped to the range.
    void BeginRead(BlockCache& cache, int start, int size);
    // BeginRead for a reader that reads one range after another (a file's
    // objects): a range that lies in the stream and starts in the block
    // still locked from the last one keeps that block.
    void BeginNextRead(BlockCache& cache, int start, int size);
    // End for such a reader: answers the final position and keeps the block
    // locked for the next range. End or destruction lets it go.
    int EndKeepingBlock();

    template <class T> void Read(T& value)
    {
        if (BytesLeftInBlock() >= static_cast<ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            ReadSlow(&value, sizeof(T));
        }
    }
    // Out of line: a value that crosses the locked block's data end.
    void ReadSlow(void* destination, int size);
    // A bulk read; whole blocks are read straight from the cache provider.
    void ReadRaw(void* destination, int size);
    void AlignTo4();
    // Accepts a stored element count only when count x minimum element size
    // fits in the bytes left in the range; else fails the cursor as a read
    // past the range would.
    bool CheckCount(int64_t count, int64_t minimumElementSize)
    {
        return CheckRange(GetPosition(), count < 0 ? count : count * minimumElementSize);
    }
    // Bytes between the position and the end of the range (0 once failed).
    int64_t GetBytesLeft() const;
};

class BlockStreamWriter : public BlockStream
{
public:
    void BeginWrite(BlockCache& cache, int start);

    template <class T> void Write(const T& value)
    {
        if (m_BlockCapacityEnd - m_Cursor >= static_cast<ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            WriteSlow(&value, sizeof(T));
        }
    }
    void WriteSlow(const void* source, int size);
    void WriteRaw(const void* source, int size);
    // Zero bytes up to the next multiple of 4 of the position.
    void AlignTo4();
};
