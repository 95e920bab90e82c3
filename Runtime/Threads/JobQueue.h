#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// A ring buffer of fixed-size, trivially copyable elements shared by several
// producers and consumers. One lock guards the ring: a push or a pop holds it
// for a copy of one element. Sleeping consumers are woken one at a time: a
// push wakes one unless a wake-up is still on its way, and the woken consumer
// wakes the next when it leaves work behind, so a burst of pushes does not
// wake every sleeper to fight over the lock.
// One slot always stays free, so a queue of n slots holds n - 1 elements.
// A growable queue doubles its slots when full instead of refusing a push.
class JobQueue
{
public:
    JobQueue() = default;
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Prepares the queue for elements of elementSize bytes and capacity
    // elements (capacity + 1 slots). A capacity of 0 makes a growable queue
    // that starts with room for 32 elements. Logs an error and returns false
    // when the buffer cannot be allocated or the queue is already set up.
    bool Init(size_t elementSize, int capacity);

    // Copies elementSize bytes from element to the back of the queue. A full
    // growable queue grows (false when it cannot); a full fixed queue returns
    // false, or with wait blocks until a consumer makes room.
    bool Push(const void* element, bool wait);

    // Copies the front element to outElement and removes it. An empty queue
    // returns false, or with wait blocks until a producer pushes.
    bool Pop(void* outElement, bool wait);
    // Pop without waiting.
    bool TryPop(void* outElement);

    // The number of queued elements.
    int Count() const;
    // The number of slots (one more than the elements the queue can hold).
    int GetCapacity() const;
    bool IsGrowable() const { return m_Growable; }

private:
    bool Grow();
    // Under the lock: whether to wake a sleeping consumer, marking the
    // wake-up as on its way.
    bool TakeConsumerWakeUp();
    int Next(int slot) const { return slot + 1 == m_Capacity ? 0 : slot + 1; }
    uint8_t* Slot(int slot) const { return m_Buffer + static_cast<size_t>(slot) * m_ElementSize; }

    mutable std::mutex m_Lock;
    std::condition_variable m_ItemPushed; // consumers sleep on it
    std::condition_variable m_SlotFreed;  // producers of a full fixed queue sleep on it
    int m_SleepingConsumers = 0;          // under the lock
    bool m_ConsumerWakeUpPending = false; // under the lock: notified, not yet awake
    int m_SleepingProducers = 0;          // under the lock
    // Written under the lock; read without it only for a quick look whether
    // there is anything to take.
    std::atomic<int> m_Head{0}; // next slot to take
    std::atomic<int> m_Tail{0}; // next free slot
    int m_Capacity = 0;         // slots
    size_t m_ElementSize = 0;
    bool m_Growable = false;
    uint8_t* m_Buffer = nullptr;
};
