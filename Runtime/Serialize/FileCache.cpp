/*
 * Serves a file's bytes as fixed-size blocks, reading each from disk on its first lock and
 * answering later locks from the map while it stays cached. A lock count pins a block, and a
 * rising use counter decides which unpinned one goes first. Disk reads go through the shared pool,
 * which may have closed the file since the last one.
 */
#include "Runtime/Serialize/FileCache.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Serialize/OpenFilePool.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>

FileCache::FileCache(std::string_view path, int blockSize, int blockLimit)
    : m_BlockSize(std::max(blockSize, 4))
    , m_BlockLimit(blockLimit)
    , m_FileLength(::GetFileLength(path))
    , m_FileSize(static_cast<int>(std::clamp<int64_t>(m_FileLength, 0, INT_MAX)))
    , m_Path(MakeAbsolutePath(path))
{
}

// The pool keeps the address of m_File, so it must let go before the member is destroyed.
FileCache::~FileCache()
{
    m_Blocks.clear();
    GetOpenFilePool().Forget(m_File);
}

// The last block can be partial and later ones are empty: with 10 bytes and blocks of 4, block 2
// has 2 bytes and block 3 has 0.
int64_t FileCache::BytesInBlock(int blockIndex) const
{
    return std::clamp<int64_t>(int64_t(m_FileSize) - int64_t(blockIndex) * m_BlockSize, 0, m_BlockSize);
}

BlockCache::LockedBlock FileCache::LockBlock(int blockIndex, bool /*forReading*/)
{
    auto it = m_Blocks.find(blockIndex);
    if (it == m_Blocks.end())
    {
        // Room is made before the insert, so a cache with an unlocked block to give up stays at
        // its limit.
        if (int(m_Blocks.size()) >= m_BlockLimit)
            FreeOldestUnlockedBlock();
        Block block;
        // Zero-filled, so a short or failed read leaves defined bytes.
        block.buffer = std::make_unique<uint8_t[]>(size_t(m_BlockSize));
        const int64_t count = BytesInBlock(blockIndex);
        if (count > 0)
        {
            GetOpenFilePool().Use(m_File, m_Path);
            m_File.Read(int64_t(blockIndex) * m_BlockSize, block.buffer.get(), count);
        }
        it = m_Blocks.emplace(blockIndex, std::move(block)).first;
    }
    Block& block = it->second;
    ++m_UseCounter;
    ++block.lockCount;
    block.lastUse = m_UseCounter;
    LockedBlock locked;
    locked.begin = block.buffer.get();
    locked.dataEnd = locked.begin + BytesInBlock(blockIndex);
    locked.capacityEnd = locked.begin + m_BlockSize;
    return locked;
}

void FileCache::UnlockBlock(int blockIndex)
{
    auto it = m_Blocks.find(blockIndex);
    if (it == m_Blocks.end() || it->second.lockCount <= 0)
        return;
    --it->second.lockCount;
    // Only a cache that outgrew its limit frees here, one block per final unlock; otherwise the
    // block stays for the next lock.
    if (it->second.lockCount == 0 && int(m_Blocks.size()) > m_BlockLimit)
        FreeOldestUnlockedBlock();
}

bool FileCache::FreeOldestUnlockedBlock()
{
    auto oldest = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.lockCount == 0 && (oldest == m_Blocks.end() || it->second.lastUse < oldest->second.lastUse))
            oldest = it;
    }
    if (oldest == m_Blocks.end())
        return false;
    m_Blocks.erase(oldest);
    return true;
}

void FileCache::Resize(int /*size*/)
{
    LogMessage("Never to be called", 0, __FILE__, __LINE__, kLogFatal, nullptr);
}

void FileCache::ReadDirect(void* destination, int position, int size)
{
    if (int64_t(m_FileSize) - position < size)
        LogMessage("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogFatal, nullptr);
    // The block map is left alone: the bytes go straight to the destination.
    GetOpenFilePool().Use(m_File, m_Path);
    m_File.Read(position, destination, size);
}
