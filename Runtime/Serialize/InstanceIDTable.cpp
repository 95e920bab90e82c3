/*
 * Hands out instance ids and keeps both directions in step: a per-file table from local id to
 * instance id, and one map from instance id back to its location. Creating, re-binding and erasing
 * each touch both sides, so a lookup from either end agrees. The table of the last file used is
 * remembered to spare a hash lookup.
 */
#include "Runtime/Serialize/InstanceIDTable.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Utilities/VectorUtility.h"

#include <vector>

InstanceIDTable::LocalIDToID& InstanceIDTable::SwitchToFile(int32_t fileIndex)
{
    m_LastFile = &m_IDsByFile[fileIndex];
    m_LastFileIndex = fileIndex;
    return *m_LastFile;
}

InstanceID InstanceIDTable::CreateInstanceID(int32_t fileIndex, int32_t localID)
{
    auto [id, inserted] = IDsOfFile(fileIndex).TryEmplace(localID);
    if (!inserted)
        return *id;
    m_Counter += 2;
    *id = static_cast<InstanceID>(m_Counter);
    *m_Locations.TryEmplace(*id).first = FileObjectLocation{fileIndex, localID};
    return *id;
}

void InstanceIDTable::EraseMapping(InstanceID id)
{
    FileObjectLocation location;
    if (!m_Locations.Take(id, location))
        return;
    IDsOfFile(location.fileIndex).Erase(location.localID);
}

void InstanceIDTable::SetMapping(InstanceID id, int32_t fileIndex, int32_t localID)
{
    // Both old bindings go first. Binding id 4, now at (0, 3), to (0, 7) held by id 2 frees local
    // id 3 and leaves id 2 without a location.
    EraseMapping(id);
    if (const InstanceID* previous = IDsOfFile(fileIndex).Find(localID))
        EraseMapping(*previous);
    *IDsOfFile(fileIndex).TryEmplace(localID).first = id;
    *m_Locations.TryEmplace(id).first = FileObjectLocation{fileIndex, localID};
}

bool InstanceIDTable::GetLocation(InstanceID id, FileObjectLocation& outLocation) const
{
    const FileObjectLocation* location = m_Locations.Find(id);
    if (location == nullptr)
        return false;
    outLocation = *location;
    return true;
}

std::vector<InstanceID> InstanceIDTable::CollectLoadedOfFile(int32_t fileIndex) const
{
    std::vector<InstanceID> ids;
    ForEachOfFile(fileIndex,
                  [&ids](int32_t, InstanceID id)
                  {
                      if (FindObjectByInstanceID(id) != nullptr)
                          ids.push_back(id);
                  });
    SortIntegers(ids);
    return ids;
}

void InstanceIDTable::Reserve(int32_t fileIndex, size_t objectCount)
{
    IDsOfFile(fileIndex).Reserve(objectCount);
}

void InstanceIDTable::Clear()
{
    // The remembered table is a node of this map, so its pointer must go too. m_Counter is kept,
    // so numbering continues from the last id.
    m_IDsByFile.clear();
    m_LastFile = nullptr;
    m_Locations.Clear();
}
