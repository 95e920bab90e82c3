#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Lets one consumer thread sleep until a producer thread has handed it
// something. While nobody sleeps, Notify costs the producer an atomic add
// and a load, no lock.
//
// The producer calls Notify after what it handed over is visible to the
// consumer; the consumer calls WaitFor. Either side's order of "publish,
// then look at the other" (the count and the waiting flag are both
// sequentially consistent) means a hand-over is either seen by the
// consumer's own check or wakes it: none is lost.
class DeliverySignal
{
public:
    void Notify()
    {
        m_Count.fetch_add(1);
        if (!m_Waiting.load())
            return;
        // Taking the lock once orders this wake-up after a waiter's check of
        // the count, so it cannot fall between that check and the wait.
        {
            const std::lock_guard<std::mutex> lock(m_Lock);
        }
        m_Changed.notify_one();
    }

    // True at once when hasWork() holds (it runs on the consumer's thread);
    // else waits up to `timeout` for a Notify and says whether one came.
    template <typename HasWork> bool WaitFor(std::chrono::microseconds timeout, HasWork&& hasWork)
    {
        m_Waiting.store(true);
        const uint64_t seen = m_Count.load();
        bool woken = hasWork();
        if (!woken)
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            woken = m_Changed.wait_for(lock, timeout, [&] { return m_Count.load() != seen; });
        }
        m_Waiting.store(false);
        return woken;
    }

private:
    std::atomic<uint64_t> m_Count{0};
    std::atomic<bool> m_Waiting{false};
    std::mutex m_Lock;
    std::condition_variable m_Changed;
};
