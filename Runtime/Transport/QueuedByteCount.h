#pragma once

#include <atomic>
#include <cstdint>

// The bytes waiting between one thread that adds records and one that takes
// them. Each side keeps a running total of its own and only ever stores it,
// so neither pays a locked read-modify-write per record; any thread reads
// the difference.
class QueuedByteCount
{
public:
    // The adding thread's.
    void Add(int64_t bytes)
    {
        m_Added.store(m_Added.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
    }
    // The taking thread's; a negative count puts bytes back in.
    void Take(int64_t bytes)
    {
        m_Taken.store(m_Taken.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
    }
    // The taken total is read first: a record is taken only after it was
    // added, so what it counts is always within the added total read next.
    int64_t Get() const
    {
        const int64_t taken = m_Taken.load(std::memory_order_acquire);
        return m_Added.load(std::memory_order_acquire) - taken;
    }
    // Only while neither thread adds or takes.
    void Reset()
    {
        m_Added.store(0);
        m_Taken.store(0);
    }

private:
    std::atomic<int64_t> m_Added{0};
    std::atomic<int64_t> m_Taken{0};
};
