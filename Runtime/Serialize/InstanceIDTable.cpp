#include "Runtime/Serialize/InstanceIDTable.h"

#include "Runtime/BaseClasses/BaseObject.h"

InstanceID InstanceIDTable::GetOrCreateInstanceID(int32_t fileIndex, int32_t localID)
{
    LocalIDToID& ids = m_IDsByFile[fileIndex];
    auto [it, inserted] = ids.try_emplace(localID, 0);
    if (!inserted)
        return it->second;
    m_Counter += 2;
    it->second = static_cast<InstanceID>(m_Counter);
    m_Locations.emplace(it->second, FileObjectLocation{fileIndex, localID});
    return it->second;
}

void InstanceIDTable::EraseMapping(InstanceID id)
{
    auto it = m_Locations.find(id);
    if (it == m_Locations.end())
        return;
    auto file = m_IDsByFile.find(it->second.fileIndex);
    if (file != m_IDsByFile.end())
        file->second.erase(it->second.localID);
    m_Locations.erase(it);
}

void InstanceIDTable::SetMapping(InstanceID id, int32_t fileIndex, int32_t localID)
{
    EraseMapping(id);
    LocalIDToID& ids = m_IDsByFile[fileIndex];
    auto previous = ids.find(localID);
    if (previous != ids.end())
        EraseMapping(previous->second);
    ids[localID] = id;
    m_Locations[id] = FileObjectLocation{fileIndex, localID};
}

bool InstanceIDTable::GetLocation(InstanceID id, FileObjectLocation& outLocation) const
{
    auto it = m_Locations.find(id);
    if (it == m_Locations.end())
        return false;
    outLocation = it->second;
    return true;
}

void InstanceIDTable::CollectLoadedOfFile(int32_t fileIndex, std::set<InstanceID>& out) const
{
    auto file = m_IDsByFile.find(fileIndex);
    if (file == m_IDsByFile.end())
        return;
    for (const auto& [localID, id] : file->second)
    {
        if (FindObjectByInstanceID(id) != nullptr)
            out.insert(id);
    }
}

void InstanceIDTable::Reserve(int32_t fileIndex, size_t objectCount)
{
    LocalIDToID& ids = m_IDsByFile[fileIndex];
    const size_t unseen = objectCount > ids.size() ? objectCount - ids.size() : 0;
    ids.reserve(objectCount);
    m_Locations.reserve(m_Locations.size() + unseen);
}

void InstanceIDTable::Clear()
{
    m_IDsByFile.clear();
    m_Locations.clear();
}
