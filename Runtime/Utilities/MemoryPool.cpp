/*
 * Hands out fixed-size elements from blocks of aligned pages and takes them back without
 * searching. Each block moves between full, available and empty: Allocate takes from the front of
 * the available list and drops a block once it is full, while Deallocate puts it back and keeps or
 * releases it once it is empty. The address arithmetic relies on page sizes being powers of two
 * and on every page starting with its block's address. Block lists, counters and poisoning have to
 * change together, which is why blocks are made and released in one function each.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KORVA_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_POOL_POISONS 1
#endif
#endif

#if defined(KORVA_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#endif

struct MemoryPool::Block
{
    // Every page of a block starts with the block's address: this is the
    // first page's.
    Block* self;
    // These two link every block of the pool; the next two link just the blocks that can still
    // hand out an element.
    Block* previous;
    Block* next;
    Block* previousAvailable;
    Block* nextAvailable;
    // Freed elements of this block, most recent first.
    FreeElement* freeList;
    // The next element never handed out; null once there is none.
    char* fresh;
    // Reaching zero is what lets Deallocate keep the block as the spare or release it.
    uint32_t liveCount;
    uint32_t pageCount;
};

namespace
{
// Alignment must be a power of two: 20 with alignment 8 gives 27 with its low three bits cleared,
// 24.
size_t RoundUp(size_t size, size_t alignment)
{
    return (size + alignment - 1) & ~(alignment - 1);
}

// Each page's elements start after room for a block header, so every page
// holds as many and they stay 16-byte aligned.
constexpr size_t kPageHeaderSize = 64;
constexpr size_t kMinPageSize = 16 * 1024;
constexpr size_t kMinElementsPerPage = 8;
// A new block holds about a sixteenth of what is live, up to this size (and
// at least a page).
constexpr size_t kMaxBlockBytes = 1024 * 1024;
constexpr size_t kGrowthDivisor = 16;

uintptr_t PageMask(size_t pageSize)
{
    return ~(uintptr_t(pageSize) - 1);
}

void Poison(void* memory, size_t size)
{
#if defined(KORVA_POOL_POISONS)
    ASAN_POISON_MEMORY_REGION(memory, size);
#else
    (void)memory;
    (void)size;
#endif
}

void Unpoison(void* memory, size_t size)
{
#if defined(KORVA_POOL_POISONS)
    ASAN_UNPOISON_MEMORY_REGION(memory, size);
#else
    (void)memory;
    (void)size;
#endif
}
} // namespace

// Doubling keeps the page size a power of two, as masking needs. A 100-byte element becomes 104
// with 8-byte pointers; a 16384-byte page then holds 16320 / 104 = 156 of them, so asking for 200
// doubles the page once and yields 314.
MemoryPool::MemoryPool(size_t elementSize, size_t elementsPerPage, const char* name)
    : m_ElementSize(RoundUp(elementSize < kMinElementSize ? kMinElementSize : elementSize, kElementAlignment))
    , m_PageSize(kMinPageSize)
    , m_Name(name != nullptr ? name : "")
{
    static_assert(sizeof(Block) <= kPageHeaderSize && kPageHeaderSize % 16 == 0);
    const size_t wanted = std::max(elementsPerPage, kMinElementsPerPage);
    while ((m_PageSize - kPageHeaderSize) / m_ElementSize < wanted)
        m_PageSize *= 2;
    m_ElementsPerPage = (m_PageSize - kPageHeaderSize) / m_ElementSize;
    // An empty block is by definition the spare. If memory runs out here the pool stays usable,
    // and Allocate tries again.
    m_Spare = NewBlock(1);
}

MemoryPool::~MemoryPool()
{
    FreeAllBlocks();
}

// Clearing the low address bits gives the start of the page, whose first word is the block. An
// element of another pool would lead to a wrong block.
MemoryPool::Block& MemoryPool::BlockOf(void* element) const
{
    return **reinterpret_cast<Block**>(reinterpret_cast<uintptr_t>(element) & PageMask(m_PageSize));
}

size_t MemoryPool::NextBlockPages() const
{
    const size_t liveBytes = m_Allocated * m_ElementSize;
    size_t pages = 1;
    // Doubles while the bigger block stays within the cap and within a sixteenth of the live
    // bytes. With 16 KiB pages, 600 KiB live gives two pages, since four would need 1 MiB live.
    while (2 * pages * m_PageSize <= kMaxBlockBytes && 2 * pages * m_PageSize * kGrowthDivisor <= liveBytes)
        pages *= 2;
    return pages;
}

char* MemoryPool::NextFresh(const Block& block, char* fresh) const
{
    char* next = fresh + m_ElementSize;
    const size_t offset = reinterpret_cast<uintptr_t>(next) & (m_PageSize - 1);
    // Offset zero means the last element ended exactly at the page's end, so next is already the
    // following page's header. With 104-byte elements in a 16384-byte page, offset 16288 leaves
    // too little room and the walk moves on.
    if (offset != 0 && offset + m_ElementSize <= m_PageSize)
        return next;
    // Taken from fresh, not next, because next may already lie in the following page and a page
    // would be skipped.
    char* page = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(fresh) & PageMask(m_PageSize)) + m_PageSize);
    if (page == reinterpret_cast<const char*>(&block) + block.pageCount * m_PageSize)
        return nullptr;
    return page + kPageHeaderSize;
}

// Page headers are left out, since BlockOf has to read them while elements are poisoned.
void MemoryPool::PoisonElements(Block& block, bool poison) const
{
    char* first = reinterpret_cast<char*>(&block);
    for (uint32_t page = 0; page < block.pageCount; ++page)
    {
        char* elements = first + page * m_PageSize + kPageHeaderSize;
        if (poison)
            Poison(elements, m_PageSize - kPageHeaderSize);
        else
            Unpoison(elements, m_PageSize - kPageHeaderSize);
    }
}

MemoryPool::Block* MemoryPool::NewBlock(size_t pageCount)
{
    const size_t bytes = pageCount * m_PageSize;
    // Aligning to the page size is what makes masking work; the nothrow form lets failure be
    // logged and returned as null.
    void* memory = ::operator new(bytes, std::align_val_t(m_PageSize), std::nothrow);
    if (memory == nullptr)
    {
        ErrorString("out of memory!");
        return nullptr;
    }
    char* first = static_cast<char*>(memory);
    Block* block = new (memory) Block{nullptr,
                                      nullptr,
                                      m_Blocks,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      first + kPageHeaderSize,
                                      0,
                                      static_cast<uint32_t>(pageCount)};
    // Stamps every page, not just the first, so elements on later pages find their block too.
    for (size_t page = 0; page < pageCount; ++page)
        *reinterpret_cast<Block**>(first + page * m_PageSize) = block;
    if (m_Blocks != nullptr)
        m_Blocks->previous = block;
    m_Blocks = block;
    ++m_BlockCount;
    m_Capacity += pageCount * m_ElementsPerPage;
    LinkAvailable(*block);
    PoisonElements(*block, true);
    return block;
}

void MemoryPool::ReleaseBlock(Block& block)
{
    UnlinkAvailable(block);
    if (block.previous != nullptr)
        block.previous->next = block.next;
    else
        m_Blocks = block.next;
    if (block.next != nullptr)
        block.next->previous = block.previous;
    --m_BlockCount;
    m_Capacity -= block.pageCount * m_ElementsPerPage;
    // The heap must get the memory back unpoisoned, or later use of it would be reported.
    PoisonElements(block, false);
    ::operator delete(&block, std::align_val_t(m_PageSize));
}

void MemoryPool::LinkAvailable(Block& block)
{
    block.previousAvailable = nullptr;
    block.nextAvailable = m_Available;
    if (m_Available != nullptr)
        m_Available->previousAvailable = &block;
    m_Available = &block;
}

// Also harmless for a full block, which is on no list: its links are null and it is not the head,
// so nothing changes.
void MemoryPool::UnlinkAvailable(Block& block)
{
    if (block.previousAvailable != nullptr)
        block.previousAvailable->nextAvailable = block.nextAvailable;
    else if (m_Available == &block)
        m_Available = block.nextAvailable;
    if (block.nextAvailable != nullptr)
        block.nextAvailable->previousAvailable = block.previousAvailable;
    block.previousAvailable = nullptr;
    block.nextAvailable = nullptr;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_ElementSize)
    {
        ErrorString("requested larger amount than block size!");
        return nullptr;
    }
    Block* block = m_Available;
    // NewBlock has already put its block on the available list.
    if (block == nullptr && (block = NewBlock(NextBlockPages())) == nullptr)
        return nullptr;

    void* element;
    if (FreeElement* freed = block->freeList)
    {
        // Has to come before reading next, which lies inside the poisoned element.
        Unpoison(freed, m_ElementSize);
        block->freeList = freed->next;
        element = freed;
    }
    else
    {
        element = block->fresh;
        block->fresh = NextFresh(*block, block->fresh);
        Unpoison(element, m_ElementSize);
    }
    // A block in use can't stay the spare, or the next block to empty would be released while none
    // is really kept.
    if (block == m_Spare)
        m_Spare = nullptr;
    ++block->liveCount;
    if (block->freeList == nullptr && block->fresh == nullptr)
        UnlinkAvailable(*block);

    ++m_Allocated;
    if (m_Allocated > m_PeakAllocated)
        m_PeakAllocated = m_Allocated;
    return element;
}

void MemoryPool::Deallocate(void* element)
{
    if (element == nullptr)
        return;
    Block& block = BlockOf(element);
    // Read before the element joins the free list; afterwards the block would never look full and
    // would not be linked again.
    const bool wasFull = block.freeList == nullptr && block.fresh == nullptr;
    FreeElement* freed = static_cast<FreeElement*>(element);
    freed->next = block.freeList;
    block.freeList = freed;
    // Poisoned last, once the link has been written into it.
    Poison(freed, m_ElementSize);
    --m_Allocated;
    if (wasFull)
        LinkAvailable(block);
    if (--block.liveCount > 0)
        return;
    // The first block to empty is kept, so allocating and freeing around a block boundary doesn't
    // go to the heap each time.
    if (m_Spare == nullptr)
        m_Spare = &block;
    else
        ReleaseBlock(block);
}

void MemoryPool::FreeAllBlocks()
{
    while (m_Blocks != nullptr)
        ReleaseBlock(*m_Blocks);
    m_Available = nullptr;
    m_Spare = nullptr;
    // ReleaseBlock lowers the block count and capacity but not this count, as elements may still
    // be live.
    m_Allocated = 0;
}

void* MemoryPool::AllocateObject(size_t size)
{
    if (size > m_ElementSize)
        return ::operator new(size);
    void* object = Allocate(size);
    // The size was checked above, so null can only mean that memory ran out.
    if (object == nullptr)
        throw std::bad_alloc();
    return object;
}

// Size must be the one given to AllocateObject, because the same comparison decides which
// allocator owns the memory.
void MemoryPool::DeallocateObject(void* object, size_t size)
{
    if (size > m_ElementSize)
        ::operator delete(object);
    else
        Deallocate(object);
}
