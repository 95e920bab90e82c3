#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

namespace
{
size_t RoundUpToPointerAlignment(size_t size)
{
    constexpr size_t kAlignment = alignof(void*);
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

// Each block starts with its byte count, kept pointer-sized so the elements
// after it stay pointer aligned.
constexpr size_t kBlockHeaderSize = sizeof(size_t);
} // namespace

MemoryPool::MemoryPool(size_t elementSize, size_t elementsPerBlock, const char* name)
    : m_ElementSize(RoundUpToPointerAlignment(elementSize < kMinElementSize ? kMinElementSize : elementSize))
    , m_ElementsPerBlock(elementsPerBlock < 1 ? 1 : elementsPerBlock)
    , m_Name(name != nullptr ? name : "")
{
    AllocateBlock();
}

MemoryPool::~MemoryPool()
{
    FreeAllBlocks();
}

bool MemoryPool::AllocateBlock()
{
    const size_t count = (m_Blocks.size() + 1) * m_ElementsPerBlock;
    const size_t byteCount = m_ElementSize * count;
    char* block = static_cast<char*>(malloc(kBlockHeaderSize + byteCount));
    if (block == nullptr)
    {
        ErrorString("out of memory!");
        return false;
    }
    *reinterpret_cast<size_t*>(block) = byteCount;
    m_Blocks.push_back(block);

    // Thread the new elements in address order, the last one ending the list.
    char* first = block + kBlockHeaderSize;
    for (size_t i = 0; i < count; ++i)
    {
        FreeElement* element = reinterpret_cast<FreeElement*>(first + i * m_ElementSize);
        element->next = i + 1 < count ? reinterpret_cast<FreeElement*>(first + (i + 1) * m_ElementSize) : nullptr;
    }
    m_FreeList = reinterpret_cast<FreeElement*>(first);
    return true;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_ElementSize)
    {
        ErrorString("requested larger amount than block size!");
        return nullptr;
    }
    if (m_FreeList == nullptr && !AllocateBlock())
        return nullptr;

    FreeElement* element = m_FreeList;
    m_FreeList = element->next;
    ++m_Allocated;
    if (m_Allocated > m_PeakAllocated)
        m_PeakAllocated = m_Allocated;
    return element;
}

void MemoryPool::Deallocate(void* element)
{
    if (element == nullptr)
        return;
    FreeElement* freed = static_cast<FreeElement*>(element);
    freed->next = m_FreeList;
    m_FreeList = freed;
    --m_Allocated;
}

void MemoryPool::FreeAllBlocks()
{
    for (void* block : m_Blocks)
        free(block);
    m_Blocks.clear();
    m_FreeList = nullptr;
    m_Allocated = 0;
}
