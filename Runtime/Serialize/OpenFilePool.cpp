/*
 * Rations open file handles through a fixed set of slots stamped from one use counter. Using a
 * file refreshes its slot or takes over the one with the lowest stamp, closing that slot's file
 * first.
 */
#include "Runtime/Serialize/OpenFilePool.h"

#include "PlatformDependent/FileSystem/File.h"

OpenFilePool& GetOpenFilePool()
{
    static OpenFilePool pool;
    return pool;
}

void OpenFilePool::Use(File& file, const std::string& path)
{
    // The first use stamps 1, so free slots at 0 sort before used ones.
    ++m_UseCounter;
    for (Slot& slot : m_Slots)
    {
        if (slot.file == &file)
        {
            slot.lastUse = m_UseCounter;
            return;
        }
    }
    // Free slots have stamp 0 and come first; ties go to the lowest slot.
    Slot* oldest = &m_Slots[0];
    for (Slot& slot : m_Slots)
    {
        if (slot.lastUse < oldest->lastUse)
            oldest = &slot;
    }
    if (oldest->file != nullptr)
        oldest->file->Close();
    oldest->file = &file;
    oldest->lastUse = m_UseCounter;
    file.Open(path, kFileRead);
}

void OpenFilePool::Forget(File& file)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.file == &file)
        {
            file.Close();
            slot.file = nullptr;
            slot.lastUse = 0;
        }
    }
}

int OpenFilePool::GetOpenFileCount() const
{
    int count = 0;
    for (const Slot& slot : m_Slots)
    {
        // A slot's file need not be open, so holding one is not enough to count.
        if (slot.file != nullptr && slot.file->IsOpen())
            ++count;
    }
    return count;
}

bool OpenFilePool::Holds(const File& file) const
{
    for (const Slot& slot : m_Slots)
    {
        if (slot.file == &file)
            return true;
    }
    return false;
}
