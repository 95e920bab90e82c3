#include "Runtime/Serialize/InstanceIDTable.h"

#include "Runtime/BaseClasses/BaseObject.h"

InstanceIDTable::InstanceIDTable()
    : m_NodePool(kNodeSize, 256, "mempoolalloc")
    , m_IDs(std::less<FileObjectLocation>(), LocationToID::allocator_type(m_NodePool))
    , m_Locations(std::less<InstanceID>(), IDToLocation::allocator_type(m_NodePool))
{
}

InstanceID InstanceIDTable::GetOrCreateInstanceID(int32_t fileIndex, int32_t localID)
{
    const FileObjectLocation location{fileIndex, localID};
    auto it = m_IDs.find(location);
    if (it != m_IDs.end())
        return it->second;
    m_Counter += 2;
    const InstanceID id = static_cast<InstanceID>(m_Counter);
    m_IDs.emplace(location, id);
    m_Locations.emplace(id, location);
    return id;
}

void InstanceIDTable::EraseMapping(InstanceID id)
{
    auto it = m_Locations.find(id);
    if (it == m_Locations.end())
        return;
    m_IDs.erase(it->second);
    m_Locations.erase(it);
}

void InstanceIDTable::SetMapping(InstanceID id, int32_t fileIndex, int32_t localID)
{
    EraseMapping(id);
    const FileObjectLocation location{fileIndex, localID};
    auto previous = m_IDs.find(location);
    if (previous != m_IDs.end())
        EraseMapping(previous->second);
    m_IDs.emplace(location, id);
    m_Locations.emplace(id, location);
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
    for (auto it = m_IDs.lower_bound(FileObjectLocation{fileIndex, INT32_MIN});
         it != m_IDs.end() && it->first.fileIndex == fileIndex; ++it)
    {
        if (FindObjectByInstanceID(it->second) != nullptr)
            out.insert(it->second);
    }
}

void InstanceIDTable::Clear()
{
    m_IDs.clear();
    m_Locations.clear();
}
