#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A ring buffer of fixed-size, trivially copyable elements shared by several
// producers and consumers. Producers serialise on the push lock, consumers on
// the pop lock; the two sides meet only through the head and tail indices.
// One slot always stays free, so a queue of n slots holds n - 1 elements.
// A growable queue doubles its slots when full instead of refusing a push.
class JobQueue
{
public:
    JobQueue();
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

    // The number of queued elements, read under the push lock.
    int Count() const;
    // The number of slots (one more than the elements the queue can hold).
    int GetCapacity() const;
    bool IsGrowable() const { return m_Growable; }

private:
    bool Grow();
    void TakeFront(void* outElement);

    mutable Mutex m_PushLock;
    mutable Mutex m_PopLock;
    Semaphore m_Items;
    Semaphore m_Space;
    // Consumers about to sleep on m_Items: changed under the pop lock, read
    // by producers without it. A consumer counts itself before it looks at
    // the tail a last time and a producer stores the tail before it reads
    // the count (both sequentially consistent), so either the consumer sees
    // the element or the producer sees the sleeper and wakes it; a producer
    // with no sleeper to wake skips the semaphore.
    std::atomic<int> m_WaitingPoppers;
    int m_WaitingPushers;    // under the push lock
    std::atomic<int> m_Head; // next slot to take; written by consumers
    std::atomic<int> m_Tail; // next free slot; written by producers
    int m_Capacity;          // slots; changes only with both locks held
    size_t m_ElementSize;
    bool m_Growable;
    uint8_t* m_Buffer;
};
