/*
 * Clones objects through memory, wakes the clones, and destroys objects after a delay.
 * CloneObjectSet works in passes over one map from source id to clone id: collect what is owned,
 * copy the contents, turn the pointers, then replace the list's entries. Naming and placing follow
 * while the clones are still inactive, and ActivateAndAwakeClones comes last with the same map;
 * the script forms run this whole sequence.
 */
#include "Runtime/GameCode/CloneObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/ObjectMemoryCopy.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Objects/LoadSteps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>

void CloneObjectSet(std::vector<Object*>& objects, CloneMap& map)
{
    for (Object* source : objects)
    {
        if (source != nullptr)
            CollectOwnedObjectsForClone(*source, map);
    }

    // Pointers travel as instance ids: the copies point at the sources until
    // they are remapped below.
    std::vector<uint8_t> buffer;
    for (const auto& [sourceID, cloneID] : map)
    {
        // The source may have to be loaded, but a clone exists only in memory, so it is just
        // looked up.
        Object* source = LoadObjectByInstanceID(sourceID);
        Object* clone = FindObjectByInstanceID(cloneID);
        if (source == nullptr || clone == nullptr)
            continue;
        WriteObjectToMemory(*source, buffer, kTransferNoOptions);
        ReadObjectFromMemory(*clone, buffer, kTransferNoOptions);
    }

    for (const auto& [sourceID, cloneID] : map)
    {
        Object* clone = FindObjectByInstanceID(cloneID);
        if (clone == nullptr)
            continue;
        // This must follow the read above, which fills the clone with the source's own pointers.
        RemapObjectPointers(*clone, map);
        // Inactive until activated, without telling the components.
        if (GameObject* gameObject = ObjectCast<GameObject>(clone))
            gameObject->ClearActiveFlag();
    }

    for (Object*& object : objects)
    {
        if (object == nullptr)
            continue;
        const auto found = map.find(object->GetInstanceID());
        // A source listed twice gets the same clone in both places, and one without an entry in
        // the map becomes null. With A cloned as B, the list {A, null, A} ends as {B, null, B}.
        object = found != map.end() ? FindObjectByInstanceID(found->second) : nullptr;
    }
}

namespace
{
Object* CloneOneAndRename(Object* source, CloneMap& map)
{
    if (source == nullptr)
        return nullptr;
    std::vector<Object*> objects{source};
    CloneObjectSet(objects, map);
    Object* clone = objects.front();
    if (clone != nullptr)
        clone->SetName(clone->GetName() + "(Clone)");
    return clone;
}

Transform* FindTransformToPlace(Object& clone)
{
    GameObject* gameObject = ObjectCast<GameObject>(&clone);
    // A component is placed through its game object's transform. An object that is neither a
    // component nor a game object has none, and is left unplaced.
    if (Component* component = ToComponent(&clone))
        gameObject = component->GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

// The object is not null here: the delayed call manager runs a callback only after the call's id
// has resolved to an object.
void DestroyObjectCallback(Object* object, void* /*userData*/)
{
    // A component must not stay listed on its game object once it is gone.
    // Detaching runs its OnDisable, whose script may destroy it first.
    const DestructionWatch watch(*object);
    if (Component* component = ToComponent(object))
    {
        if (GameObject* gameObject = component->GetGameObjectOrNull())
            gameObject->DetachComponent(*component);
    }
    if (!watch.IsDestroyed())
        DestroyObject(object);
}
} // namespace

Object* CloneObject(Object* source, const Vector3f& position, const Quaternionf& rotation, CloneMap& map)
{
    Object* clone = CloneOneAndRename(source, map);
    if (clone == nullptr)
        return nullptr;
    if (Transform* transform = FindTransformToPlace(*clone))
    {
        // Set before activation, so the clone's scripts already find it in its final place when
        // they wake.
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

void ActivateAndAwakeClones(const CloneMap& map)
{
    for (const auto& [sourceID, cloneID] : map)
    {
        if (GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(cloneID)))
            gameObject->Activate(kActivateFromLoad);
    }
    // Activation may run code that destroys clones: look each one up again.
    std::vector<InstanceID> clones;
    for (const auto& [sourceID, cloneID] : map)
    {
        if (Object* clone = FindObjectByInstanceID(cloneID))
        {
            clone->SetHideFlags(0);
            clones.push_back(cloneID);
        }
    }
    RunLoadSteps(clones, kAfterLoadClone);
    for (InstanceID cloneID : clones)
    {
        // Looked up once more, because the load steps may have destroyed clones as well.
        if (Object* clone = FindObjectByInstanceID(cloneID))
            clone->SetDirty();
    }
}

namespace
{
// The clone's scripts run their Awake and OnEnable as it is activated, and
// may destroy it: then there is no clone to give.
Object* ActivateAndAwakeClonesOf(Object* clone, const CloneMap& map)
{
    if (clone == nullptr)
    {
        // A missing clone does not prove the map empty, so whatever it holds is still woken.
        ActivateAndAwakeClones(map);
        return nullptr;
    }
    const DestructionWatch watch(*clone);
    ActivateAndAwakeClones(map);
    // The watch answers without touching the clone, whose pointer may be dangling by now.
    return watch.IsDestroyed() ? nullptr : clone;
}
} // namespace

Object* CloneObjectForScript(Object* source)
{
    CloneMap map;
    Object* clone = CloneOneAndRename(source, map);
    return ActivateAndAwakeClonesOf(clone, map);
}

Object* CloneObjectAtForScript(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneMap map;
    Object* clone = CloneObject(source, position, rotation, map);
    return ActivateAndAwakeClonesOf(clone, map);
}

void DestroyObjectAfterDelay(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        ErrorString("Cannot destroy an object after a delay: no delayed call manager is loaded.");
        return;
    }
    // The call holds the id, not the pointer, so the object may go away before the call is due.
    // Null is queued as id 0, which the manager drops at its due time without running the
    // callback. Both pass flags are set, so whichever pass comes first once the delay is over does
    // the work, and the repeat rate of 0 makes it happen once.
    manager->ScheduleCall(&DestroyObjectCallback, object != nullptr ? object->GetInstanceID() : 0, delay, nullptr, 0.0f,
                          nullptr, kDelayedCallFixedPass | kDelayedCallUpdatePass);
}

Component* ToComponent(Object* object)
{
    return ObjectCast<Component>(object);
}

GameObject* GameObjectFromInstanceID(InstanceID id)
{
    // Id 0 stands for no object, so the loader is not asked for it.
    return id != 0 ? ObjectCast<GameObject>(LoadObjectByInstanceID(id)) : nullptr;
}
