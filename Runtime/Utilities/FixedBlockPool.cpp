/*
 * Hands out fixed-size blocks from heap pages and takes them back in any order. Allocate works on
 * the first page of a linked list of pages with room, adding a page when that list is empty; a
 * page leaves the list when it fills and rejoins when a block comes back. Release gets from a bare
 * address to its page by binary search, so m_Pages must stay sorted by address.
 */
#include "Runtime/Utilities/FixedBlockPool.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <functional>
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

namespace
{
#if defined(KORVA_POOL_POISONS)
// The sanitizer reports any access to a poisoned byte: a block's gap catches
// a write running off the block before it.
constexpr size_t kGapBytes = 16;
void Poison(const void* address, size_t size)
{
    __asan_poison_memory_region(address, size);
}
void Unpoison(const void* address, size_t size)
{
    __asan_unpoison_memory_region(address, size);
}
#else
constexpr size_t kGapBytes = 0;
void Poison(const void*, size_t)
{
}
void Unpoison(const void*, size_t)
{
}
#endif

constexpr size_t RoundUpTo8(size_t value)
{
    return (value + 7) / 8 * 8;
}
} // namespace

FixedBlockPool::FixedBlockPool(size_t blockSize)
    : m_BlockSize(RoundUpTo8(std::max<size_t>(blockSize, sizeof(FreeBlock))))
    , m_Stride(m_BlockSize + kGapBytes)
{
    // A block too large for the page limit gets pages of one block. With 24-byte blocks, no gap
    // and a 48-byte head, (16384 - 48) / 24 gives 680.
    m_MaxBlocksPerPage = kMaxPageBytes > kHeaderBytes + m_Stride ? (kMaxPageBytes - kHeaderBytes) / m_Stride : 1;
}

FixedBlockPool::~FixedBlockPool()
{
    // FreePage erases the page from m_Pages, which ends the loop. It does not touch the room list,
    // so the head is cleared afterwards.
    while (!m_Pages.empty())
        FreePage(m_Pages.back());
    m_FirstWithRoom = nullptr;
}

std::byte* FixedBlockPool::FirstBlock(Page* page) const
{
    return reinterpret_cast<std::byte*>(page) + kHeaderBytes + kGapBytes;
}

void* FixedBlockPool::Allocate()
{
    Page* page = m_FirstWithRoom != nullptr ? m_FirstWithRoom : AddPage();
    std::byte* block;
    if (page->freeList != nullptr)
    {
        FreeBlock* free = page->freeList;
        // Release poisoned the link along with the block, so it is unpoisoned before next is read.
        Unpoison(free, sizeof(FreeBlock));
        page->freeList = free->next;
        block = reinterpret_cast<std::byte*>(free);
    }
    else
    {
        block = FirstBlock(page) + page->carved * m_Stride;
        ++page->carved;
    }
    Unpoison(block, m_BlockSize);
    ++page->live;
    ++m_LiveBlocks;
    if (page->freeList == nullptr && page->carved == page->capacity)
        UnlinkWithRoom(page);
    return block;
}

void FixedBlockPool::Release(void* block)
{
    if (block == nullptr)
        return;
    Page* page = FindPage(block);
    const size_t offset = page != nullptr ? static_cast<size_t>(static_cast<std::byte*>(block) - FirstBlock(page)) : 0;
    // FindPage only places the address in a page's block area. With a stride of 24, offset 50 lies
    // inside a block and is refused; offset 48 is block 2 and passes once three blocks are carved.
    if (page == nullptr || offset % m_Stride != 0 || offset / m_Stride >= page->carved)
    {
        ErrorString("A block released to a pool that did not hand it out is left alone");
        return;
    }
#if defined(KORVA_POOL_POISONS)
    // A block freed before is poisoned: the sanitizer reports this read.
    (void)*static_cast<volatile std::byte*>(block);
#endif
    // Read before the push below, which makes freeList non-null and would hide that the page was
    // full and so off the room list.
    const bool wasFull = page->freeList == nullptr && page->carved == page->capacity;
    FreeBlock* free = static_cast<FreeBlock*>(block);
    free->next = page->freeList;
    page->freeList = free;
    Poison(block, m_BlockSize);
    --page->live;
    --m_LiveBlocks;
    if (page->live == 0)
    {
        // A page still listed must be unlinked before it is freed, or Allocate would follow a
        // dangling pointer.
        if (!wasFull)
            UnlinkWithRoom(page);
        FreePage(page);
    }
    else if (wasFull)
    {
        LinkWithRoom(page);
    }
}

FixedBlockPool::Page* FixedBlockPool::AddPage()
{
    // Each new page holds about as many blocks as are live, so the pages of
    // a growing pool double like an array and a small pool stays small.
    const size_t minBlocks = std::min(kMinBlocksPerPage, m_MaxBlocksPerPage);
    // No live blocks gives 4 and 100 give 100, up to the page limit. minBlocks is capped by that
    // limit because std::clamp needs its lower bound not above the upper.
    const size_t capacity = std::clamp(m_LiveBlocks, minBlocks, m_MaxBlocksPerPage);
    // Growing the list first means the insert below cannot throw and leak the new page.
    m_Pages.reserve(m_Pages.size() + 1);
    void* memory = ::operator new(kHeaderBytes + capacity * m_Stride);
    Page* page = new (memory) Page{nullptr, nullptr, nullptr, static_cast<uint32_t>(capacity), 0, 0};
    Poison(FirstBlock(page) - kGapBytes, capacity * m_Stride);
    m_Pages.insert(std::upper_bound(m_Pages.begin(), m_Pages.end(), page, std::less<const Page*>()), page);
    LinkWithRoom(page);
    return page;
}

void FixedBlockPool::FreePage(Page* page)
{
    const auto it = std::lower_bound(m_Pages.begin(), m_Pages.end(), page, std::less<const Page*>());
    if (it != m_Pages.end() && *it == page)
        m_Pages.erase(it);
    const size_t bytes = kHeaderBytes + page->capacity * m_Stride;
    Unpoison(page, bytes);
    ::operator delete(page, bytes);
}

FixedBlockPool::Page* FixedBlockPool::FindPage(const void* address) const
{
    const auto after =
        std::upper_bound(m_Pages.begin(), m_Pages.end(), static_cast<const Page*>(address), std::less<const Page*>());
    if (after == m_Pages.begin())
        return nullptr;
    // Only the last page starting at or below the address can hold it; the range check then rules
    // out that page's head.
    Page* page = *(after - 1);
    // Compared as integers: the address may belong to no page at all.
    const uintptr_t first = reinterpret_cast<uintptr_t>(FirstBlock(page));
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    return at >= first && at < first + page->capacity * m_Stride ? page : nullptr;
}

void FixedBlockPool::LinkWithRoom(Page* page)
{
    page->previousWithRoom = nullptr;
    page->nextWithRoom = m_FirstWithRoom;
    if (m_FirstWithRoom != nullptr)
        m_FirstWithRoom->previousWithRoom = page;
    m_FirstWithRoom = page;
}

void FixedBlockPool::UnlinkWithRoom(Page* page)
{
    if (page->previousWithRoom != nullptr)
        page->previousWithRoom->nextWithRoom = page->nextWithRoom;
    else if (m_FirstWithRoom == page)
        m_FirstWithRoom = page->nextWithRoom;
    if (page->nextWithRoom != nullptr)
        page->nextWithRoom->previousWithRoom = page->previousWithRoom;
    // With both links null, unlinking a page that is not listed changes nothing.
    page->previousWithRoom = nullptr;
    page->nextWithRoom = nullptr;
}
