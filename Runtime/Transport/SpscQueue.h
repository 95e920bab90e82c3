#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

// A queue from exactly one producer thread to exactly one consumer thread,
// without locks. Records live in rings of pre-allocated cells; when the
// producer finds its ring full it links a ring twice as large behind it and
// goes on there, and the consumer frees a ring once it has read it empty and
// found the next one linked. So a push never waits for the consumer and a
// burst costs one allocation per doubling, not one per record.
template <typename T> class SpscQueue
{
public:
    explicit SpscQueue(size_t initialCapacity = 8)
    {
        Ring* ring = new Ring(initialCapacity < 2 ? 2 : initialCapacity);
        m_Head = ring;
        m_Tail = ring;
    }
    ~SpscQueue()
    {
        Ring* ring = m_Head;
        while (ring != nullptr)
        {
            Ring* next = ring->next.load(std::memory_order_acquire);
            delete ring;
            ring = next;
        }
    }
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    // Producer side.
    void Push(T value)
    {
        Ring* ring = m_Tail;
        const size_t write = ring->write.load(std::memory_order_relaxed);
        if (write - ring->read.load(std::memory_order_acquire) == ring->capacity)
        {
            Ring* grown = new Ring(ring->capacity * 2);
            grown->cells[0] = std::move(value);
            grown->write.store(1, std::memory_order_relaxed);
            ring->next.store(grown, std::memory_order_release);
            m_Tail = grown;
            return;
        }
        ring->cells[write % ring->capacity] = std::move(value);
        ring->write.store(write + 1, std::memory_order_release);
    }

    // Consumer side: the oldest record, if any.
    std::optional<T> Pop()
    {
        while (true)
        {
            Ring* ring = m_Head;
            const size_t read = ring->read.load(std::memory_order_relaxed);
            if (read != ring->write.load(std::memory_order_acquire))
            {
                T value = std::move(ring->cells[read % ring->capacity]);
                ring->read.store(read + 1, std::memory_order_release);
                return value;
            }
            if (!MoveToNextRing(ring, read))
                return std::nullopt;
        }
    }

    // Consumer side: hands every record it finds published to `take`,
    // oldest first, and returns how many. One look at the producer's
    // position and one release of the consumer's per ring, however many
    // records it holds. Records pushed during the call come now or with the
    // next one, in order either way; the cells a batch still occupies count
    // as full for the producer until the batch is done.
    template <typename Take> size_t PopAll(Take&& take)
    {
        size_t taken = 0;
        while (true)
        {
            Ring* ring = m_Head;
            const size_t read = ring->read.load(std::memory_order_relaxed);
            const size_t write = ring->write.load(std::memory_order_acquire);
            for (size_t at = read; at != write; ++at)
                take(std::move(ring->cells[at % ring->capacity]));
            if (write != read)
            {
                ring->read.store(write, std::memory_order_release);
                taken += write - read;
            }
            if (!MoveToNextRing(ring, write))
                return taken;
        }
    }

private:
    struct Ring
    {
        explicit Ring(size_t size)
            : capacity(size)
            , cells(new T[size])
        {
        }
        const size_t capacity;
        std::unique_ptr<T[]> cells;
        std::atomic<size_t> write{0};
        std::atomic<size_t> read{0};
        std::atomic<Ring*> next{nullptr};
    };

    // The consumer found `ring` read up to `read`: false while no larger
    // ring follows it. Else the ring is freed once it is really empty (the
    // producer writes no more to a ring once it linked the next one, so a
    // last look at its position tells) and true tells the caller to look
    // again.
    bool MoveToNextRing(Ring* ring, size_t read)
    {
        Ring* next = ring->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return false;
        if (read != ring->write.load(std::memory_order_acquire))
            return true;
        m_Head = next;
        delete ring;
        return true;
    }

    Ring* m_Head; // the consumer's
    Ring* m_Tail; // the producer's
};
