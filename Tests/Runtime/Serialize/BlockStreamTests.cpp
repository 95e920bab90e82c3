/*
 * Checks block-wise reading and writing over three providers: a synthetic pattern, a caller's byte
 * array and a growing vector. A test binds a reader or writer to a provider with a begin call,
 * moves the cursor by reading, writing or seeking, and compares the outcome with bytes taken
 * straight from the source. Positions count from the start of the provider, not of the bound
 * range, so a range from 100 is read from position 100. The pattern provider records its locks and
 * direct reads, which lets tests check the path a read took as well as its result.
 */
#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{
const char kOutOfBounds[] = "[Position out of bounds!]";

// Bytes 0, 1, 2, ... (mod 251, so no block repeats another) behind blocks of
// any size, recording what reaches the provider.
class PatternCache : public BlockCache
{
public:
    PatternCache(int size, int blockSize)
        : m_Bytes(size_t(size))
        , m_BlockSize(blockSize)
    {
        // 251 is prime, so with power-of-two block sizes the pattern is shifted in the next block:
        // with blocks of 16384 bytes, block 1 starts with 16384 % 251 = 69 where block 0 starts
        // with 0. Data taken from the wrong block therefore shows up as a wrong value.
        for (size_t i = 0; i < m_Bytes.size(); ++i)
            m_Bytes[i] = uint8_t(i % 251);
    }

    LockedBlock LockBlock(int blockIndex, bool) override
    {
        ++lockCount;
        // Multiplied in 64 bits, so that a large block index cannot overflow int before the
        // clamping below.
        const int64_t start = int64_t(blockIndex) * m_BlockSize;
        LockedBlock block;
        // A block past the data becomes empty instead of pointing outside the vector. With 1000
        // bytes in blocks of 64, block 15 starts at 960 and holds 40 bytes, while block 16 would
        // start at 1024, is moved back to 1000 and holds none.
        block.begin = m_Bytes.data() + std::min<int64_t>(start, int64_t(m_Bytes.size()));
        block.dataEnd = block.begin + std::clamp<int64_t>(int64_t(m_Bytes.size()) - start, 0, m_BlockSize);
        block.capacityEnd = block.dataEnd;
        return block;
    }
    // Blocks point straight into m_Bytes, which keeps its size after construction, so there is
    // nothing to release and a pointer stays valid as long as the cache does.
    void UnlockBlock(int) override {}
    void Resize(int) override {}
    int GetSize() const override { return int(m_Bytes.size()); }
    // The position is absolute in the pattern and is not checked here; the caller has to keep
    // position + size within the data.
    void ReadDirect(void* destination, int position, int size) override
    {
        directReads.push_back({position, size});
        std::memcpy(destination, m_Bytes.data() + position, size_t(size));
    }
    int GetBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "pattern"; }

    uint8_t At(int position) const { return m_Bytes[size_t(position)]; }

    struct DirectRead
    {
        int position;
        int size;
        bool operator==(const DirectRead&) const = default;
    };
    std::vector<DirectRead> directReads;
    int lockCount = 0;

private:
    std::vector<uint8_t> m_Bytes;
    int m_BlockSize;
};

// Gives the value a reader should produce at this position: four pattern bytes copied in the
// host's byte order. Position + 3 must still lie inside the cache, as At does no bounds check.
uint32_t PatternWord(const PatternCache& cache, int position)
{
    uint8_t bytes[4] = {cache.At(position), cache.At(position + 1), cache.At(position + 2), cache.At(position + 3)};
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

TEST(BlockStreamReader, ReadPastTheRangeEndLogsOnceAndYieldsZerosFromThenOn)
{
    PatternCache cache(40000, 16384);
    BlockStreamReader reader;
    reader.BeginRead(cache, 100, 20);
    LogCapture log;
    // The range covers 100 to 119, so only two of the four bytes wanted are left. The value starts
    // as all ones to show that the failed read really writes zeros.
    reader.Seek(118);
    uint32_t value = 0xFFFFFFFF;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(
        log.Contains("The file 'pattern' is corrupted! Remove it and launch korva again!\n[Position out of bounds!]"));
    // Emptied so that the check below sees only what the second read logs. That read lies inside
    // the range and still has to give 0.
    log.Clear();
    reader.Seek(100);
    uint8_t first = 0xFF;
    reader.Read(first);
    EXPECT_EQ(first, 0) << "a failed cursor stays failed";
    EXPECT_EQ(log.GetText(), "");
    EXPECT_TRUE(reader.HasFailed());
}

TEST(BlockStreamReader, ValuesStraddlingBlocksReadThroughTheSlowPath)
{
    PatternCache cache(1000, 16);
    BlockStreamReader reader;
    reader.BeginRead(cache, 0, 1000);
    // With 16-byte blocks these split a four-byte value in each way: 14 as 2 + 2, 15 as 1 + 3 and
    // 13 as 3 + 1. 30 and 46 repeat the even split at the next two boundaries.
    for (int position : {14, 15, 13, 30, 46})
    {
        SCOPED_TRACE(position);
        reader.Seek(position);
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(value, PatternWord(cache, position));
        EXPECT_EQ(reader.GetPosition(), position + 4);
    }
    EXPECT_FALSE(reader.HasFailed());
}

TEST(BlockStreamReader, BulkReadSplitsIntoHeadWholeBlocksAndTail)
{
    PatternCache cache(60000, 16384);
    BlockStreamReader reader;
    reader.BeginRead(cache, 0, 60000);
    reader.Seek(10000);
    std::vector<uint8_t> out(40000);
    reader.ReadRaw(out.data(), 40000);
    // 6384 bytes up to the boundary, two whole blocks straight from the
    // provider, the last 848 bytes through the blocks again.
    ASSERT_EQ(cache.directReads.size(), 1u);
    // Both whole blocks arrive in one call, from 16384 up to 49152. The head and the tail must not
    // appear in this list.
    EXPECT_EQ(cache.directReads[0], (PatternCache::DirectRead{16384, 32768}));
    EXPECT_EQ(16384 - 10000 + 32768 + 848, 40000);
    for (int i = 0; i < 40000; ++i)
        ASSERT_EQ(out[size_t(i)], cache.At(10000 + i)) << i;
    EXPECT_EQ(reader.GetPosition(), 50000);
    // The cursor goes on from where the bulk read ended.
    uint32_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, PatternWord(cache, 50000));
}

TEST(BlockStreamReader, ReadsAfterAWholeBlockBulkReadContinueCorrectly)
{
    PatternCache cache(1024, 64);
    BlockStreamReader reader;
    reader.BeginRead(cache, 0, 1024);
    std::vector<uint8_t> out(128);
    reader.ReadRaw(out.data(), 128); // two whole blocks from position 0
    // The bulk read ended exactly on a block boundary, at 128. That is already a multiple of 4, so
    // aligning must leave the cursor there, and the next value comes from the start of block 2.
    reader.AlignTo4();
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, PatternWord(cache, 128));
    reader.Seek(4);
    reader.Read(value);
    EXPECT_EQ(value, PatternWord(cache, 4));
}

TEST(BlockStreamReader, EveryBlockIsClippedToTheRangeNotOnlyTheFirst)
{
    PatternCache cache(40000, 16384);
    BlockStreamReader reader;
    reader.BeginRead(cache, 10, 16380); // ends at 16390, inside block 1
    // The first read takes 16386 to 16389 and ends exactly at the range end. Block 1 itself goes
    // on to 32768, so the second read fails only if the range limit is applied to this block too.
    reader.Seek(16386);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, PatternWord(cache, 16386));
    LogCapture log;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(log.Contains(kOutOfBounds));
}

TEST(BlockStreamReader, BoundsTestReportsEveryReasonThatHolds)
{
    struct Case
    {
        // Positions and sizes are 64 bits wide so that a case such as 1 << 40 reaches the test
        // uncut.
        int64_t position;
        int64_t size;
        std::vector<const char*> reasons;
    };
    const Case cases[] = {
        {-4, 0, {"[Position smaller than 0]", kOutOfBounds}},
        {4, -1, {"[Size smaller than 0]"}},
        {96, 8, {kOutOfBounds, kOutOfBounds}}, // past the stream and past the range
        {0, 1LL << 40, {kOutOfBounds, kOutOfBounds}},
        {10, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        // A new reader for each case, since a failure would otherwise stay with the reader and
        // colour the cases after it.
        PatternCache cache(100, 16);
        BlockStreamReader reader;
        reader.BeginRead(cache, 0, 100);
        LogCapture log;
        EXPECT_EQ(reader.CheckRange(c.position, c.size), c.reasons.empty());
        size_t found = 0;
        // Counts the messages, one "corrupted" in each. Where a case expects the same reason
        // twice, as for 96 + 8 = 104 against both limits of 100, looking for the text alone could
        // not tell one message from two.
        for (size_t at = log.GetText().find("corrupted"); at != std::string::npos;
             at = log.GetText().find("corrupted", at + 1))
            ++found;
        EXPECT_EQ(found, c.reasons.size());
        for (const char* reason : c.reasons)
            EXPECT_TRUE(log.Contains(reason)) << reason;
    }
}

TEST(BlockStreamReader, HostileCountIsRefusedAgainstTheBytesLeft)
{
    PatternCache cache(100, 16);
    BlockStreamReader reader;
    reader.BeginRead(cache, 0, 100);
    reader.Seek(90);
    // Ten bytes are left from 90: ten items of 1 byte fit exactly, and two of 4 bytes take 8.
    EXPECT_TRUE(reader.CheckCount(10, 1));
    EXPECT_TRUE(reader.CheckCount(2, 4));
    LogCapture log;
    // 0x40000001 x 4 wraps to 4 in 32 bits; it must not pass.
    EXPECT_FALSE(reader.CheckCount(0x40000001, 4));
    EXPECT_TRUE(log.Contains(kOutOfBounds));
}

// A reader that reads one range after another keeps the block it is in, and
// reads, fails and logs exactly as a reader bound afresh to each range does.
TEST(BlockStreamReader, RangesReadOneAfterAnotherMatchFreshReadsAndKeepTheirBlock)
{
    struct Case
    {
        int start;
        int size;
        int locksAfter; // LockBlock calls of the reused reader so far
    };
    // The order matters, because one reader runs through all the cases and the lock counts add up.
    // In the third case the value covers 62 to 65, so bytes 64 and 65 need block 1, which is then
    // the block kept for the range at 70.
    const Case cases[] = {
        {0, 8, 1},   // the first range locks its block
        {8, 8, 1},   // the same block: kept
        {62, 8, 2},  // starts in block 0, the value runs into block 1
        {70, 4, 2},  // block 1, still locked
        {100, 2, 2}, // the value is longer than the range: fails and logs
        {104, 4, 2}, // a new range no longer fails
        {996, 8, 3}, // past the stream: bound afresh, fails and logs
        {20, 4, 4},  // back to block 0: locked again
        {24, -4, 5}, // a negative size: bound afresh, fails and logs
    };
    PatternCache cache(1000, 64);
    BlockStreamReader reused;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        // The comparison reader gets its own cache, so its locks do not count towards locksAfter.
        PatternCache freshCache(1000, 64);
        BlockStreamReader fresh;
        LogCapture freshLog;
        fresh.BeginRead(freshCache, c.start, c.size);
        uint32_t freshValue = 0xFFFFFFFF;
        fresh.Read(freshValue);
        const bool freshFailed = fresh.HasFailed();
        const int freshEnd = fresh.End();
        // Copied before the reused reader runs, so the text holds the fresh reader's messages
        // alone.
        const std::string freshText = freshLog.GetText();

        LogCapture log;
        reused.BeginNextRead(cache, c.start, c.size);
        uint32_t value = 0xFFFFFFFF;
        reused.Read(value);
        EXPECT_EQ(value, freshValue);
        EXPECT_EQ(reused.HasFailed(), freshFailed);
        // Ends the range at the same position as End would, but without giving up the block. That
        // is why the second range, in the same block, leaves the lock count at 1.
        EXPECT_EQ(reused.EndKeepingBlock(), freshEnd);
        EXPECT_EQ(log.GetText(), freshText);
        EXPECT_EQ(cache.lockCount, c.locksAfter);
    }
}

TEST(MemoryBlockCache, BlocksPointIntoTheCallersBytesAndAreNamedNone)
{
    std::vector<uint8_t> bytes(5000);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    const BlockCache::LockedBlock second = cache.LockBlock(1, true);
    EXPECT_EQ(second.begin, bytes.data() + 4096);
    EXPECT_EQ(second.dataEnd - second.begin, 5000 - 4096);
    BlockStreamReader reader;
    reader.BeginRead(cache, 4094, 4);
    uint32_t value = 0;
    reader.Read(value);
    // The bytes wrap at 256, and 4094 is 15 x 256 + 254, so the range holds FE, FF, 00, 01. It
    // also crosses from block 0 into block 1 at 4096. The range is then used up, which makes the
    // next read fail.
    EXPECT_EQ(value, uint32_t(0xFE) | uint32_t(0xFF) << 8 | uint32_t(0x00) << 16 | uint32_t(0x01) << 24);
    LogCapture log;
    reader.Read(value);
    EXPECT_TRUE(log.Contains("The file 'none' is corrupted!"));
}

TEST(MemoryStream, WriterGrowsTheVectorAndEndSetsTheSize)
{
    std::vector<uint8_t> bytes;
    MemoryStream stream(bytes);
    BlockStreamWriter writer;
    writer.BeginWrite(stream, 0);
    std::vector<uint8_t> source(300);
    std::iota(source.begin(), source.end(), uint8_t(1));
    writer.WriteRaw(source.data(), 300);
    EXPECT_EQ(writer.End(), 300);
    EXPECT_EQ(bytes, source);
    EXPECT_EQ(stream.GetSize(), 300);
    // End must have given back each block the writer locked.
    EXPECT_EQ(stream.GetLockCount(), 0);

    // A writer that writes nothing empties the stream.
    writer.BeginWrite(stream, 0);
    EXPECT_EQ(writer.End(), 0);
    EXPECT_TRUE(bytes.empty());
}

TEST(MemoryStream, ShorterRewriteKeepsTheSizeAndAlignmentPadsWithZeros)
{
    std::vector<uint8_t> bytes(20, 0xAA);
    MemoryStream stream(bytes);
    BlockStreamWriter writer;
    writer.BeginWrite(stream, 0);
    const uint8_t one = 1;
    writer.Write(one);
    // One byte is written, so three zeros follow to bring the position to 4.
    writer.AlignTo4();
    EXPECT_EQ(writer.End(), 4);
    // Ending at 4 does not cut the 20 bytes that were there, and the byte after the padding keeps
    // its old 0xAA.
    EXPECT_EQ(stream.GetSize(), 20);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), (std::vector<uint8_t>{1, 0, 0, 0, 0xAA}));
}

TEST(MemoryStream, ValuesWrittenAcrossBlocksReadBack)
{
    std::vector<uint8_t> bytes;
    MemoryStream stream(bytes);
    BlockStreamWriter writer;
    writer.BeginWrite(stream, 0);
    for (uint32_t i = 0; i < 200; ++i)
    {
        const uint8_t pad = uint8_t(i);
        writer.Write(pad); // odd offsets make every fourth value straddle a block
        writer.Write(i);
    }
    // 200 rounds of 1 + 4 bytes. The reader below must take the same sizes in the same order, as
    // the stream carries no markers between values.
    EXPECT_EQ(writer.End(), 1000);
    BlockStreamReader reader;
    reader.BeginRead(stream, 0, 1000);
    for (uint32_t i = 0; i < 200; ++i)
    {
        uint8_t pad = 0;
        uint32_t value = 0;
        reader.Read(pad);
        reader.Read(value);
        ASSERT_EQ(value, i);
    }
    EXPECT_EQ(reader.End(), 1000);
    EXPECT_FALSE(reader.HasFailed());
}

TEST(CopyFromCache, CopiesARangeAcrossBlocks)
{
    PatternCache cache(100, 16);
    std::vector<uint8_t> out(40);
    // Bytes 10 to 49 touch four blocks: 6 from block 0, 16 each from blocks 1 and 2, and 2 from
    // block 3.
    CopyFromCache(cache, out.data(), 10, 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(out[size_t(i)], cache.At(10 + i));
}
} // namespace
