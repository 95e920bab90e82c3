#pragma once

#include "Runtime/Serialize/TransferFunctions/PointerRemapTransfer.h"

#include <map>
#include <set>
#include <vector>

class Object;

// From a source object's instance id to its copy's.
using CloneMap = std::map<InstanceID, InstanceID>;

// Follows the pointers marked as owned (a game object's components, a
// component's game object, a transform's children) and collects every
// object they reach; never changes a pointer. Objects not in memory are
// loaded. Each object is visited once: the set is the visited mark, so
// ownership cycles end.
class OwnedObjectCollector final : public RemapCallback
{
public:
    explicit OwnedObjectCollector(std::set<InstanceID>& collected)
        : m_Collected(&collected)
    {
    }

    InstanceID Remap(InstanceID id, uint32_t metaFlags) override;
    // Visits what was collected but not visited yet, and what that reaches.
    void VisitPending();

private:
    std::set<InstanceID>* m_Collected;
    // Work list rather than recursion: a deep hierarchy from a file must not
    // exhaust the stack.
    std::vector<Object*> m_Pending;
};

// Points copies at each other instead of at their sources: a pointer to a
// copied object answers its copy; a field marked to keep its reference stays
// as it is; a field marked to clear without a copy (a root's father) becomes
// null; anything else keeps pointing outside the copied set.
class CloneRemapper final : public RemapCallback
{
public:
    explicit CloneRemapper(const CloneMap& map)
        : m_Map(&map)
    {
    }

    InstanceID Remap(InstanceID id, uint32_t metaFlags) override;

private:
    const CloneMap* m_Map;
};

// Adds the object and everything it owns, directly or through owned objects,
// to collected.
void CollectOwnedObjects(Object& object, std::set<InstanceID>& collected);
// Collects what the object owns and gives every collected object that is not
// yet a key of map a new empty object of its class, with a run-time id.
void CollectOwnedObjectsForClone(Object& object, CloneMap& map);
// Rewrites the object's own persistent pointers through map.
void RemapObjectPointers(Object& object, const CloneMap& map);
