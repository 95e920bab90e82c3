#pragma once

#include <cstddef>
#include <cstdint>

// Free-list allocator of fixed-size elements for records and objects created
// and destroyed in large numbers.
//
// Memory comes in blocks of whole pages. A page is aligned to its size and
// starts with the address of its block, so an element finds its block by
// masking its address; an element has no header. A block keeps its count of
// live elements, its own list of freed elements and where its never-used part
// starts. Never-used elements are handed out in address order, so records
// made one after another lie next to each other. A walk over many of them in
// creation order slows down at every break between pages and blocks, so a
// pool whose elements are walked that way asks for larger pages, and every
// pool takes larger blocks as more elements are live: a new block holds
// about a sixteenth of what is live (at least a page, at most a megabyte),
// which also bounds the unused tail.
//
// Allocation takes from a block with a free element (the most recently freed
// one first) and makes a new block only when no block has one; allocating
// and freeing are O(1). A block whose elements are all free goes back to the
// heap, except one kept as a spare, so a pool that held a large level gives
// its memory back once the level is gone. Blocks are taken with C++ operator
// new (the aligned form), so heap counters see them.
//
// With AddressSanitizer, free elements are poisoned: using a freed element is
// reported as using a freed heap block would be.
//
// Not thread safe: a pool belongs to one thread. The game object and
// transform pools belong to the main thread, the only one that creates or
// destroys engine objects.
class MemoryPool
{
public:
    // A page, and so a block, holds at least elementsPerPage elements.
    MemoryPool(size_t elementSize, size_t elementsPerPage, const char* name);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null (with a logged error) when size exceeds the element size or memory
    // runs out.
    void* Allocate(size_t size);
    void* AllocateElement() { return Allocate(m_ElementSize); }
    // Null is ignored; the element must come from this pool.
    void Deallocate(void* element);
    // Gives every block back, invalidating every element handed out; the
    // peak count stays.
    void FreeAllBlocks();

    // For a class's own operator new and sized operator delete: a size the
    // element holds comes from the pool, a larger one (a derived class with
    // members of its own) from the global heap. Running out of memory throws
    // std::bad_alloc, as the global operator new does.
    void* AllocateObject(size_t size);
    void DeallocateObject(void* object, size_t size);

    size_t GetElementSize() const { return m_ElementSize; }
    size_t GetPageSize() const { return m_PageSize; }
    size_t GetElementsPerPage() const { return m_ElementsPerPage; }
    size_t GetAllocatedCount() const { return m_Allocated; }
    size_t GetPeakAllocatedCount() const { return m_PeakAllocated; }
    size_t GetBlockCount() const { return m_BlockCount; }
    // Elements the blocks held now have room for, live or free.
    size_t GetCapacity() const { return m_Capacity; }
    const char* GetName() const { return m_Name; }

    // Free elements hold the link to the next free element, so an element is
    // at least a pointer wide and pointer aligned.
    static constexpr size_t kMinElementSize = sizeof(void*);
    static constexpr size_t kElementAlignment = alignof(void*);

private:
    struct FreeElement
    {
        FreeElement* next;
    };
    struct Block;

    Block* NewBlock(size_t pageCount);
    size_t NextBlockPages() const;
    void ReleaseBlock(Block& block);
    void LinkAvailable(Block& block);
    void UnlinkAvailable(Block& block);
    Block& BlockOf(void* element) const;
    char* NextFresh(const Block& block, char* fresh) const;
    void PoisonElements(Block& block, bool poison) const;

    size_t m_ElementSize;
    size_t m_PageSize;
    size_t m_ElementsPerPage;
    // Every block, and those of them with a free element.
    Block* m_Blocks = nullptr;
    Block* m_Available = nullptr;
    // The one block with no live element kept instead of being given back.
    Block* m_Spare = nullptr;
    size_t m_BlockCount = 0;
    size_t m_Capacity = 0;
    size_t m_Allocated = 0;
    size_t m_PeakAllocated = 0;
    const char* m_Name;
};

// Defines the class's own operator new and sized operator delete, declared in
// its class body, over a pool of its objects with pages of at least
// elementsPerPage objects. The pool is made on first use and never destroyed,
// so an object freed while statics are torn down still finds it, and objects
// alive at exit stay reachable through it. Objects of a derived class larger than
// the class come from the global heap.
#define KORVA_IMPLEMENT_POOLED_ALLOCATION(ClassName, elementsPerPage)                                                  \
    static_assert(alignof(ClassName) <= MemoryPool::kElementAlignment,                                                 \
                  #ClassName " needs more than pointer alignment");                                                    \
    static MemoryPool& GetPoolOf##ClassName()                                                                          \
    {                                                                                                                  \
        static MemoryPool* const pool = new MemoryPool(sizeof(ClassName), elementsPerPage, #ClassName);                \
        return *pool;                                                                                                  \
    }                                                                                                                  \
    void* ClassName::operator new(size_t size)                                                                         \
    {                                                                                                                  \
        return GetPoolOf##ClassName().AllocateObject(size);                                                            \
    }                                                                                                                  \
    void ClassName::operator delete(void* object, size_t size)                                                         \
    {                                                                                                                  \
        GetPoolOf##ClassName().DeallocateObject(object, size);                                                         \
    }
