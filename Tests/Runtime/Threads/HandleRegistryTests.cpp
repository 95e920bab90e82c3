/*
 * Checks a registry that owns records and names them by 64-bit handles, with the slot in the low
 * 32 bits and a generation above them. The fixture's tests share one pattern: add records that
 * count their deletions, look them up through a scoped Access, release them, then compare the
 * counter. The test thread acts as the registry's owner. A release made elsewhere, or under an
 * open Access, hides the record at once but leaves its deletion to a later call by the owner.
 */
#include "Runtime/Threads/HandleRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A record that counts its deletions, so a test sees when the registry
// deleted it and that it did so once.
struct Counted
{
    Counted(int v, std::atomic<int>& deletions)
        : value(v)
        , deletions(deletions)
    {
    }
    ~Counted() { deletions.fetch_add(1, std::memory_order_relaxed); }
    int value;
    std::atomic<int>& deletions;
};

// One chunk of slots keeps the full registry small.
using Registry = HandleRegistry<Counted, 1>;
using Handle = Registry::Handle;

class HandleRegistryTest : public testing::Test
{
protected:
    // The unique_ptr hands the record over, so a refused record is deleted too and shows up in the
    // counter.
    Handle Add(int value) { return registry.Add(std::make_unique<Counted>(value, deletions)); }

    // The value of the handle's record, or -1 when it names none.
    int Find(Handle handle)
    {
        // The Access must stay open while the value is read, since it is what keeps a record alive
        // when another thread releases it.
        Registry::Access access(registry, handle);
        return access.Get() != nullptr ? access.Get()->value : -1;
    }

    // Runs the function on a thread of its own, as the runtime's finaliser
    // thread calls in, and waits for it.
    template <class Function> static void OnOtherThread(Function function) { std::thread(function).join(); }

    // Declared before the registry, so it is destroyed after it: the records hold a reference to
    // this counter and may still count into it while the registry goes away.
    std::atomic<int> deletions{0};
    Registry registry;
};

// Adding 1 << 32 leaves the low half alone, so the result names the same slot one generation
// later.
constexpr Handle NextGeneration(Handle handle)
{
    return handle + (Handle(1) << 32);
}

TEST_F(HandleRegistryTest, ForgedAndStaleHandlesNameNothing)
{
    const Handle live = Add(7);
    const Handle released = Add(8);
    registry.Release(released);
    struct Case
    {
        const char* what;
        Handle handle;
    };
    // The masks take a live handle apart. Keeping the low half clears the generation; keeping the
    // high half lets another index be put in: 100, which the two adds did not reach, or kCapacity,
    // one more than the last index.
    const Case cases[] = {
        {"no handle", Registry::kNoHandle},
        {"the live slot at generation 0", live & 0xffffffffu},
        {"the live slot at a later generation", NextGeneration(live)},
        {"a slot never used", (live & ~Handle(0xffffffffu)) | 100},
        {"an index past the slots made", (live & ~Handle(0xffffffffu)) | Registry::kCapacity},
        {"a released record", released},
        {"every bit set", ~Handle(0)},
        {"an address-like value", Handle(0x7f12345678a0)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Find(c.handle), -1) << c.what;
        registry.Release(c.handle);
        EXPECT_EQ(Find(live), 7) << "releasing " << c.what << " freed nothing";
    }
    // The one deletion is record 8, released before the loop; releasing its handle again inside
    // the loop added none.
    EXPECT_EQ(deletions.load(), 1);
}

TEST_F(HandleRegistryTest, AReusedSlotRefusesItsOldHandle)
{
    const Handle first = Add(1);
    registry.Release(first);
    EXPECT_EQ(deletions.load(), 1) << "the owner's release deletes at once";
    // Both handles now share their low 32 bits, so the generation alone tells the old one from the
    // new.
    const Handle second = Add(2);
    ASSERT_EQ(uint32_t(second), uint32_t(first)) << "the freed slot is used again";
    EXPECT_EQ(Find(first), -1);
    EXPECT_EQ(Find(second), 2);
    registry.Release(first);
    EXPECT_EQ(Find(second), 2) << "releasing the stale handle leaves the new record";
}

TEST_F(HandleRegistryTest, AFullRegistryRefusesAndDeletesTheRecord)
{
    std::vector<Handle> handles;
    for (uint32_t i = 0; i < Registry::kCapacity; ++i)
        handles.push_back(Add(int(i)));
    EXPECT_EQ(Add(-5), Registry::kNoHandle);
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(registry.Add(nullptr), Registry::kNoHandle);
    for (uint32_t i = 0; i < Registry::kCapacity; i += 997)
        EXPECT_EQ(Find(handles[i]), int(i));
    registry.Release(handles[3]);
    EXPECT_EQ(Find(Add(40)), 40) << "a released slot makes room";
}

TEST(HandleRegistryChunks, ManyRecordsKeepTheirOwnAcrossChunks)
{
    std::atomic<int> deletions{0};
    HandleRegistry<Counted, 4> registry;
    // Three full chunks and five slots of a fourth, so the handles cross three chunk borders.
    const int count = int(registry.kChunkSize) * 3 + 5;
    std::vector<Handle> handles;
    for (int i = 0; i < count; ++i)
        handles.push_back(registry.Add(std::make_unique<Counted>(i, deletions)));
    for (int i = 0; i < count; i += 3)
        registry.Release(handles[i]);
    for (int i = 0; i < count; ++i)
    {
        HandleRegistry<Counted, 4>::Access access(registry, handles[i]);
        if (i % 3 == 0)
            EXPECT_EQ(access.Get(), nullptr) << i;
        else
            ASSERT_TRUE(access.Get() != nullptr && access.Get()->value == i) << i;
    }
    // Counts the multiples of 3 below count, rounded up: for a count of 8 they are 0, 3 and 6, and
    // (8 + 2) / 3 is 3.
    EXPECT_EQ(deletions.load(), (count + 2) / 3);
}

TEST_F(HandleRegistryTest, ARecordReleasedElsewhereLivesUntilTheOwnerIsIdle)
{
    const Handle handle = Add(3);
    {
        Registry::Access open(registry, handle);
        ASSERT_NE(open.Get(), nullptr);
        OnOtherThread([&] { registry.Release(handle); });
        EXPECT_EQ(Find(handle), -1) << "unreachable at once";
        EXPECT_EQ(open.Get()->value, 3) << "the open access still reads it";
        registry.Collect();
        EXPECT_EQ(deletions.load(), 0) << "not while an access is open";
    }
    // Closing the last access deletes nothing by itself; the record waits for the owner's next
    // call.
    EXPECT_EQ(deletions.load(), 0);
    OnOtherThread([&] { registry.Collect(); });
    EXPECT_EQ(deletions.load(), 0) << "only the owner deletes";
    const Handle next = Add(4);
    EXPECT_EQ(deletions.load(), 1) << "the owner's next add deleted it";
    EXPECT_EQ(Find(handle), -1);
    EXPECT_EQ(Find(next), 4);
}

TEST_F(HandleRegistryTest, TheOwnersOwnReleaseWaitsForItsOpenAccess)
{
    const Handle handle = Add(5);
    {
        Registry::Access open(registry, handle);
        registry.Release(handle);
        EXPECT_EQ(open.Get()->value, 5);
        EXPECT_EQ(deletions.load(), 0);
    }
    // With the access closed and the call made by the owner, nothing holds the record back any
    // more.
    registry.Collect();
    EXPECT_EQ(deletions.load(), 1);
}

TEST_F(HandleRegistryTest, OtherThreadsAddFindAndRelease)
{
    const Handle owners = Add(1);
    Handle theirs = Registry::kNoHandle;
    OnOtherThread(
        [&]
        {
            theirs = Add(2);
            EXPECT_EQ(Find(theirs), 2);
            EXPECT_EQ(Find(owners), 1);
            registry.Release(owners);
            EXPECT_EQ(Find(owners), -1);
        });
    EXPECT_EQ(Find(theirs), 2);
    EXPECT_EQ(deletions.load(), 1) << "the owner's access collected the record released elsewhere";
}

// The owner looks records up without a lock while another thread releases
// them and adds new ones, as the finaliser frees curves while scripts run.
// Whatever the interleaving, a look-up finds its own record or nothing, and
// every record is deleted once.
TEST_F(HandleRegistryTest, LookUpsDuringReleasesElsewhereFindTheirOwnRecordOrNothing)
{
    constexpr int kCount = 2000;
    // Filled before the second thread starts and only read afterwards, so the two threads share it
    // without a lock.
    std::vector<Handle> handles;
    for (int i = 0; i < kCount; ++i)
        handles.push_back(Add(i));
    std::atomic<bool> done{false};
    std::thread finaliser(
        [&]
        {
            for (int i = 0; i < kCount; ++i)
            {
                registry.Release(handles[i]);
                // Adding and releasing at once lets freed slots be taken again while old handles
                // are looked up. The values start at 2000, so a look-up that reached such a record
                // would show: handle 5 could give 2005 but never rightly so.
                registry.Release(registry.Add(std::make_unique<Counted>(kCount + i, deletions)));
            }
            done.store(true, std::memory_order_release);
        });
    bool wrong = false;
    while (!done.load(std::memory_order_acquire))
    {
        for (int i = 0; i < kCount; ++i)
        {
            const int found = Find(handles[i]);
            wrong = wrong || (found != -1 && found != i);
        }
    }
    finaliser.join();
    EXPECT_FALSE(wrong);
    registry.Collect();
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(Find(handles[i]), -1);
    // 2000 records from the first loop and 2000 added by the other thread.
    EXPECT_EQ(deletions.load(), 2 * kCount);
}
} // namespace
