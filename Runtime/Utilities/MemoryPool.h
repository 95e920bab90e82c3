#pragma once

#include <cstddef>
#include <vector>

// Free-list allocator of fixed-size elements for records created and
// destroyed in large numbers. Block k holds k x elementsPerBlock elements, so
// large populations need few allocations; blocks are only returned by
// FreeAllBlocks. Not thread safe: a pool belongs to one thread.
class MemoryPool
{
public:
    MemoryPool(size_t elementSize, size_t elementsPerBlock, const char* name);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null (with a logged error) when size exceeds the element size or memory
    // runs out.
    void* Allocate(size_t size);
    void* AllocateElement() { return Allocate(m_ElementSize); }
    // Null is ignored; the element must come from this pool.
    void Deallocate(void* element);
    // Invalidates every element handed out; the peak count stays.
    void FreeAllBlocks();

    size_t GetElementSize() const { return m_ElementSize; }
    size_t GetAllocatedCount() const { return m_Allocated; }
    size_t GetPeakAllocatedCount() const { return m_PeakAllocated; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    const char* GetName() const { return m_Name; }

    // Free elements hold the link to the next free element, so an element is
    // at least a pointer wide and pointer aligned.
    static constexpr size_t kMinElementSize = sizeof(void*);

private:
    struct FreeElement
    {
        FreeElement* next;
    };

    bool AllocateBlock();

    size_t m_ElementSize;
    size_t m_ElementsPerBlock;
    std::vector<void*> m_Blocks;
    FreeElement* m_FreeList = nullptr;
    size_t m_Allocated = 0;
    size_t m_PeakAllocated = 0;
    const char* m_Name;
};
