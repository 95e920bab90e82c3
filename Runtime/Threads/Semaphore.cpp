/*
 * Keeps a count under a lock and lets waiters sleep on a condition variable until they can take
 * one from it.
 */
#include "Runtime/Threads/Semaphore.h"

Semaphore::Semaphore(int initialCount, int maximumCount)
    : m_Count(initialCount)
    , m_MaximumCount(maximumCount)
{
}

void Semaphore::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Count >= m_MaximumCount)
            return;
        ++m_Count;
    }
    m_Signal.notify_one();
}

void Semaphore::Wait()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The count is tested again after every wake-up, since another waiter may have taken it first.
    m_Signal.wait(lock, [this] { return m_Count > 0; });
    --m_Count;
}
