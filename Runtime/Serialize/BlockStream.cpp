/*
 * Reads and writes the bytes of a BlockCache through one locked block at a time, with a raw cursor
 * and end pointers into that block. BeginRead or BeginWrite binds the cache, Seek changes blocks,
 * and the slow functions split an access at block ends. End must close a write, because it gives
 * the cache its size. A failed range test sticks until the stream is bound again and pulls the
 * block's ends back to the cursor. A reader going through many objects of one cache can keep its
 * block locked from one to the next.
 */
#include "Runtime/Serialize/BlockStream.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
void LogCorruptedFile(const BlockCache& cache, const char* reason)
{
    const std::string message =
        "The file '" + cache.GetPathName() + "' is corrupted! Remove it and launch korva again!\n" + reason;
    LogStringMessage(message, 0, __FILE__, __LINE__, kLogFatal, nullptr);
}

int64_t RoundUpTo4(int64_t value)
{
    // 5 becomes 8, and 8 stays 8.
    return (value + 3) & ~int64_t(3);
}
} // namespace

// Only gives the block back. A writer destroyed without End never passes its size to the cache.
BlockStream::~BlockStream()
{
    Unlock();
}

void BlockStream::Bind(BlockCache& cache, int start, bool reading, int rangeStart, int rangeEnd)
{
    // Must come before m_Cache changes, since the block belongs to the old cache.
    Unlock();
    m_Cache = &cache;
    m_Reading = reading;
    m_BlockSize = cache.GetBlockSize();
    m_RangeStart = rangeStart;
    m_RangeEnd = rangeEnd;
    if (reading)
    {
        m_PassingStart = std::max(rangeStart, 0);
        m_PassingEnd = std::min<int64_t>(rangeEnd, cache.GetSize());
    }
    else
    {
        // A writer has no upper limit, because the cache grows as blocks are locked for writing.
        m_PassingStart = 0;
        m_PassingEnd = INT64_MAX;
    }
    m_Failed = false;
    m_Detached = false;
    m_BlockIndex = -1;
    // A negative start still locks block 0, so the pointers are valid when Seek tests the real
    // start and reports it. With blocks of 4096, a start of 5000 locks block 1 and Seek puts the
    // cursor at byte 904.
    LockBlockAt(std::max(start, 0) / m_BlockSize);
    Seek(start);
}

void BlockStream::LockBlockAt(int blockIndex)
{
    const BlockCache::LockedBlock block = m_Cache->LockBlock(blockIndex, m_Reading);
    m_BlockIndex = blockIndex;
    m_BlockBegin = block.begin;
    m_BlockCapacityEnd = block.capacityEnd;
    // The cache may put dataEnd before begin for a block past the end; the maximum turns that into
    // an empty block.
    m_BlockDataEnd = std::max(block.dataEnd, block.begin);
    // The unclipped ends are kept so that BeginNextRead can fit the same block to another range.
    m_LockedDataEnd = m_BlockDataEnd;
    m_LockedCapacityEnd = m_BlockCapacityEnd;
    if (m_Reading)
    {
        // Clip every block, not only the first, so a value read through the
        // fast path can never come from beyond the range.
        const int64_t blockStart = int64_t(blockIndex) * m_BlockSize;
        // With blocks of 4096 and a range ending at 5000, block 1 offers at most 904 bytes; a
        // block beyond the range offers none.
        const int64_t inRange = std::clamp<int64_t>(int64_t(m_RangeEnd) - blockStart, 0, m_BlockDataEnd - m_BlockBegin);
        m_BlockDataEnd = m_BlockBegin + inRange;
    }
    m_Cursor = m_BlockBegin;
    m_Detached = false;
}

void BlockStream::Unlock()
{
    // An index of -1 means nothing is locked, so repeated calls are harmless.
    if (m_Cache != nullptr && m_BlockIndex >= 0)
        m_Cache->UnlockBlock(m_BlockIndex);
    m_BlockIndex = -1;
    m_Cursor = m_BlockBegin = m_BlockDataEnd = m_BlockCapacityEnd = nullptr;
    m_Detached = false;
}

// Moves the logical position without locking its block. The old block stays locked, but with its
// ends pulled to its start no access can be served from it; Seek either restores the saved ends or
// locks another block.
void BlockStream::Detach(int position)
{
    m_Detached = true;
    m_DetachedPosition = position;
    m_AttachedDataEnd = m_BlockDataEnd;
    m_AttachedCapacityEnd = m_BlockCapacityEnd;
    m_Cursor = m_BlockBegin;
    m_BlockDataEnd = m_BlockBegin;
    m_BlockCapacityEnd = m_BlockBegin;
}

bool BlockStream::CheckRangeSlow(int64_t position, int64_t size)
{
    // Returns without logging, so one failure does not flood the log with every later access.
    if (m_Failed)
        return false;
    // Summed in 64 bits, since two large ints could overflow.
    const int64_t end = position + size;
    if (position < 0)
    {
        LogCorruptedFile(*m_Cache, "[Position smaller than 0]");
        m_Failed = true;
    }
    if (size < 0)
    {
        LogCorruptedFile(*m_Cache, "[Size smaller than 0]");
        m_Failed = true;
    }
    // Only readers are held to the size and the range; a writer may go past the current end.
    if (m_Reading && int64_t(m_Cache->GetSize()) < end)
    {
        LogCorruptedFile(*m_Cache, "[Position out of bounds!]");
        m_Failed = true;
    }
    if (m_Reading && int64_t(m_RangeEnd) < end)
    {
        LogCorruptedFile(*m_Cache, "[Position out of bounds!]");
        m_Failed = true;
    }
    if (m_Reading && position < m_RangeStart)
    {
        LogCorruptedFile(*m_Cache, "[Position out of bounds!]");
        m_Failed = true;
    }
    if (m_Failed)
    {
        // No fast path may succeed any more: every access now reaches a slow
        // path, which yields zeros. The position is kept for End.
        m_BlockDataEnd = std::min(m_BlockDataEnd, m_Cursor);
        // Both ends take the minimum because AlignTo4 may already have moved the cursor beyond the
        // data.
        m_BlockCapacityEnd = std::min(m_BlockCapacityEnd, m_Cursor);
    }
    return !m_Failed;
}

void BlockStream::Seek(int position)
{
    // A size of 0 allows the position just past the last byte. In a 4096 byte stream with blocks
    // of 4096, Seek(4096) locks block 1, which is empty.
    if (m_Cache == nullptr || !CheckRange(position, 0))
        return;
    const int blockIndex = position / m_BlockSize;
    if (blockIndex != m_BlockIndex)
    {
        Unlock();
        LockBlockAt(blockIndex);
    }
    else if (m_Detached)
    {
        // The wanted block is still locked after Detach, so its ends are put back instead of
        // locking it again.
        m_BlockDataEnd = m_AttachedDataEnd;
        m_BlockCapacityEnd = m_AttachedCapacityEnd;
    }
    m_Detached = false;
    m_Cursor = m_BlockBegin + (position - int64_t(blockIndex) * m_BlockSize);
}

int BlockStream::End()
{
    if (m_Cache == nullptr)
        return 0;
    // Read before Unlock, which clears the block index and cursor.
    const int position = GetPosition();
    // Catches a cursor that AlignTo4 moved out of range without a test.
    CheckRange(position, 0);
    // Ending inside a longer stream keeps that stream's size, except at position 0, which empties
    // it.
    if (!m_Reading && (m_Cache->GetSize() < position || position == 0))
        m_Cache->Resize(position);
    Unlock();
    m_Cache = nullptr;
    m_PassingStart = m_PassingEnd = 0;
    return position;
}

void BlockStreamReader::BeginRead(BlockCache& cache, int start, int size)
{
    const int64_t end = int64_t(start) + size;
    // Start plus size can exceed an int, so the end is held to the int range instead of wrapping.
    Bind(cache, start, true, start, static_cast<int>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX)));
}

void BlockStreamReader::BeginNextRead(BlockCache& cache, int start, int size)
{
    const int64_t end = int64_t(start) + size;
    // The block's bounds are compared rather than the start divided by the
    // block size: this runs once per object of a file.
    const int64_t blockStart = int64_t(m_BlockIndex) * m_BlockSize;
    // The kept block serves only if it holds the new start and the range is valid. Everything else
    // goes to BeginRead, whose tests also report a bad range.
    if (m_Cache != &cache || !m_Reading || m_BlockIndex < 0 || m_Detached || start < 0 || size < 0 ||
        end > cache.GetSize() || start < blockStart || start - blockStart >= m_BlockSize)
    {
        BeginRead(cache, start, size);
        return;
    }
    // What Bind would set for this range, without the unlock and lock.
    m_RangeStart = start;
    m_RangeEnd = static_cast<int>(end);
    m_PassingStart = start;
    m_PassingEnd = end;
    m_Failed = false;
    // Starts from the locked end, as the current one was clipped to the previous object. If that
    // ended at 1000 and this one covers 1000 to 1500 of block 0, the data end moves from 1000 to
    // 1500.
    m_BlockDataEnd = m_BlockBegin + std::clamp<int64_t>(end - blockStart, 0, m_LockedDataEnd - m_BlockBegin);
    m_BlockCapacityEnd = m_LockedCapacityEnd;
    m_Cursor = m_BlockBegin + (start - blockStart);
}

// Leaves the cache bound and the block locked for BeginNextRead. The lock lasts until a seek to
// another block, a new binding, End or the destructor.
int BlockStreamReader::EndKeepingBlock()
{
    if (m_Cache == nullptr)
        return 0;
    const int position = GetPosition();
    CheckRange(position, 0);
    return position;
}

void BlockStreamReader::ReadSlow(void* destination, int size)
{
    const int position = GetPosition();
    if (!CheckRange(position, size))
    {
        // The caller always gets defined bytes; a negative size clears none.
        std::memset(destination, 0, size > 0 ? size_t(size) : 0);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    int done = 0;
    while (done < size)
    {
        // At a block's end this locks the next one: 8 bytes at 4092 with blocks of 4096 come as 4
        // from block 0 and 4 from block 1.
        Seek(position + done);
        const int take = static_cast<int>(std::min<ptrdiff_t>(BytesLeftInBlock(), size - done));
        if (take <= 0)
        {
            // The provider holds fewer bytes than it claims; never loop.
            std::memset(out + done, 0, size_t(size - done));
            break;
        }
        std::memcpy(out + done, m_Cursor, size_t(take));
        done += take;
    }
    // Runs after a short block too, so the position advances by the full size either way.
    Seek(position + size);
}

void BlockStreamReader::ReadRaw(void* destination, int size)
{
    if (size >= 0 && BytesLeftInBlock() >= size)
    {
        std::memcpy(destination, m_Cursor, size_t(size));
        m_Cursor += size;
        return;
    }
    int position = GetPosition();
    if (!CheckRange(position, size))
    {
        std::memset(destination, 0, size > 0 ? size_t(size) : 0);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    int remaining = size;
    // Reads up to the next block boundary, so that the direct read covers whole blocks. For 10000
    // bytes at 100 with blocks of 4096, the head is 3996, one block of 4096 is read directly and
    // 1908 remain for the loop.
    if (position % m_BlockSize != 0)
    {
        const int head = std::min(m_BlockSize - position % m_BlockSize, remaining);
        ReadSlow(out, head);
        out += head;
        position += head;
        remaining -= head;
    }
    // The readable size may be below the stream size; what lies beyond it goes through ReadSlow.
    const int64_t directEnd = std::min<int64_t>(m_Cache->GetReadableSize(), int64_t(position) + remaining);
    const int64_t wholeBlocks = directEnd > position ? (directEnd - position) / m_BlockSize : 0;
    if (wholeBlocks > 0)
    {
        // Large arrays skip the cache: no double copy, no eviction.
        const int directSize = static_cast<int>(wholeBlocks * m_BlockSize);
        m_Cache->ReadDirect(out, position, directSize);
        out += directSize;
        position += directSize;
        remaining -= directSize;
        // The cursor still points into the old block, so only the position is recorded; the next
        // block is locked when something needs it.
        Detach(position);
    }
    while (remaining > 0)
    {
        const int piece = std::min(remaining, m_BlockSize);
        ReadSlow(out, piece);
        out += piece;
        remaining -= piece;
    }
}

// Moves the cursor without reading the padding, which can leave it past the data end. Aligning
// within the block aligns the stream only if the block size is divisible by 4.
void BlockStreamReader::AlignTo4()
{
    if (m_Detached)
    {
        // While detached the cursor says nothing about the position, so the recorded one is
        // rounded.
        Seek(static_cast<int>(RoundUpTo4(m_DetachedPosition)));
        return;
    }
    // Blocks start at multiples of the block size, so this aligns the stream
    // position; the next read makes the bounds test.
    m_Cursor = m_BlockBegin + RoundUpTo4(m_Cursor - m_BlockBegin);
}

int64_t BlockStreamReader::GetBytesLeft() const
{
    if (m_Failed || m_Cache == nullptr)
        return 0;
    const int64_t end = std::min<int64_t>(m_RangeEnd, m_Cache->GetSize());
    // An aligned cursor can lie past the end; that counts as 0 left.
    return std::max<int64_t>(end - GetPosition(), 0);
}

void BlockStreamWriter::BeginWrite(BlockCache& cache, int start)
{
    // The range of 0 to 0 has no effect, as only readers are tested against it.
    Bind(cache, start, false, 0, 0);
}

void BlockStreamWriter::WriteSlow(const void* source, int size)
{
    const int position = GetPosition();
    if (!CheckRange(position, size))
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    int done = 0;
    while (done < size)
    {
        Seek(position + done);
        // Room is measured to the capacity end, since a write may go beyond the existing data.
        const int take = static_cast<int>(std::min<ptrdiff_t>(m_BlockCapacityEnd - m_Cursor, size - done));
        // With no room the loop stops, and the position then counts only the bytes stored.
        if (take <= 0)
            break;
        std::memcpy(m_Cursor, in + done, size_t(take));
        done += take;
    }
    Seek(position + done);
}

void BlockStreamWriter::WriteRaw(const void* source, int size)
{
    if (size >= 0 && m_BlockCapacityEnd - m_Cursor >= size)
    {
        std::memcpy(m_Cursor, source, size_t(size));
        m_Cursor += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size > 0)
    {
        // Pieces of at most one block, so each WriteSlow call touches at most two blocks.
        const int piece = std::min(size, m_BlockSize);
        WriteSlow(in, piece);
        in += piece;
        size -= piece;
    }
}

void BlockStreamWriter::AlignTo4()
{
    const uint8_t zero = 0;
    // Position 6 gets two zero bytes and position 8 none. Unlike the reader, the writer stores the
    // padding, so the bytes skipped later are defined.
    for (int padding = (4 - GetPosition() % 4) % 4; padding > 0; --padding)
        Write(zero);
}

void CopyFromCache(BlockCache& cache, void* destination, int position, int size)
{
    // Must return here, as end - 1 would lie before begin for an empty range.
    if (size <= 0)
        return;
    const int64_t blockSize = cache.GetBlockSize();
    const int64_t begin = position;
    const int64_t end = begin + size;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // 200 bytes at 4000 with blocks of 4096 visit block 0 for 96 bytes and block 1 for 104.
    for (int64_t index = begin / blockSize; index <= (end - 1) / blockSize; ++index)
    {
        const BlockCache::LockedBlock block = cache.LockBlock(static_cast<int>(index), true);
        const int64_t blockStart = index * blockSize;
        const int64_t from = std::max(begin, blockStart);
        // A block past the stream's end counts as empty, so nothing is copied from it.
        const int64_t to = std::min(end, blockStart + std::max<int64_t>(block.dataEnd - block.begin, 0));
        if (to > from)
            std::memcpy(out + (from - begin), block.begin + (from - blockStart), size_t(to - from));
        cache.UnlockBlock(static_cast<int>(index));
    }
}
