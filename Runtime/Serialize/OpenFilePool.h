#pragma once

#include <cstdint>
#include <string>

class File;

// Keeps at most five operating-system files open for all FileCaches
// together: a file is opened when it is used and not open, closing the least
// recently used one when every slot is taken. A file closed here is opened
// again on its next use. Main thread only.
class OpenFilePool
{
public:
    static constexpr int kSlotCount = 5;

    // Called before every read of a cache's file.
    void Use(File& file, const std::string& path);
    // Closes the file when the pool holds it and frees its slot.
    void Forget(File& file);

    int GetOpenFileCount() const;
    bool Holds(const File& file) const;

private:
    struct Slot
    {
        File* file = nullptr;
        uint32_t lastUse = 0;
    };

    Slot m_Slots[kSlotCount];
    uint32_t m_UseCounter = 0;
};

OpenFilePool& GetOpenFilePool();
