#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace
{
TEST(MemoryPool, RaisesSmallElementsToPointerSizeAndAlignment)
{
    MemoryPool pool(2, 4, "tiny");
    EXPECT_EQ(pool.GetElementSize(), sizeof(void*));
    MemoryPool odd(13, 4, "odd");
    EXPECT_EQ(odd.GetElementSize() % alignof(void*), 0u);
    for (int i = 0; i < 10; ++i)
    {
        void* element = odd.AllocateElement();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(element) % alignof(void*), 0u);
    }
}

TEST(MemoryPool, RefusesRequestsLargerThanAnElement)
{
    MemoryPool pool(sizeof(void*), 4, "small");
    LogCapture capture;
    EXPECT_EQ(pool.Allocate(sizeof(void*) + 1), nullptr);
    EXPECT_TRUE(capture.Contains("requested larger amount than block size!"));
    EXPECT_EQ(pool.GetAllocatedCount(), 0u);
}

TEST(MemoryPool, APageHoldsAtLeastTheAskedCount)
{
    struct Case
    {
        size_t elementSize;
        size_t elementsPerPage;
        size_t pageSize;
    };
    for (const Case& c :
         {Case{16, 256, 16384}, Case{152, 100, 16384}, Case{152, 400, 65536}, Case{8, 1, 16384}, Case{3000, 3, 32768}})
    {
        SCOPED_TRACE(c.elementSize);
        MemoryPool pool(c.elementSize, c.elementsPerPage, "shape");
        EXPECT_EQ(pool.GetPageSize(), c.pageSize);
        EXPECT_GE(pool.GetElementsPerPage(), c.elementsPerPage);
        EXPECT_LT(pool.GetElementsPerPage() * pool.GetElementSize(), c.pageSize);
        EXPECT_EQ(pool.GetCapacity(), pool.GetElementsPerPage());
        EXPECT_EQ(pool.GetBlockCount(), 1u);
    }
}

TEST(MemoryPool, BlocksGrowWithTheLiveCountAndTheUnusedTailStaysSmall)
{
    MemoryPool pool(152, 100, "growth");
    const size_t firstBlockBytes = pool.GetPageSize();
    std::vector<void*> elements;
    size_t pageRuns = 0; // blocks made, counted as if each held one page
    for (size_t i = 0; i < 100000; ++i)
    {
        elements.push_back(pool.AllocateElement());
        if (i % pool.GetElementsPerPage() == 0)
            ++pageRuns;
        const size_t liveBytes = pool.GetAllocatedCount() * pool.GetElementSize();
        const size_t unusedBytes = (pool.GetCapacity() - pool.GetAllocatedCount()) * pool.GetElementSize();
        ASSERT_LE(unusedBytes, std::max(firstBlockBytes, liveBytes / 16)) << i;
    }
    EXPECT_LT(pool.GetBlockCount() * 4, pageRuns);
    for (void* element : elements)
        pool.Deallocate(element);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetPeakAllocatedCount(), 100000u);
}

// Allocation and freeing in steps, checking after each step the blocks held
// and that every element handed out is distinct and writable whole (a stale
// element from a released block is reported by AddressSanitizer).
enum class PoolStep
{
    kAllocate,
    // Frees the elements of the given allocation run still live: those with
    // allocation numbers from blocks x K + extra, K at a time (K elements per
    // page; these small pools take one-page blocks), i.e. one block's worth
    // of one fresh run.
    kFreeRun,
};

struct PoolOperation
{
    PoolStep step;
    size_t blocks;
    size_t extra;
    size_t expectedBlockCount;
};

struct PoolSequence
{
    const char* name;
    std::vector<PoolOperation> operations;
};

class MemoryPoolSequence : public testing::TestWithParam<PoolSequence>
{
};

TEST_P(MemoryPoolSequence, KeepsTheExpectedBlocks)
{
    MemoryPool pool(32, 16, "sequence");
    const size_t perBlock = pool.GetElementsPerPage();
    std::vector<void*> handedOut; // by allocation number, null once freed
    size_t live = 0;
    for (const PoolOperation& operation : GetParam().operations)
    {
        const size_t count = operation.blocks * perBlock + operation.extra;
        if (operation.step == PoolStep::kAllocate)
        {
            for (size_t i = 0; i < count; ++i)
            {
                void* element = pool.AllocateElement();
                ASSERT_NE(element, nullptr);
                std::memset(element, 0xA5, pool.GetElementSize());
                handedOut.push_back(element);
                ++live;
            }
        }
        else
        {
            for (size_t i = count; i < count + perBlock && i < handedOut.size(); ++i)
            {
                if (handedOut[i] == nullptr)
                    continue;
                pool.Deallocate(handedOut[i]);
                handedOut[i] = nullptr;
                --live;
            }
        }
        EXPECT_EQ(pool.GetBlockCount(), operation.expectedBlockCount);
        EXPECT_EQ(pool.GetAllocatedCount(), live);
        std::set<void*> distinct;
        for (void* element : handedOut)
        {
            if (element != nullptr)
            {
                EXPECT_TRUE(distinct.insert(element).second);
            }
        }
    }
    for (void* element : handedOut)
        pool.Deallocate(element);
    EXPECT_EQ(pool.GetAllocatedCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

using enum PoolStep;
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryPoolSequence,
    testing::Values(
        // The block made with the pool is filled before a second is made.
        PoolSequence{"OneBlockThenAnother", {{kAllocate, 1, 0, 1}, {kAllocate, 0, 1, 2}, {kAllocate, 1, 0, 3}}},
        // An emptied block stays as the spare; a second emptied one goes back.
        PoolSequence{"SpareKeptOthersReleased",
                     {{kAllocate, 3, 0, 3}, {kFreeRun, 0, 0, 3}, {kFreeRun, 1, 0, 2}, {kFreeRun, 2, 0, 1}}},
        // The spare is filled again before a new block is made, and nothing
        // of a released block is handed out: a block's worth more needs a
        // new block.
        PoolSequence{"SpareReusedReleasedBlockNot",
                     {{kAllocate, 3, 0, 3},
                      {kFreeRun, 1, 0, 3},
                      {kFreeRun, 2, 0, 2},
                      {kAllocate, 1, 0, 2},
                      {kAllocate, 0, 1, 3}}},
        // Holes left in a block are filled before a new block is made.
        PoolSequence{"HolesFilledFirst",
                     {{kAllocate, 2, 0, 2}, {kFreeRun, 0, 1, 2}, {kAllocate, 1, 0, 2}, {kAllocate, 0, 1, 3}}},
        // A block emptied while another is the spare goes back even when
        // it is the newest.
        PoolSequence{"NewestEmptiedBlockReleased",
                     {{kAllocate, 2, 1, 3}, {kFreeRun, 0, 0, 3}, {kFreeRun, 2, 0, 2}, {kAllocate, 0, 1, 2}}}),
    [](const testing::TestParamInfo<PoolSequence>& info) { return std::string(info.param.name); });

TEST(MemoryPool, FreshElementsLieNextToEachOtherInAddressOrder)
{
    MemoryPool pool(40, 16, "order");
    const size_t perBlock = pool.GetElementsPerPage();
    std::vector<char*> elements;
    for (size_t i = 0; i < 2 * perBlock + 3; ++i)
        elements.push_back(static_cast<char*>(pool.AllocateElement()));
    // Within a block each element follows the one made before it.
    for (size_t i = 1; i < elements.size(); ++i)
    {
        if (i % perBlock != 0)
        {
            EXPECT_EQ(elements[i] - elements[i - 1], static_cast<ptrdiff_t>(pool.GetElementSize())) << i;
        }
    }

    // Freed elements go first; the fresh part then continues where it was.
    pool.Deallocate(elements[5]);
    EXPECT_EQ(pool.AllocateElement(), elements[5]);
    EXPECT_EQ(static_cast<char*>(pool.AllocateElement()) - elements.back(),
              static_cast<ptrdiff_t>(pool.GetElementSize()));
}

TEST(MemoryPool, LargerObjectsComeFromTheHeap)
{
    MemoryPool pool(24, 8, "objects");
    void* pooled = pool.AllocateObject(24);
    void* larger = pool.AllocateObject(25);
    EXPECT_EQ(pool.GetAllocatedCount(), 1u);
    std::memset(larger, 0, 25);
    // Freeing each the way it came: a heap block freed into the pool, or an
    // element given to the heap, is reported by AddressSanitizer.
    pool.DeallocateObject(larger, 25);
    pool.DeallocateObject(pooled, 24);
    EXPECT_EQ(pool.GetAllocatedCount(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_POISONING 1
#endif
#endif

#if defined(POOL_TEST_POISONING)
TEST(MemoryPool, FreeElementsArePoisoned)
{
    MemoryPool pool(48, 8, "poison");
    char* element = static_cast<char*>(pool.AllocateElement());
    char* next = element + pool.GetElementSize();
    EXPECT_EQ(__asan_region_is_poisoned(element, pool.GetElementSize()), nullptr);
    // The element after it was never handed out.
    EXPECT_TRUE(__asan_address_is_poisoned(next));
    pool.Deallocate(element);
    EXPECT_TRUE(__asan_address_is_poisoned(element));
    EXPECT_TRUE(__asan_address_is_poisoned(element + pool.GetElementSize() - 1));
    EXPECT_EQ(pool.AllocateElement(), element);
    EXPECT_EQ(__asan_region_is_poisoned(element, pool.GetElementSize()), nullptr);
}
#endif

TEST(MemoryPool, ReusesTheMostRecentlyFreedElementFirst)
{
    MemoryPool pool(32, 8, "reuse");
    void* a = pool.AllocateElement();
    void* b = pool.AllocateElement();
    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.AllocateElement(), b);
    EXPECT_EQ(pool.AllocateElement(), a);
    EXPECT_EQ(pool.GetAllocatedCount(), 2u);
}

TEST(MemoryPool, FreeAllBlocksStartsOverWithFreshBlocks)
{
    MemoryPool pool(8, 2, "reset");
    for (int i = 0; i < 5; ++i)
        pool.AllocateElement();
    pool.FreeAllBlocks();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetAllocatedCount(), 0u);
    EXPECT_NE(pool.AllocateElement(), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetPeakAllocatedCount(), 5u);
}
} // namespace
