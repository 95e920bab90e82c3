/*
 * Replaces the global operator new and delete so that the heap bytes held, and their peak, can be
 * read while the program runs. The allocating operators pass their block through Counted and the
 * deleting ones through Uncounted; both ask malloc for the block's usable size, so what is added
 * is what is later taken away. The counters are relaxed atomics, which keep totals across threads
 * but order no other memory.
 */
#include "Benchmarks/LevelLoading/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
std::atomic<size_t> g_Held{0};
std::atomic<size_t> g_Peak{0};
} // namespace

size_t HeapBytesHeld()
{
    return g_Held.load(std::memory_order_relaxed);
}

size_t HeapBytesPeak()
{
    return g_Peak.load(std::memory_order_relaxed);
}

void ResetHeapPeak()
{
    g_Peak.store(HeapBytesHeld(), std::memory_order_relaxed);
}

namespace
{
void* Counted(void* block)
{
    if (block == nullptr)
        throw std::bad_alloc();
    const size_t usable = malloc_usable_size(block);
    const size_t held = g_Held.fetch_add(usable, std::memory_order_relaxed) + usable;
    size_t peak = g_Peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread stores held or another has
    // stored at least as much.
    while (held > peak && !g_Peak.compare_exchange_weak(peak, held, std::memory_order_relaxed))
    {
    }
    return block;
}

void Uncounted(void* block)
{
    if (block == nullptr)
        return;
    // The size has to be read before the block is freed.
    g_Held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

size_t NonZero(size_t size)
{
    // malloc(0) may return null, which Counted would report as out of memory.
    return size != 0 ? size : 1;
}

// aligned_alloc wants a size that is a multiple of the alignment.
size_t RoundUpToAlignment(size_t size, std::align_val_t alignment)
{
    // For size 20 and alignment 16: (20 + 15) / 16 * 16 = 32.
    const size_t a = static_cast<size_t>(alignment);
    return (size + a - 1) / a * a;
}
} // namespace

void* operator new(size_t size)
{
    return Counted(std::malloc(NonZero(size)));
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return Counted(std::aligned_alloc(static_cast<size_t>(alignment), RoundUpToAlignment(NonZero(size), alignment)));
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new(size, alignment);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void operator delete(void* block) noexcept
{
    Uncounted(block);
}

void operator delete(void* block, size_t) noexcept
{
    Uncounted(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    Uncounted(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    Uncounted(block);
}
