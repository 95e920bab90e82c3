#pragma once

#include "Runtime/Utilities/DenseIntMap.h"
#include "Runtime/Utilities/PagedIntMap.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

using InstanceID = int32_t;

// Where a stored object lives: its file's global index and its local id.
struct FileObjectLocation
{
    int32_t fileIndex = -1;
    int32_t localID = 0;
};

// The two-way map between instance ids and (file, local id). Ids of file
// objects are 2, 4, 6 ... in order of first sight, never reused. A level load
// asks once or twice per object, so the cost of each question must not grow
// with the number of objects known, and an entry per object must not cost an
// allocation: local ids (numbered 1, 2, 3 ... by a file, but maybe far apart
// in a damaged one) go through an array per file with a hash table beside it,
// ids (handed out in runs) through pages.
class InstanceIDTable
{
public:
    InstanceIDTable() = default;
    // It keeps a pointer into itself.
    InstanceIDTable(const InstanceIDTable&) = delete;
    InstanceIDTable& operator=(const InstanceIDTable&) = delete;

    InstanceID GetOrCreateInstanceID(int32_t fileIndex, int32_t localID)
    {
        // A load asks about the same file's known objects again and again.
        if (m_LastFile != nullptr && fileIndex == m_LastFileIndex)
        {
            if (const InstanceID* id = m_LastFile->Find(localID))
                return *id;
        }
        return CreateInstanceID(fileIndex, localID);
    }
    // Re-binds id to the location, dropping whatever either was bound to.
    void SetMapping(InstanceID id, int32_t fileIndex, int32_t localID);
    // False when the id has no location.
    bool GetLocation(InstanceID id, FileObjectLocation& outLocation) const;
    void EraseMapping(InstanceID id);
    // The ids of the file's objects that are alive in memory, ascending.
    std::vector<InstanceID> CollectLoadedOfFile(int32_t fileIndex) const;
    // f(localID, id) for every id bound to the file, in no fixed order; f
    // must not change the table.
    template <class F> void ForEachOfFile(int32_t fileIndex, F&& f) const
    {
        auto file = m_IDsByFile.find(fileIndex);
        if (file != m_IDsByFile.end())
            file->second.ForEach(f);
    }
    // How many ids are bound to the file.
    size_t CountOfFile(int32_t fileIndex) const
    {
        auto file = m_IDsByFile.find(fileIndex);
        return file != m_IDsByFile.end() ? file->second.Size() : 0;
    }
    // Room for the file's objectCount objects, so a load of many objects
    // grows the file's table once.
    void Reserve(int32_t fileIndex, size_t objectCount);
    void Clear();

    size_t GetMappingCount() const { return m_Locations.Size(); }

private:
    using LocalIDToID = DenseIntMap<InstanceID>;

    // A level load asks for the same file again and again: the last file's
    // table is kept at hand (the map's nodes never move).
    LocalIDToID& IDsOfFile(int32_t fileIndex)
    {
        if (m_LastFile != nullptr && m_LastFileIndex == fileIndex)
            return *m_LastFile;
        return SwitchToFile(fileIndex);
    }
    LocalIDToID& SwitchToFile(int32_t fileIndex);
    InstanceID CreateInstanceID(int32_t fileIndex, int32_t localID);

    // Per file, so the objects of one file are found without walking others'.
    std::unordered_map<int32_t, LocalIDToID> m_IDsByFile;
    PagedIntMap<FileObjectLocation> m_Locations;
    int32_t m_LastFileIndex = 0;
    LocalIDToID* m_LastFile = nullptr;
    // The last id handed out; unsigned so the step never overflows.
    uint32_t m_Counter = 0;
};
