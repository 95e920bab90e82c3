#include "Runtime/Transport/DeliveryRecordPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(DeliveryRecordPool, KeepsAtMostThreeEmptyPages)
{
    DeliveryRecordPool pool;
    std::vector<DeliveryRecord*> records;
    for (int i = 0; i < 2000; ++i)
    {
        records.push_back(pool.Acquire());
        records.back()->bitLength = i;
        records.back()->data.reset(new uint8_t[4]);
    }
    const int pages = pool.GetPageCount();
    ASSERT_GT(pages, 4);
    // Every record is its own: none was handed out twice.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(records[size_t(i)]->bitLength, i);

    // Released in an order unlike the acquiring one.
    for (size_t i = 0; i < records.size(); i += 2)
        pool.Release(records[i]);
    for (size_t i = 1; i < records.size(); i += 2)
        pool.Release(records[i]);
    EXPECT_EQ(pool.GetRecordsInUse(), 0);
    EXPECT_EQ(pool.GetPageCount(), 3);

    // A record comes back with its fields at their defaults.
    DeliveryRecord* again = pool.Acquire();
    EXPECT_EQ(again->bitLength, 0);
    EXPECT_EQ(again->data, nullptr);
    EXPECT_EQ(again->messageNumber, kUnassignedMessageNumber);
    pool.Release(again);
}
} // namespace
