#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Blocks of one size for objects made and destroyed in large numbers, without
// the general heap's header and rounding per block. Blocks are carved from a
// page in the order they are asked for, so objects made one after another
// sit side by side (a level's objects, a hierarchy's chain). A freed block is
// handed out again before a new one is carved, and a page goes back to the
// heap as soon as its last block is freed, so an unloaded level leaves
// nothing behind. Pages grow with the pool, from a few blocks to about
// kMaxPageBytes: small enough that the unused rest of the last page costs
// little, large enough that a page's head and its place in the page list
// do not.
//
// A block is aligned to the largest power of two, up to 16, that divides the
// block size: every type whose size is the block size fits its alignment.
// Running out of memory throws std::bad_alloc, as operator new does.
//
// Under AddressSanitizer free blocks and the unused rest of a page are
// poisoned and every block has a poisoned gap in front of it, so a use after
// free, a double free and an overflow into the next block are still caught.
//
// Not thread safe: a pool belongs to one thread.
class FixedBlockPool
{
public:
    // blockSize is rounded up to a multiple of 8 (a free block holds a link).
    explicit FixedBlockPool(size_t blockSize);
    // Gives every page back, blocks still handed out included.
    ~FixedBlockPool();
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    void* Allocate();
    // The block must come from this pool; null is ignored, an address of no
    // page of this pool is logged and left alone.
    void Release(void* block);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetLiveBlockCount() const { return m_LiveBlocks; }
    size_t GetPageCount() const { return m_Pages.size(); }

    static constexpr size_t kMaxPageBytes = 16 * 1024;
    static constexpr size_t kMinBlocksPerPage = 4;

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    // The head of a page, followed by its blocks.
    struct Page
    {
        FreeBlock* freeList;
        Page* previousWithRoom;
        Page* nextWithRoom;
        uint32_t capacity;
        uint32_t carved;
        uint32_t live;
    };
    // The head keeps the first block on a 16-byte boundary of the page, which
    // the heap hands out 16-byte aligned.
    static constexpr size_t kHeaderBytes = (sizeof(Page) + 15) / 16 * 16;

    Page* AddPage();
    // Gives the page back; it must no longer be among the pages with room.
    void FreePage(Page* page);
    // The page whose block area holds the address, or null.
    Page* FindPage(const void* address) const;
    std::byte* FirstBlock(Page* page) const;
    void LinkWithRoom(Page* page);
    void UnlinkWithRoom(Page* page);

    size_t m_BlockSize;
    // Block plus the gap in front of it.
    size_t m_Stride;
    size_t m_MaxBlocksPerPage;
    size_t m_LiveBlocks = 0;
    // Pages ordered by address, for finding a freed block's page.
    std::vector<Page*> m_Pages;
    // Pages with a free or uncarved block; blocks come from the first.
    Page* m_FirstWithRoom = nullptr;
};
