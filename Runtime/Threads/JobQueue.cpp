#include "Runtime/Threads/JobQueue.h"

#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kGrowableInitialCapacity = 32;
}

JobQueue::JobQueue()
    : m_WaitingPoppers(0)
    , m_WaitingPushers(0)
    , m_Head(0)
    , m_Tail(0)
    , m_Capacity(0)
    , m_ElementSize(0)
    , m_Growable(false)
    , m_Buffer(nullptr)
{
}

JobQueue::~JobQueue()
{
    free(m_Buffer);
}

bool JobQueue::Init(size_t elementSize, int capacity)
{
    if (m_ElementSize != 0)
    {
        ErrorString("JobQueue is already initialized");
        return false;
    }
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
    // The element size is set once by Init; the buffer pointer moves when
    // the queue grows and is only read under a lock.
    if (m_ElementSize == 0)
        return false;

    Mutex::AutoLock pushLock(m_PushLock);
    for (;;)
    {
        const int tail = m_Tail.load(std::memory_order_relaxed);
        const int next = tail + 1 == m_Capacity ? 0 : tail + 1;
        // Acquire: the consumer that freed the slot has finished copying it.
        if (next != m_Head.load(std::memory_order_acquire))
        {
            memcpy(m_Buffer + static_cast<size_t>(tail) * m_ElementSize, element, m_ElementSize);
            // A consumer that sees the new tail sees the element; sequentially
            // consistent with the read of the sleepers below.
            m_Tail.store(next, std::memory_order_seq_cst);
            if (m_WaitingPoppers.load(std::memory_order_seq_cst) > 0)
                m_Items.Release();
            if (m_WaitingPushers > 0)
                m_Space.Release();
            return true;
        }

        if (m_Growable)
        {
            if (!Grow())
                return false;
            continue;
        }
        if (!wait)
            return false;

        ++m_WaitingPushers;
        m_PushLock.Unlock();
        m_Space.Wait();
        m_PushLock.Lock();
        --m_WaitingPushers;
    }
}

void JobQueue::TakeFront(void* outElement)
{
    const int head = m_Head.load(std::memory_order_relaxed);
    memcpy(outElement, m_Buffer + static_cast<size_t>(head) * m_ElementSize, m_ElementSize);
    // Release: a producer that sees the slot free sees that it was read.
    m_Head.store(head + 1 == m_Capacity ? 0 : head + 1, std::memory_order_release);
    // Producers of a growable queue never wait for room.
    if (!m_Growable)
        m_Space.Release();
    // Each semaphore holds one wake-up at most: hand it on to the next
    // waiting consumer, which finds out for itself whether work is left.
    if (m_WaitingPoppers.load(std::memory_order_relaxed) > 0)
        m_Items.Release();
}

bool JobQueue::Pop(void* outElement, bool wait)
{
    if (m_ElementSize == 0)
        return false;
    if (!wait && m_Head.load(std::memory_order_acquire) == m_Tail.load(std::memory_order_acquire))
        return false;

    Mutex::AutoLock popLock(m_PopLock);
    while (m_Head.load(std::memory_order_relaxed) == m_Tail.load(std::memory_order_acquire))
    {
        if (!wait)
            return false;
        m_WaitingPoppers.fetch_add(1, std::memory_order_seq_cst);
        // The last look, after counting: an element pushed before the count
        // was seen is found here; one pushed after it comes with a wake-up.
        if (m_Head.load(std::memory_order_relaxed) != m_Tail.load(std::memory_order_seq_cst))
        {
            m_WaitingPoppers.fetch_sub(1, std::memory_order_relaxed);
            break;
        }
        m_PopLock.Unlock();
        m_Items.Wait();
        m_PopLock.Lock();
        m_WaitingPoppers.fetch_sub(1, std::memory_order_relaxed);
    }
    TakeFront(outElement);
    return true;
}

bool JobQueue::TryPop(void* outElement)
{
    return Pop(outElement, false);
}

int JobQueue::Count() const
{
    Mutex::AutoLock pushLock(m_PushLock);
    const int head = m_Head.load(std::memory_order_acquire);
    const int tail = m_Tail.load(std::memory_order_relaxed);
    return tail >= head ? tail - head : tail - head + m_Capacity;
}

int JobQueue::GetCapacity() const
{
    Mutex::AutoLock pushLock(m_PushLock);
    return m_Capacity;
}

bool JobQueue::Grow()
{
    // The push lock is held by the caller; consumers stay out while the
    // buffer moves.
    Mutex::AutoLock popLock(m_PopLock);
    const int oldCapacity = m_Capacity;
    if (oldCapacity > INT_MAX / 2)
        return false;
    const size_t newSlots = static_cast<size_t>(oldCapacity) * 2;
    if (m_ElementSize > SIZE_MAX / newSlots)
        return false;
    uint8_t* buffer = static_cast<uint8_t*>(realloc(m_Buffer, m_ElementSize * newSlots));
    if (buffer == nullptr)
        return false;
    m_Buffer = buffer;

    // Used slots that wrap past the end move to just behind the old end, so
    // the elements stay in order from head to tail.
    const int head = m_Head.load(std::memory_order_relaxed);
    const int tail = m_Tail.load(std::memory_order_relaxed);
    if (tail < head)
    {
        memcpy(m_Buffer + static_cast<size_t>(oldCapacity) * m_ElementSize, m_Buffer,
               static_cast<size_t>(tail) * m_ElementSize);
        m_Tail.store(tail + oldCapacity, std::memory_order_relaxed);
    }
    m_Capacity = oldCapacity * 2;
    return true;
}
