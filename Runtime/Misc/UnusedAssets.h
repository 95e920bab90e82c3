#pragma once

#include "Runtime/Serialize/TransferFunctions/PointerRemapTransfer.h"

#include <set>
#include <vector>

class GameObject;
class Object;

// Walks persistent pointers from a set of roots and keeps every object it
// reaches. It is the remapping callback of each visited object's pointer
// walk and hands every id back unchanged. Fields flagged as not collected
// are not followed. The visited set lives as long as the collector, so a
// second Collect only adds what is new. Main thread only.
class DependencyCollector final : public RemapCallback
{
public:
    // loadMissing: an id whose object is not in memory is loaded from its
    // file; otherwise such ids are ignored.
    explicit DependencyCollector(bool loadMissing)
        : m_LoadMissing(loadMissing)
    {
    }

    // Adds the roots to the pending ids, then visits the pending ids in
    // ascending order until none is left; every object reached joins kept.
    void Collect(const std::vector<Object*>& roots, std::set<InstanceID>& kept);
    void AddPending(InstanceID id) { m_Pending.insert(id); }

    InstanceID Remap(InstanceID id, uint32_t metaFlags) override;

private:
    std::set<InstanceID> m_Visited;
    std::set<InstanceID> m_Pending;
    bool m_LoadMissing;
};

// Destroys every object that nothing in use reaches any more: roots are the
// objects marked to survive level loads, the game objects of the scene (not
// bound to a file) and the managers; objects that managed code still holds
// are kept with what they reach when keepScripted is set. Level loads pass
// (true, true); a script's request passes (false, true) and never reads
// files. Unreached hierarchies go whole, then terrain data, materials and
// everything else.
void GarbageCollectUnusedAssets(bool loadMissing, bool keepScripted);

// Deletes every object of ids that is in memory and not kept; one marked to
// survive level loads is reported and left alone.
void UnloadObjectsNotKept(const std::vector<InstanceID>& ids, const std::set<InstanceID>& kept);

// Deletes the game object's children's hierarchies first (in child order),
// then its components in list order, then the game object; no object is
// forgotten by its file, so each can load again. Always true.
bool DestroyGameObjectHierarchy(GameObject& gameObject);

// The hide flag that keeps an object out of level clean-up and unloading.
constexpr uint32_t kHideFlagKeptAcrossLoads = 4;
bool IsKeptAcrossLoads(const Object& object);

// A full collection of the scripting runtime's heap through the installed
// wrapper host; nothing while no scripting runtime runs.
void CollectManagedGarbage();
