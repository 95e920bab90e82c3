/*
 * Walks an object's pointers through a RemapCallback, either to collect what it owns or to
 * redirect them to copies. To clone, fill the map with CollectOwnedObjectsForClone first, then
 * call RemapObjectPointers on each copy once it holds its source's state.
 */
#include "Runtime/GameCode/RemapPointers.h"

#include "Runtime/Objects/BaseObject.h"

InstanceID OwnedObjectCollector::Remap(InstanceID id, uint32_t metaFlags)
{
    if ((metaFlags & kFieldFlagOwnedReference) == 0 || id == 0)
        return id;
    // Loading comes before the insert, so an id that yields no object never enters the set.
    Object* object = LoadObjectByInstanceID(id);
    if (object == nullptr)
        return id;
    if (m_Collected->insert(id).second)
        m_Pending.push_back(object);
    return id;
}

void OwnedObjectCollector::VisitPending()
{
    while (!m_Pending.empty())
    {
        // Popped before the visit, because RemapPointers calls back into Remap, which may push
        // onto m_Pending.
        Object* object = m_Pending.back();
        m_Pending.pop_back();
        PointerRemapTransfer transfer(kTransferNoOptions);
        transfer.SetCallback(this);
        object->RemapPointers(transfer);
    }
}

InstanceID CloneRemapper::Remap(InstanceID id, uint32_t metaFlags)
{
    if ((metaFlags & kFieldFlagKeepReferenceOnClone) != 0)
        return id;
    // With a map of 10 to 25, a pointer to 10 becomes 25; a pointer to 12 stays 12, or becomes 0
    // if its field clears without a clone.
    const auto found = m_Map->find(id);
    if (found != m_Map->end())
        return found->second;
    if ((metaFlags & kFieldFlagClearWithoutClone) != 0)
        return 0;
    return id;
}

void CollectOwnedObjects(Object& object, std::set<InstanceID>& collected)
{
    OwnedObjectCollector collector(collected);
    collector.Remap(object.GetInstanceID(), kFieldFlagOwnedReference);
    collector.VisitPending();
}

void CollectOwnedObjectsForClone(Object& object, CloneMap& map)
{
    std::set<InstanceID> collected;
    CollectOwnedObjects(object, collected);
    for (const InstanceID sourceID : collected)
    {
        // A source the caller has already mapped keeps its given copy.
        if (map.count(sourceID) != 0)
            continue;
        Object* source = LoadObjectByInstanceID(sourceID);
        if (source == nullptr)
            continue;
        Object* copy = CreateObjectOfClass(source->QueryClassID());
        if (copy != nullptr)
            map[sourceID] = copy->GetInstanceID();
    }
}

void RemapObjectPointers(Object& object, const CloneMap& map)
{
    CloneRemapper remapper(map);
    PointerRemapTransfer transfer(kTransferNoOptions);
    transfer.SetCallback(&remapper);
    object.RemapPointers(transfer);
}
