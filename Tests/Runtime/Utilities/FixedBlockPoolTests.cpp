/*
 * Tests a pool that hands out blocks of one size: their alignment and reuse, the page count,
 * refused pointers and AddressSanitizer poisoning. The pattern tests write a Filled record's byte
 * over a whole block with Fill and look at it later with Intact, after other blocks were handed
 * out or released. Where a test releases its blocks and then reads the page count, zero means the
 * pool kept nothing back.
 */
#include "Runtime/Utilities/FixedBlockPool.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature check needs an #if of its own, because a compiler without __has_feature could not
// parse the call in a joint condition.
#define POOL_TEST_POISONS 1
#endif
#endif
#if defined(POOL_TEST_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Fills each block with a pattern of its own, so blocks that overlap, or a
// pool that writes into a block it handed out, show as a changed pattern.
struct Filled
{
    void* block;
    unsigned char pattern;
};

void Fill(const Filled& filled, size_t size)
{
    std::memset(filled.block, filled.pattern, size);
}

bool Intact(const Filled& filled, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(filled.block);
    return std::all_of(bytes, bytes + size, [&](unsigned char b) { return b == filled.pattern; });
}

TEST(FixedBlockPool, BlocksAreDistinctWholeAndAlignedForTheirSize)
{
    struct Case
    {
        size_t requested;
        // The request rounded up to a multiple of 8: 1 gives 8 and 20 gives 24.
        size_t blockSize;
        // In these cases 16 where the block size is a multiple of 16, such as 32 or 70000, and 8
        // otherwise, such as 120.
        size_t alignment;
    };
    // 5 000: fewer blocks than the smallest page's count fit in a page;
    // 70 000: larger than a whole page.
    const Case cases[] = {
        {1, 8, 8},     {8, 8, 8},       {20, 24, 8},      {32, 32, 16},    {120, 120, 8},      {128, 128, 16},
        {168, 168, 8}, {1000, 1000, 8}, {1024, 1024, 16}, {5000, 5000, 8}, {70000, 70000, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        FixedBlockPool pool(c.requested);
        EXPECT_EQ(pool.GetBlockSize(), c.blockSize);
        std::vector<Filled> blocks;
        for (int i = 0; i < 40; ++i)
        {
            // Patterns run from 1 to 40, so no two blocks of a case share one and a zeroed block
            // also shows as changed.
            Filled filled{pool.Allocate(), static_cast<unsigned char>(i + 1)};
            ASSERT_NE(filled.block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(filled.block) % c.alignment, 0u);
            // Uses the rounded size, so for a request of 20 all 24 bytes must be writable.
            Fill(filled, c.blockSize);
            blocks.push_back(filled);
        }
        // Checked once all 40 blocks are filled, because a later Fill is what would reveal an
        // overlap with an earlier block.
        for (const Filled& filled : blocks)
            EXPECT_TRUE(Intact(filled, c.blockSize));
        EXPECT_EQ(pool.GetLiveBlockCount(), blocks.size());
        for (const Filled& filled : blocks)
            pool.Release(filled.block);
        EXPECT_EQ(pool.GetLiveBlockCount(), 0u);
        EXPECT_EQ(pool.GetPageCount(), 0u);
    }
}

TEST(FixedBlockPool, FreedBlocksAreHandedOutBeforeNewOnes)
{
    FixedBlockPool pool(168);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(pool.Allocate());
    const size_t pages = pool.GetPageCount();
    std::set<void*> freed;
    // Indices 0, 3 and so on up to 999 make 334 freed blocks.
    for (size_t i = 0; i < blocks.size(); i += 3)
    {
        pool.Release(blocks[i]);
        freed.insert(blocks[i]);
    }
    // Every freed block again, in any order, before the pool grows.
    std::set<void*> reused;
    for (size_t i = 0; i < freed.size(); ++i)
        reused.insert(pool.Allocate());
    // Equal sets mean 334 distinct addresses, all from the freed ones; a new or repeated address
    // would break the match.
    EXPECT_EQ(reused, freed);
    EXPECT_EQ(pool.GetPageCount(), pages);
    EXPECT_EQ(freed.count(pool.Allocate()), 0u);
}

TEST(FixedBlockPool, PagesGrowWithThePoolAndGoBackWhenEmpty)
{
    constexpr size_t kBlockSize = 168;
    constexpr int kCount = 20000;
    FixedBlockPool pool(kBlockSize);
    std::vector<Filled> blocks;
    for (int i = 0; i < kCount; ++i)
    {
        // The cast keeps the low byte. As 7 is odd, any 256 consecutive blocks get different
        // patterns.
        blocks.push_back({pool.Allocate(), static_cast<unsigned char>(i * 7 + 1)});
        Fill(blocks.back(), kBlockSize);
    }
    // Full pages hold about kMaxPageBytes; the small first pages add a few.
    EXPECT_GT(pool.GetPageCount(), kCount * kBlockSize / FixedBlockPool::kMaxPageBytes);
    EXPECT_LT(pool.GetPageCount(), 2 * kCount * kBlockSize / FixedBlockPool::kMaxPageBytes);

    // Odd blocks first, then the even ones from the end: pages empty in an
    // order unlike the one they were made in, and the rest stays intact.
    for (size_t i = 1; i < blocks.size(); i += 2)
        pool.Release(blocks[i].block);
    EXPECT_EQ(pool.GetLiveBlockCount(), blocks.size() / 2);
    for (size_t i = 0; i < blocks.size(); i += 2)
        ASSERT_TRUE(Intact(blocks[i], kBlockSize)) << i;
    // Starts at 19998, the last even index. The index is unsigned, so the loop has to leave
    // through the break at 0; one more subtraction would wrap to a huge value.
    for (size_t i = blocks.size() - 2;; i -= 2)
    {
        pool.Release(blocks[i].block);
        if (i == 0)
            break;
    }
    EXPECT_EQ(pool.GetLiveBlockCount(), 0u);
    EXPECT_EQ(pool.GetPageCount(), 0u);

    // An emptied pool starts over with a small page.
    void* again = pool.Allocate();
    EXPECT_EQ(pool.GetPageCount(), 1u);
    pool.Release(again);
    EXPECT_EQ(pool.GetPageCount(), 0u);
}

TEST(FixedBlockPool, ReleasingWhatItDidNotHandOutIsLoggedAndChangesNothing)
{
    FixedBlockPool pool(64);
    FixedBlockPool other(64);
    void* block = pool.Allocate();
    void* foreign = other.Allocate();
    char onStack[64];
    // A live block of another pool with the same block size, memory on the stack, and an address 8
    // bytes into a live block.
    for (void* wrong : {foreign, static_cast<void*>(onStack), static_cast<void*>(static_cast<char*>(block) + 8)})
    {
        // A new capture for each pointer, so a message from an earlier round cannot satisfy the
        // check.
        LogCapture capture;
        pool.Release(wrong);
        EXPECT_TRUE(capture.Contains("A block released to a pool that did not hand it out is left alone"));
        EXPECT_EQ(pool.GetLiveBlockCount(), 1u);
    }
    pool.Release(nullptr);
    EXPECT_EQ(pool.GetLiveBlockCount(), 1u);
    // The real block can still be released after the refused calls, and its page then goes too.
    pool.Release(block);
    other.Release(foreign);
    EXPECT_EQ(pool.GetPageCount(), 0u);
}

#if defined(POOL_TEST_POISONS)
TEST(FixedBlockPool, FreeBlocksAndTheGapsBetweenBlocksArePoisoned)
{
    FixedBlockPool pool(40);
    std::vector<char*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate()));
    for (char* block : blocks)
    {
        // Gives the first poisoned address in the range, or null when there is none.
        EXPECT_EQ(__asan_region_is_poisoned(block, 40), nullptr);
        EXPECT_TRUE(__asan_address_is_poisoned(block - 1));
        EXPECT_TRUE(__asan_address_is_poisoned(block + 40));
    }
    pool.Release(blocks[3]);
    EXPECT_TRUE(__asan_address_is_poisoned(blocks[3]));
    EXPECT_TRUE(__asan_address_is_poisoned(blocks[3] + 39));
    EXPECT_EQ(__asan_region_is_poisoned(blocks[4], 40), nullptr);
    char* again = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(__asan_region_is_poisoned(again, 40), nullptr);
    // blocks[3] was already released and is compared as an address only. If again has that same
    // address, skipping it here keeps it from being released twice.
    for (char* block : blocks)
        if (block != blocks[3])
            pool.Release(block);
    pool.Release(again);
}
#endif
} // namespace
