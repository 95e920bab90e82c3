#include "Runtime/Transport/SpscQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{
// Every record taken in one PopAll call, in the order handed over.
std::vector<int> TakeAll(SpscQueue<int>& queue)
{
    std::vector<int> taken;
    const size_t count = queue.PopAll([&](int value) { taken.push_back(value); });
    EXPECT_EQ(count, taken.size());
    return taken;
}

TEST(SpscQueue, SingleAndBatchedPopsHandOverEveryRecordOnceInOrder)
{
    // A step above 0 pushes that many numbered records; kBatch takes all
    // with PopAll, kOne takes one with Pop. Each take is checked against
    // a plain deque fed the same way.
    constexpr int kBatch = 0;
    constexpr int kOne = -1;
    struct Case
    {
        const char* what;
        size_t capacity;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"an empty queue", 4, {kBatch, kOne, kBatch}},
        {"one record", 4, {1, kBatch, kBatch, kOne}},
        {"a batch that fills the ring exactly", 4, {4, kBatch, kBatch}},
        {"a batch across the ring's wrap", 4, {3, kBatch, 3, kBatch, 2, kOne, kBatch}},
        {"a batch across the wrap after single pops", 4, {3, kOne, kOne, 3, kBatch}},
        {"a batch across grown rings", 2, {7, kBatch, 5, kBatch}},
        {"growth behind records half read", 2, {2, kOne, 9, kOne, kBatch, kBatch}},
        {"single pops across grown rings", 2, {5, kOne, kOne, kOne, kOne, kOne, kOne}},
        {"an odd capacity wrapping many times", 3, {2, kBatch, 2, kBatch, 2, kBatch, 2, kOne, kBatch}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpscQueue<int> queue(c.capacity);
        std::deque<int> model;
        int next = 0;
        for (const int step : c.steps)
        {
            if (step > 0)
            {
                for (int i = 0; i < step; ++i)
                {
                    queue.Push(next);
                    model.push_back(next++);
                }
            }
            else if (step == kBatch)
            {
                EXPECT_EQ(TakeAll(queue), std::vector<int>(model.begin(), model.end()));
                model.clear();
            }
            else
            {
                const std::optional<int> popped = queue.Pop();
                if (model.empty())
                    EXPECT_FALSE(popped.has_value());
                else
                {
                    ASSERT_TRUE(popped.has_value());
                    EXPECT_EQ(*popped, model.front());
                    model.pop_front();
                }
            }
        }
    }
}

TEST(SpscQueue, RecordsPushedDuringABatchComeThenOrWithTheNextInOrder)
{
    // The producer adds while the consumer drains: here one thread plays
    // both, pushing from inside the batch. With the ring full, the cells the
    // batch still holds make the producer grow a ring behind it; with room
    // left, the new records land past the position the batch read.
    for (const size_t capacity : {size_t(2), size_t(8)})
    {
        SCOPED_TRACE(capacity);
        SpscQueue<int> queue(capacity);
        queue.Push(0);
        queue.Push(1);
        int next = 2;
        std::vector<int> taken;
        const auto takeAndAdd = [&](int value)
        {
            taken.push_back(value);
            if (next < 6)
                queue.Push(next++);
        };
        const size_t first = queue.PopAll(takeAndAdd);
        const size_t second = queue.PopAll(takeAndAdd);
        while (queue.PopAll(takeAndAdd) != 0)
        {
        }
        EXPECT_GE(first, 2u);
        EXPECT_GE(first + second, 3u);
        EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(queue.PopAll(takeAndAdd), 0u);
    }
}

TEST(SpscQueue, OwnedRecordsMoveOutAndTheRestGoWithTheQueue)
{
    auto queue = std::make_unique<SpscQueue<std::unique_ptr<int>>>(2);
    for (int i = 0; i < 5; ++i)
        queue->Push(std::make_unique<int>(i));
    std::vector<int> taken;
    queue->PopAll([&](std::unique_ptr<int> value) { taken.push_back(*value); });
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));
    // Left unread across a grown ring: the queue frees them (the sanitizer
    // build reports a leak otherwise).
    for (int i = 0; i < 5; ++i)
        queue->Push(std::make_unique<int>(i));
    queue.reset();
}

TEST(SpscQueue, AConsumerThreadTakesEveryRecordOfAProducerThreadInOrder)
{
    // Whatever the threads' timing, the consumer gets each number once and
    // in order; the sanitizer builds check the positions' ordering.
    constexpr int kRecords = 200000;
    SpscQueue<int> queue(4);
    std::thread producer(
        [&]
        {
            for (int i = 0; i < kRecords; ++i)
                queue.Push(i);
        });
    int expected = 0;
    bool inOrder = true;
    while (expected < kRecords)
    {
        queue.PopAll(
            [&](int value)
            {
                inOrder = inOrder && value == expected;
                ++expected;
            });
        if (const std::optional<int> one = queue.Pop())
        {
            inOrder = inOrder && *one == expected;
            ++expected;
        }
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, kRecords);
    EXPECT_FALSE(queue.Pop().has_value());
}
} // namespace
