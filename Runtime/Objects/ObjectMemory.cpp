#include "Runtime/Objects/ObjectMemory.h"

#include "Runtime/Utilities/FixedBlockPool.h"

#include <array>
#include <new>

namespace
{
constexpr size_t kPoolCount = kMaxPooledObjectSize / 8 + 1;

// The pool for a size, made on first use. Pools are never destroyed: an
// object destroyed while the program exits still gives its block back.
FixedBlockPool& GetPoolForSize(size_t size)
{
    static std::array<FixedBlockPool*, kPoolCount> pools{};
    FixedBlockPool*& pool = pools[(size + 7) / 8];
    if (pool == nullptr)
        pool = new FixedBlockPool((size + 7) / 8 * 8);
    return *pool;
}
} // namespace

void* AllocateObjectMemory(size_t size)
{
    if (size > kMaxPooledObjectSize)
        return ::operator new(size);
    return GetPoolForSize(size).Allocate();
}

void ReleaseObjectMemory(void* memory, size_t size)
{
    if (memory == nullptr)
        return;
    if (size > kMaxPooledObjectSize)
    {
        ::operator delete(memory, size);
        return;
    }
    GetPoolForSize(size).Release(memory);
}
