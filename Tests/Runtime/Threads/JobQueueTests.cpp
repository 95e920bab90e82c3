/*
 * Checks a queue that copies elements of a fixed size, first from one thread and then between
 * blocking threads. The single-threaded tests follow its capacity, which is one slot more than the
 * elements it can hold, and its order when the used slots wrap. In the traffic test, producers and
 * consumers share one Traffic record. Once the producers have ended, a negative element for each
 * consumer stops it, and the received lists are checked without locks.
 */
#include "Runtime/Threads/JobQueue.h"

#include "Runtime/Threads/Thread.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
// Pops every element without waiting, in queue order.
std::vector<int> DrainInts(JobQueue& queue)
{
    std::vector<int> values;
    int value = 0;
    while (queue.TryPop(&value))
        values.push_back(value);
    return values;
}

// Gives the expected order for a drain: a first of 2 and a count of 3 give 2, 3, 4.
std::vector<int> Sequence(int first, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + i);
    return values;
}

struct GrowthCase
{
    const char* name;
    int headStart; // elements pushed and popped first, so later pushes wrap
    int pushCount;
    std::vector<int> capacities; // every capacity seen, in order
};

class JobQueueGrowth : public testing::TestWithParam<GrowthCase>
{
};

TEST_P(JobQueueGrowth, DoublesWhenFullAndKeepsOrder)
{
    const GrowthCase& c = GetParam();
    JobQueue queue;
    // A capacity of 0 asks for a queue that grows.
    ASSERT_TRUE(queue.Init(sizeof(int), 0));
    ASSERT_TRUE(queue.IsGrowable());
    for (int i = 0; i < c.headStart; ++i)
        ASSERT_TRUE(queue.Push(&i, false));
    EXPECT_EQ(DrainInts(queue).size(), static_cast<size_t>(c.headStart));

    // The list starts with the capacity before the pushes and gains an entry only on a change. For
    // 100 pushes, 33 slots hold 32 elements, the 33rd push doubles them to 66, and the 66th push
    // doubles them to 132, which holds the rest.
    std::vector<int> capacities = {queue.GetCapacity()};
    for (int i = 0; i < c.pushCount; ++i)
    {
        ASSERT_TRUE(queue.Push(&i, false));
        if (queue.GetCapacity() != capacities.back())
            capacities.push_back(queue.GetCapacity());
        ASSERT_EQ(queue.Count(), i + 1);
    }
    EXPECT_EQ(capacities, c.capacities);
    EXPECT_EQ(DrainInts(queue), Sequence(0, c.pushCount));
    EXPECT_EQ(queue.Count(), 0);
}

// Head starts stay at 32 or below, so they move the head without growing the queue. After 32 the
// head stands on the last of the 33 slots; after 1, a further 32 elements fill the queue exactly,
// with no need to grow.
INSTANTIATE_TEST_SUITE_P(Cases, JobQueueGrowth,
                         testing::Values(GrowthCase{"FitsWithoutGrowing", 0, 32, {33}},
                                         GrowthCase{"FromEmpty", 0, 100, {33, 66, 132}},
                                         GrowthCase{"WrappedAroundEnd", 20, 100, {33, 66, 132}},
                                         GrowthCase{"HeadOnLastSlot", 32, 100, {33, 66, 132}},
                                         GrowthCase{"WrappedFullAtOnce", 1, 32, {33}}),
                         [](const testing::TestParamInfo<GrowthCase>& info) { return info.param.name; });

TEST(JobQueue, FixedQueueRefusesWhenFullAndCountsAcrossTheWrap)
{
    JobQueue queue;
    ASSERT_TRUE(queue.Init(sizeof(int), 3));
    EXPECT_FALSE(queue.IsGrowable());
    // One slot stays free, so three elements need four slots.
    EXPECT_EQ(queue.GetCapacity(), 4);

    int value = -1;
    EXPECT_FALSE(queue.Pop(&value, false));
    EXPECT_FALSE(queue.TryPop(&value));
    // A refused pop leaves the caller's value as it was.
    EXPECT_EQ(value, -1);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.Push(&i, false));
    const int extra = 99;
    EXPECT_FALSE(queue.Push(&extra, false));
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.GetCapacity(), 4);

    // Take two and push two, so the used slots run past the end.
    ASSERT_TRUE(queue.Pop(&value, false));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(queue.TryPop(&value));
    EXPECT_EQ(value, 1);
    for (int i = 3; i < 5; ++i)
        ASSERT_TRUE(queue.Push(&i, false));
    // One element was left and two were added: 2, 3 and 4 now lie in slots 2, 3 and 0, and the
    // count must not be fooled by the end lying before the start.
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_FALSE(queue.Push(&extra, false));
    EXPECT_EQ(DrainInts(queue), Sequence(2, 3));
}

TEST(JobQueue, InitRejectsBadArgumentsAndSecondInit)
{
    LogCapture capture;
    JobQueue queue;
    EXPECT_FALSE(queue.Init(0, 4));
    EXPECT_TRUE(capture.Contains("JobQueue: invalid element size 0 or capacity 4"));
    EXPECT_FALSE(queue.Init(sizeof(int), -1));
    EXPECT_TRUE(capture.Contains("JobQueue: invalid element size 4 or capacity -1"));
    const int value = 1;
    // A failed Init leaves the queue unusable, and a push without waiting returns false.
    EXPECT_FALSE(queue.Push(&value, false));

    capture.Clear();
    ASSERT_TRUE(queue.Init(sizeof(int), 4));
    EXPECT_EQ(capture.GetText(), "");
    EXPECT_FALSE(queue.Init(sizeof(int), 8));
    EXPECT_TRUE(capture.Contains("JobQueue is already initialized"));
    // Still the 5 slots of the first Init for 4 elements; the refused one asked for 8 and changed
    // nothing.
    EXPECT_EQ(queue.GetCapacity(), 5);
    EXPECT_TRUE(queue.Push(&value, false));
    EXPECT_EQ(queue.Count(), 1);
}

// Producers and consumers that all block: every element arrives exactly once
// and each producer's elements arrive in the order it pushed them.
struct TrafficCase
{
    const char* name;
    int capacity;
    int producers;
    int consumers;
};

// Both thread functions get a pointer to this one record, so the two atomics give each thread its
// own number. The received lists must be sized before the consumers start; after that each
// consumer writes to its own list alone.
struct Traffic
{
    JobQueue queue;
    static constexpr int kPerProducer = 5000;
    std::atomic<int> nextProducer{0};
    std::vector<std::vector<int>> received; // per consumer
    std::atomic<int> nextConsumer{0};
};

intptr_t ProducerMain(void* data)
{
    Traffic& traffic = *static_cast<Traffic*>(data);
    const int producer = traffic.nextProducer.fetch_add(1);
    for (int i = 0; i < Traffic::kPerProducer; ++i)
    {
        // Each producer has its own range of values: element 7 of producer 2 is 2 * 5000 + 7 =
        // 10007. No value is negative, which leaves negative ones free to mean stop.
        const int value = producer * Traffic::kPerProducer + i;
        if (!traffic.queue.Push(&value, true))
            return 1;
    }
    return 0;
}

intptr_t ConsumerMain(void* data)
{
    Traffic& traffic = *static_cast<Traffic*>(data);
    std::vector<int>& received = traffic.received[static_cast<size_t>(traffic.nextConsumer.fetch_add(1))];
    for (;;)
    {
        int value = 0;
        if (!traffic.queue.Pop(&value, true))
            return 1;
        if (value < 0)
            return 0;
        received.push_back(value);
    }
}

class JobQueueTraffic : public testing::TestWithParam<TrafficCase>
{
};

TEST_P(JobQueueTraffic, DeliversEveryElementOnceInProducerOrder)
{
    const TrafficCase& c = GetParam();
    Traffic traffic;
    ASSERT_TRUE(traffic.queue.Init(sizeof(int), c.capacity));
    traffic.received.resize(static_cast<size_t>(c.consumers));

    std::vector<std::unique_ptr<Thread>> consumers;
    for (int i = 0; i < c.consumers; ++i)
    {
        consumers.push_back(std::make_unique<Thread>());
        ASSERT_TRUE(consumers.back()->Run(ConsumerMain, &traffic));
    }
    std::vector<std::unique_ptr<Thread>> producers;
    for (int i = 0; i < c.producers; ++i)
    {
        producers.push_back(std::make_unique<Thread>());
        ASSERT_TRUE(producers.back()->Run(ProducerMain, &traffic));
    }
    // The stop elements may go in only after the last real one. Queue order then puts them behind
    // all the traffic, and no consumer leaves while elements are still to come.
    for (std::unique_ptr<Thread>& producer : producers)
        producer->WaitForExit();
    const int stop = -1;
    // A consumer returns on the first stop it takes, so one for each ends them all.
    for (int i = 0; i < c.consumers; ++i)
        ASSERT_TRUE(traffic.queue.Push(&stop, true));
    for (std::unique_ptr<Thread>& consumer : consumers)
        consumer->WaitForExit();

    const int total = c.producers * Traffic::kPerProducer;
    std::vector<int> seen(static_cast<size_t>(total), 0);
    for (const std::vector<int>& received : traffic.received)
    {
        // Order holds within one consumer's list, not between lists, so the record of last values
        // starts afresh for each. Starting at -1 lets element 0 pass the check.
        std::vector<int> lastOfProducer(static_cast<size_t>(c.producers), -1);
        for (const int value : received)
        {
            ASSERT_GE(value, 0);
            ASSERT_LT(value, total);
            ++seen[static_cast<size_t>(value)];
            // The division undoes the numbering: 10007 / 5000 is producer 2.
            int& last = lastOfProducer[static_cast<size_t>(value / Traffic::kPerProducer)];
            EXPECT_GT(value, last);
            last = value;
        }
    }
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], 1) << "element " << i;
    EXPECT_EQ(traffic.queue.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobQueueTraffic,
                         testing::Values(TrafficCase{"OneSlotOneToOne", 1, 1, 1},
                                         TrafficCase{"SmallFixedManyToMany", 4, 3, 3},
                                         TrafficCase{"FixedMoreConsumers", 2, 2, 5},
                                         TrafficCase{"GrowableManyToMany", 0, 4, 2}),
                         [](const testing::TestParamInfo<TrafficCase>& info) { return info.param.name; });
} // namespace
