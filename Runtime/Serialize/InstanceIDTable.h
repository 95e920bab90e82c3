#pragma once

#include "Runtime/Utilities/IntHashMap.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>

using InstanceID = int32_t;

// Where a stored object lives: its file's global index and its local id.
struct FileObjectLocation
{
    int32_t fileIndex = -1;
    int32_t localID = 0;
};

// The two-way map between instance ids and (file, local id). Ids of file
// objects are 2, 4, 6 ... in order of first sight, never reused. Both ways
// are flat hash tables: a level load asks once or twice per object, so the
// cost of each question must not grow with the number of objects known, and
// an entry per object must not cost an allocation.
class InstanceIDTable
{
public:
    InstanceID GetOrCreateInstanceID(int32_t fileIndex, int32_t localID);
    // Re-binds id to the location, dropping whatever either was bound to.
    void SetMapping(InstanceID id, int32_t fileIndex, int32_t localID);
    // False when the id has no location.
    bool GetLocation(InstanceID id, FileObjectLocation& outLocation) const;
    void EraseMapping(InstanceID id);
    // Inserts the ids of the file's objects that are alive in memory.
    void CollectLoadedOfFile(int32_t fileIndex, std::set<InstanceID>& out) const;
    // Room for the file's objectCount objects, so a load of many objects
    // grows each table once.
    void Reserve(int32_t fileIndex, size_t objectCount);
    void Clear();

    size_t GetMappingCount() const { return m_Locations.Size(); }

private:
    using LocalIDToID = IntHashMap<InstanceID>;

    // Per file, so the objects of one file are found without walking others'.
    std::unordered_map<int32_t, LocalIDToID> m_IDsByFile;
    IntHashMap<FileObjectLocation> m_Locations;
    // The last id handed out; unsigned so the step never overflows.
    uint32_t m_Counter = 0;
};
