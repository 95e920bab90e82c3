/*
 * Moves fixed-size elements between threads by copying them into and out of a ring of slots under
 * one mutex. A push writes at the tail and a pop reads at the head; each then advances its index
 * with wrap-around, and the two being equal means empty. Pushing wakes a sleeping consumer, and
 * popping wakes a producer that waits for room. The atomics are accessed relaxed because the
 * mutex, not they, makes the copied bytes visible to other threads. Init must succeed before
 * elements can pass through.
 */
#include "Runtime/Threads/JobQueue.h"

#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Counted in elements: Init adds the slot that stays free, so a growable queue starts with 33
// slots.
constexpr int kGrowableInitialCapacity = 32;
}

JobQueue::~JobQueue()
{
    free(m_Buffer);
}

bool JobQueue::Init(size_t elementSize, int capacity)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A nonzero element size marks the queue as set up. It is stored only after every check and
    // the allocation have succeeded, so a failed Init can be tried again.
    if (m_ElementSize != 0)
    {
        ErrorString("JobQueue is already initialized");
        return false;
    }
    // INT_MAX is refused because adding the free slot would overflow the int.
    if (elementSize == 0 || capacity < 0 || capacity == INT_MAX)
    {
        ErrorString(FormatString("JobQueue: invalid element size %zu or capacity %i", elementSize, capacity));
        return false;
    }
    const bool growable = capacity == 0;
    const int slots = (growable ? kGrowableInitialCapacity : capacity) + 1;
    if (elementSize > SIZE_MAX / static_cast<size_t>(slots))
    {
        ErrorString("JobQueue: buffer size overflows");
        return false;
    }
    uint8_t* buffer = static_cast<uint8_t*>(malloc(elementSize * static_cast<size_t>(slots)));
    if (buffer == nullptr)
    {
        ErrorString("JobQueue: out of memory");
        return false;
    }
    m_Buffer = buffer;
    m_ElementSize = elementSize;
    m_Capacity = slots;
    m_Growable = growable;
    m_Head.store(0, std::memory_order_relaxed);
    m_Tail.store(0, std::memory_order_relaxed);
    return true;
}

bool JobQueue::Push(const void* element, bool wait)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_ElementSize == 0)
        return false;
    for (;;)
    {
        const int tail = m_Tail.load(std::memory_order_relaxed);
        const int next = Next(tail);
        // If the last free slot were filled, head would equal tail and a full ring would look
        // empty. With 4 slots, head 0 and tail 3, next wraps to 0, so the queue is full at 3
        // elements.
        if (next != m_Head.load(std::memory_order_relaxed))
        {
            memcpy(Slot(tail), element, m_ElementSize);
            m_Tail.store(next, std::memory_order_relaxed);
            const bool wake = TakeConsumerWakeUp();
            // Woken after the lock is left, so the sleeper does not wake
            // into a held lock.
            lock.unlock();
            if (wake)
                m_ItemPushed.notify_one();
            return true;
        }
        if (m_Growable)
        {
            if (!Grow())
                return false;
            // Growing may have moved the tail and always changes where slots wrap, so both indices
            // are worked out afresh.
            continue;
        }
        if (!wait)
            return false;
        ++m_SleepingProducers;
        // The lock is released while sleeping. Another producer may take the freed slot first, so
        // the loop tests for room again after waking.
        m_SlotFreed.wait(lock);
        --m_SleepingProducers;
    }
}

bool JobQueue::Pop(void* outElement, bool wait)
{
    // Without waiting, an empty queue is answered without the lock: the
    // helping thread polls it while workers take from it.
    if (!wait && m_Head.load(std::memory_order_relaxed) == m_Tail.load(std::memory_order_relaxed))
        return false;

    // The quick look above reads two indices that may change in between, so emptiness is decided
    // again under the lock.
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_ElementSize == 0)
        return false;
    int head = m_Head.load(std::memory_order_relaxed);
    while (head == m_Tail.load(std::memory_order_relaxed))
    {
        if (!wait)
            return false;
        ++m_SleepingConsumers;
        m_ItemPushed.wait(lock);
        --m_SleepingConsumers;
        // Cleared even when another consumer has already emptied the queue and this one sleeps
        // again. If it stayed set, later pushes would take a wake-up to be on its way and wake
        // nobody.
        m_ConsumerWakeUpPending = false;
        head = m_Head.load(std::memory_order_relaxed);
    }
    memcpy(outElement, Slot(head), m_ElementSize);
    const int next = Next(head);
    m_Head.store(next, std::memory_order_relaxed);
    // Work left behind is handed on to one more sleeper.
    const bool wakeConsumer = next != m_Tail.load(std::memory_order_relaxed) && TakeConsumerWakeUp();
    // One pop frees one slot, so one producer is enough. Only a fixed queue has sleepers here, as
    // a growable one never waits for room.
    const bool wakeProducer = m_SleepingProducers > 0;
    lock.unlock();
    if (wakeConsumer)
        m_ItemPushed.notify_one();
    if (wakeProducer)
        m_SlotFreed.notify_one();
    return true;
}

bool JobQueue::TakeConsumerWakeUp()
{
    if (m_SleepingConsumers == 0 || m_ConsumerWakeUpPending)
        return false;
    m_ConsumerWakeUpPending = true;
    return true;
}

bool JobQueue::TryPop(void* outElement)
{
    return Pop(outElement, false);
}

int JobQueue::Count() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const int head = m_Head.load(std::memory_order_relaxed);
    const int tail = m_Tail.load(std::memory_order_relaxed);
    // A tail behind the head has wrapped: with 33 slots, head 30 and tail 2, the count is 2 - 30 +
    // 33 = 5.
    return tail >= head ? tail - head : tail - head + m_Capacity;
}

int JobQueue::GetCapacity() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Capacity;
}

bool JobQueue::Grow()
{
    // The caller holds the lock.
    const int oldCapacity = m_Capacity;
    if (oldCapacity > INT_MAX / 2)
        return false;
    const size_t newSlots = static_cast<size_t>(oldCapacity) * 2;
    if (m_ElementSize > SIZE_MAX / newSlots)
        return false;
    // When realloc fails, the old block stays valid, so m_Buffer is replaced only on success and a
    // refused push loses no queued element.
    uint8_t* buffer = static_cast<uint8_t*>(realloc(m_Buffer, m_ElementSize * newSlots));
    if (buffer == nullptr)
        return false;
    m_Buffer = buffer;

    // Used slots that wrap past the end move to just behind the old end, so
    // the elements stay in order from head to tail.
    const int head = m_Head.load(std::memory_order_relaxed);
    const int tail = m_Tail.load(std::memory_order_relaxed);
    // With 33 slots, head 5 and tail 4, slots 0 to 3 are copied to 33 to 36 and the tail becomes
    // 37, which still makes 32 elements. With head 0 and tail 32 nothing has wrapped and nothing
    // moves.
    if (tail < head)
    {
        memcpy(m_Buffer + static_cast<size_t>(oldCapacity) * m_ElementSize, m_Buffer,
               static_cast<size_t>(tail) * m_ElementSize);
        m_Tail.store(tail + oldCapacity, std::memory_order_relaxed);
    }
    m_Capacity = oldCapacity * 2;
    return true;
}
