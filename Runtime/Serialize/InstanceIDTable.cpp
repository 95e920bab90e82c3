#include "Runtime/Serialize/InstanceIDTable.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <algorithm>
#include <vector>

InstanceID InstanceIDTable::GetOrCreateInstanceID(int32_t fileIndex, int32_t localID)
{
    auto [id, inserted] = m_IDsByFile[fileIndex].TryEmplace(localID);
    if (!inserted)
        return *id;
    m_Counter += 2;
    *id = static_cast<InstanceID>(m_Counter);
    *m_Locations.TryEmplace(*id).first = FileObjectLocation{fileIndex, localID};
    return *id;
}

void InstanceIDTable::EraseMapping(InstanceID id)
{
    const FileObjectLocation* location = m_Locations.Find(id);
    if (location == nullptr)
        return;
    auto file = m_IDsByFile.find(location->fileIndex);
    if (file != m_IDsByFile.end())
        file->second.Erase(location->localID);
    m_Locations.Erase(id);
}

void InstanceIDTable::SetMapping(InstanceID id, int32_t fileIndex, int32_t localID)
{
    EraseMapping(id);
    if (const InstanceID* previous = m_IDsByFile[fileIndex].Find(localID))
        EraseMapping(*previous);
    *m_IDsByFile[fileIndex].TryEmplace(localID).first = id;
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

void InstanceIDTable::CollectLoadedOfFile(int32_t fileIndex, std::set<InstanceID>& out) const
{
    auto file = m_IDsByFile.find(fileIndex);
    if (file == m_IDsByFile.end())
        return;
    // In ascending order: the table's order is its hash's, and a level's
    // ids met in that order would each land far from the last in the set
    // and in the object map.
    std::vector<InstanceID> ids;
    ids.reserve(file->second.Size());
    file->second.ForEach([&ids](int32_t, InstanceID id) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    for (InstanceID id : ids)
    {
        if (FindObjectByInstanceID(id) != nullptr)
            out.insert(out.end(), id);
    }
}

void InstanceIDTable::Reserve(int32_t fileIndex, size_t objectCount)
{
    LocalIDToID& ids = m_IDsByFile[fileIndex];
    const size_t unseen = objectCount > ids.Size() ? objectCount - ids.Size() : 0;
    ids.Reserve(objectCount);
    m_Locations.Reserve(m_Locations.Size() + unseen);
}

void InstanceIDTable::Clear()
{
    m_IDsByFile.clear();
    m_Locations.Clear();
}
