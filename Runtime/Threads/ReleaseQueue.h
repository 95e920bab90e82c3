#pragma once

#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <vector>

// Records whose release another thread asks for (the finalisers of managed
// wrappers run on the runtime's finaliser thread) but only the main thread
// may perform. Queue from any thread; Process on the main thread, where an
// empty queue costs one atomic load.
template <class Record> class ReleaseQueue
{
public:
    // Null records are ignored.
    void Queue(Record* record)
    {
        if (record == nullptr)
            return;
        Mutex::AutoLock lock(m_Lock);
        m_Records.push_back(record);
        m_HasRecords.store(true, std::memory_order_release);
    }

    // Calls release on every record queued so far, in queue order, outside
    // the lock (a release may queue again).
    template <class Release> void Process(Release release)
    {
        if (!m_HasRecords.load(std::memory_order_acquire))
            return;
        std::vector<Record*> records;
        {
            Mutex::AutoLock lock(m_Lock);
            records.swap(m_Records);
            m_HasRecords.store(false, std::memory_order_release);
        }
        for (Record* record : records)
            release(record);
    }

private:
    Mutex m_Lock;
    std::vector<Record*> m_Records;
    std::atomic<bool> m_HasRecords{false};
};
