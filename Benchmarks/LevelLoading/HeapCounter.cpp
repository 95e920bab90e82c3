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

void* operator new(size_t size)
{
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    const size_t usable = malloc_usable_size(block);
    const size_t held = g_Held.fetch_add(usable, std::memory_order_relaxed) + usable;
    size_t peak = g_Peak.load(std::memory_order_relaxed);
    while (held > peak && !g_Peak.compare_exchange_weak(peak, held, std::memory_order_relaxed))
    {
    }
    return block;
}

void operator delete(void* block) noexcept
{
    if (block == nullptr)
        return;
    g_Held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}
