#include "Runtime/Shaders/ShaderStorage.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace
{
// A small shader fits the first block. Blocks stay well below the size the
// C library maps from the system one by one, so a shader parsed again after
// another was dropped reuses warm memory.
constexpr size_t kFirstBlockSize = 2048;
constexpr size_t kLargestBlockSize = 32768;
} // namespace

ShaderStorage::~ShaderStorage()
{
    while (m_Block != nullptr)
    {
        Block* const previous = m_Block->previous;
        ::operator delete(m_Block);
        m_Block = previous;
    }
}

void* ShaderStorage::AllocateInNewBlock(size_t size)
{
    const size_t wanted = m_Block == nullptr ? kFirstBlockSize : std::min(m_BlockSize * 2, kLargestBlockSize);
    const size_t blockSize = std::max(wanted, size);
    Block* const block = static_cast<Block*>(::operator new(offsetof(Block, bytes) + blockSize));
    block->previous = m_Block;
    m_Block = block;
    m_BlockSize = blockSize;
    m_Used = size;
    return block->bytes;
}
