#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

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

TEST(MemoryPool, EachNewBlockIsOneUnitLargerAndPeakStays)
{
    MemoryPool pool(16, 256, "growth");
    std::vector<void*> elements;
    std::set<void*> distinct;
    for (int i = 0; i < 256; ++i)
        elements.push_back(pool.AllocateElement());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    elements.push_back(pool.AllocateElement()); // 257th: a block of 512
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    for (int i = 257; i < 768; ++i)
        elements.push_back(pool.AllocateElement());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    elements.push_back(pool.AllocateElement()); // 769th: a block of 768
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    distinct.insert(elements.begin(), elements.end());
    EXPECT_EQ(distinct.size(), elements.size());

    for (void* element : elements)
        pool.Deallocate(element);
    EXPECT_EQ(pool.GetAllocatedCount(), 0u);
    EXPECT_EQ(pool.GetPeakAllocatedCount(), 769u);
}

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
