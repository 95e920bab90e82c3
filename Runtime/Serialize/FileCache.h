#pragma once

#include "PlatformDependent/FileSystem/File.h"
#include "Runtime/Serialize/BlockCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// A read-only file on disk seen as blocks read on demand. At most blockLimit
// unlocked blocks stay cached (the least recently used unlocked block is
// freed first); while more are locked the cache grows past the limit and
// shrinks again as they are unlocked. The file is opened and closed only by
// the shared OpenFilePool. A block whose read fails or comes up short holds
// zeros where the file gave nothing. Main thread only.
class FileCache : public BlockCache
{
public:
    // Measures the file; opens nothing.
    FileCache(std::string_view path, int blockSize, int blockLimit);
    ~FileCache() override;
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    LockedBlock LockBlock(int blockIndex, bool forReading) override;
    void UnlockBlock(int blockIndex) override;
    // Never valid for a file: logged, nothing changes.
    void Resize(int size) override;
    // The length in bytes, at most INT_MAX: longer files are seen cut there.
    int GetSize() const override { return m_FileSize; }
    // The whole length, 64-bit; 0 when the file cannot be measured.
    int64_t GetFileLength() const { return m_FileLength; }
    void ReadDirect(void* destination, int position, int size) override;
    int GetBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }

    bool IsBlockCached(int blockIndex) const { return m_Blocks.count(blockIndex) != 0; }
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    const File& GetFile() const { return m_File; }

private:
    struct Block
    {
        std::unique_ptr<uint8_t[]> buffer;
        int lockCount = 0;
        uint32_t lastUse = 0;
    };

    // False when every block is locked.
    bool FreeOldestUnlockedBlock();
    int64_t BytesInBlock(int blockIndex) const;

    std::map<int, Block> m_Blocks;
    int m_BlockSize;
    int m_BlockLimit;
    int64_t m_FileLength;
    int m_FileSize;
    uint32_t m_UseCounter = 0;
    std::string m_Path;
    File m_File;
};
