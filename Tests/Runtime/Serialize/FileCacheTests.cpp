/*
 * Checks a cache that loads blocks of a file on demand, with 16-byte blocks and a limit of two
 * cached blocks. Locking a block brings it in from the file if it is not cached, and unlocking
 * makes it a candidate for eviction. The files behind the caches share one pool of open slots, so
 * using one cache can close the file of another. The last tests read through a stream reader and
 * look at a file shorter than a block.
 */
#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/OpenFilePool.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kBlockSize = 16;

// Files whose every byte names the block it lies in ('a' for block 0, ...).
class FileCacheTest : public testing::Test
{
protected:
    // Three blocks from 'a' give 16 times 'a', then 16 times 'b' and 16 times 'c', so one byte is
    // enough to tell which block was loaded.
    std::string MakeFile(const std::string& name, int blocks, char first = 'a')
    {
        std::string contents;
        for (int i = 0; i < blocks; ++i)
            contents.append(size_t(kBlockSize), char(first + i));
        return m_Folder.WriteFile(name, contents);
    }

    // The byte is copied while the block is locked, because an unlocked block may be evicted and
    // its pointer must not be used any more.
    static char FirstByte(FileCache& cache, int blockIndex)
    {
        const BlockCache::LockedBlock block = cache.LockBlock(blockIndex, true);
        const char byte = char(block.begin[0]);
        cache.UnlockBlock(blockIndex);
        return byte;
    }

    TemporaryFolder m_Folder;
};

TEST_F(FileCacheTest, LeastRecentlyUsedUnlockedBlockIsEvictedAndReadAgain)
{
    const std::string path = MakeFile("blocks", 3);
    FileCache cache(path, kBlockSize, 2);
    EXPECT_EQ(cache.GetSize(), 3 * kBlockSize);
    EXPECT_EQ(FirstByte(cache, 0), 'a');
    EXPECT_EQ(FirstByte(cache, 1), 'b');
    // Both cached blocks are unlocked, so the third one pushes out block 0, the one used longest
    // ago.
    EXPECT_EQ(FirstByte(cache, 2), 'c');
    EXPECT_FALSE(cache.IsBlockCached(0));
    EXPECT_TRUE(cache.IsBlockCached(1));
    EXPECT_TRUE(cache.IsBlockCached(2));

    // Block 0 comes from the file again: change the file behind the cache.
    MakeFile("blocks", 3, 'x');
    // The rewritten file holds 'x', 'y' and 'z'. Loading block 0 evicts block 1, so block 2 stays
    // cached and still gives the old 'c'.
    EXPECT_EQ(FirstByte(cache, 0), 'x');
    EXPECT_EQ(FirstByte(cache, 2), 'c') << "a cached block is not read again";
}

TEST_F(FileCacheTest, LockedBlocksGrowTheTablePastTheLimitUntilUnlocked)
{
    const std::string path = MakeFile("blocks", 4);
    FileCache cache(path, kBlockSize, 2);
    // A locked block cannot be evicted, so four locks hold four blocks despite the limit of two.
    for (int i = 0; i < 4; ++i)
        cache.LockBlock(i, true);
    EXPECT_EQ(cache.GetCachedBlockCount(), 4u);
    cache.UnlockBlock(0);
    EXPECT_EQ(cache.GetCachedBlockCount(), 3u);
    cache.UnlockBlock(1);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
    // The table is back at its limit, so these unlocks leave their blocks cached.
    cache.UnlockBlock(2);
    cache.UnlockBlock(3);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
}

TEST_F(FileCacheTest, AtMostFiveFilesAreOpenAndAClosedOneReopensOnUse)
{
    std::vector<std::unique_ptr<FileCache>> caches;
    for (int i = 0; i < 6; ++i)
        caches.push_back(std::make_unique<FileCache>(MakeFile("file" + std::to_string(i), 1), kBlockSize, 2));
    OpenFilePool& pool = GetOpenFilePool();
    for (int i = 0; i < 6; ++i)
    {
        // Reading a block opens the file. The sixth file needs a slot that the first one, used
        // longest ago, has to give up.
        FirstByte(*caches[size_t(i)], 0);
        EXPECT_LE(pool.GetOpenFileCount(), OpenFilePool::kSlotCount);
    }
    EXPECT_FALSE(caches[0]->GetFile().IsOpen()) << "the least recently used file was closed";
    EXPECT_TRUE(caches[5]->GetFile().IsOpen());

    // The first cache still holds its block; a new block reopens its file.
    std::unique_ptr<FileCache> twoBlocks = std::make_unique<FileCache>(MakeFile("two", 2), kBlockSize, 2);
    // The assignment destroys the cache that was in this place; from here on entry 0 stands for
    // the file with two blocks.
    caches[0] = std::move(twoBlocks);
    EXPECT_EQ(FirstByte(*caches[0], 1), 'b');
    EXPECT_TRUE(caches[0]->GetFile().IsOpen());
    EXPECT_EQ(pool.GetOpenFileCount(), OpenFilePool::kSlotCount);

    // Destroying a cache frees its slot.
    const File* file = &caches[0]->GetFile();
    caches[0].reset();
    EXPECT_FALSE(pool.Holds(*file));
}

TEST_F(FileCacheTest, ReaderOverAFileReadsValuesAndBulkData)
{
    const std::string path = MakeFile("blocks", 5);
    FileCache cache(path, kBlockSize, 2);
    BlockStreamReader reader;
    reader.BeginRead(cache, 14, 60);
    uint32_t straddling = 0;
    reader.Read(straddling);
    EXPECT_EQ(straddling, uint32_t('a') | uint32_t('a') << 8 | uint32_t('b') << 16 | uint32_t('b') << 24);
    std::string bulk(40, '\0');
    reader.ReadRaw(bulk.data(), 40);
    // The first value took 14 to 17, so the bulk read covers 18 to 57: 14 bytes left in block 1,
    // all 16 of block 2 and 10 of block 3.
    EXPECT_EQ(bulk, std::string(14, 'b') + std::string(16, 'c') + std::string(10, 'd'));
    EXPECT_EQ(reader.End(), 58);
    EXPECT_LE(cache.GetCachedBlockCount(), 2u);
}

TEST_F(FileCacheTest, ShortFileGivesZeroFilledBlockTailsAndResizeIsRefused)
{
    const std::string path = m_Folder.WriteFile("short", "abc");
    FileCache cache(path, kBlockSize, 2);
    const BlockCache::LockedBlock block = cache.LockBlock(0, true);
    EXPECT_EQ(block.dataEnd - block.begin, 3);
    // Index 5 lies past dataEnd but inside the 16-byte block, where the bytes the file could not
    // supply are zero.
    EXPECT_EQ(block.begin[5], 0);
    cache.UnlockBlock(0);
    LogCapture log;
    cache.Resize(10);
    EXPECT_TRUE(log.Contains("Never to be called"));
    EXPECT_EQ(cache.GetSize(), 3);
}
} // namespace
