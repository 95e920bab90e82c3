#include "Runtime/Misc/UnusedAssets.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/BehaviourReload.h"
#include "Runtime/Objects/ManagedWrapperHost.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Runtime/Utilities/LogAssert.h"

#include <utility>

namespace
{
bool IsScriptComponent(const Object& object)
{
    return GetClassRegistry().IsKnownAndDerivesFrom(object.QueryClassID(), ClassIDs::kMonoBehaviour);
}

// Every live object of a class and its subclasses; none when the class is
// not registered.
std::vector<InstanceID> ListLiveObjectsOfClass(ClassID classID)
{
    std::vector<InstanceID> ids;
    if (classID >= 0 && GetClassRegistry().GetClassInfo(classID) != nullptr)
        Object::FindAllDerivedObjects(classID, &ids);
    return ids;
}

std::vector<Object*> CollectRoots()
{
    std::vector<Object*> live;
    Object::FindAllDerivedObjectPointers(Object::kClassID, &live);
    std::vector<Object*> roots;
    for (Object* object : live)
    {
        const bool sceneGameObject = !object->IsPersistent() && ObjectCast<GameObject>(object) != nullptr;
        if (IsKeptAcrossLoads(*object) || sceneGameObject)
            roots.push_back(object);
    }
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        if (GameManager* manager = GetManager(slot))
            roots.push_back(manager);
    }
    return roots;
}

// The transform's game object when the link resolves, else null.
GameObject* GameObjectOfTransform(Transform* transform)
{
    return transform != nullptr ? transform->GetGameObjectOrNull() : nullptr;
}
} // namespace

bool IsKeptAcrossLoads(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagKeptAcrossLoads) != 0;
}

void CollectManagedGarbage()
{
    if (ManagedWrapperHost* host = GetManagedWrapperHost())
        host->CollectGarbage();
}

InstanceID DependencyCollector::Remap(InstanceID id, uint32_t metaFlags)
{
    if (id != 0 && (metaFlags & kFieldFlagNotCollected) == 0 && m_Visited.count(id) == 0)
        m_Pending.insert(id);
    return id;
}

void DependencyCollector::Collect(const std::vector<Object*>& roots, std::set<InstanceID>& kept)
{
    for (const Object* root : roots)
    {
        if (root != nullptr && root->GetInstanceID() != 0)
            m_Pending.insert(root->GetInstanceID());
    }
    while (!m_Pending.empty())
    {
        const InstanceID id = *m_Pending.begin();
        m_Pending.erase(m_Pending.begin());
        Object* object = m_LoadMissing ? LoadObjectByInstanceID(id) : FindObjectByInstanceID(id);
        if (object == nullptr || !m_Visited.insert(id).second)
            continue;
        PointerRemapTransfer transfer(kTransferNoOptions);
        transfer.SetCallback(this);
        object->RemapPointers(transfer);
        kept.insert(id);
    }
}

void UnloadObjectsNotKept(const std::vector<InstanceID>& ids, const std::set<InstanceID>& kept)
{
    for (InstanceID id : ids)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr || kept.count(id) != 0)
            continue;
        if (IsKeptAcrossLoads(*object))
        {
            ErrorString(FormatString("Unloading temp: '%s' class: %s", object->GetName().c_str(),
                                     object->GetClassName().c_str()));
            continue;
        }
        delete object;
    }
}

bool DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Children before their parent, each child's subtree before the next
    // child: a post-order walk with an explicit stack, so a deep hierarchy
    // from a file cannot exhaust the call stack, and a visited set, so a
    // cyclic one cannot loop.
    struct Frame
    {
        GameObject* gameObject;
        int nextChild;
    };
    std::vector<GameObject*> order;
    std::set<GameObject*> seen{&gameObject};
    std::vector<Frame> stack{{&gameObject, 0}};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        Transform* transform = frame.gameObject->GetComponent<Transform>();
        if (transform != nullptr && frame.nextChild < transform->GetChildrenCount())
        {
            GameObject* child = GameObjectOfTransform(transform->GetChild(frame.nextChild++));
            if (child != nullptr && seen.insert(child).second)
                stack.push_back({child, 0});
            continue;
        }
        order.push_back(frame.gameObject);
        stack.pop_back();
    }

    // Every link inside the hierarchy is cut before anything is deleted, so
    // no destructor follows one to an object that is already gone.
    for (GameObject* member : order)
    {
        if (Transform* transform = member->GetComponent<Transform>())
            transform->GetChildrenInternal().clear();
    }
    for (GameObject* member : order)
    {
        std::vector<Component*> components;
        for (int i = 0; i < member->GetComponentCount(); ++i)
        {
            if (Component* component = member->GetComponentAtIndex(i))
                components.push_back(component);
        }
        member->GetComponentContainerInternal().clear();
        for (Component* component : components)
        {
            component->SetGameObjectInternal(nullptr);
            delete component;
        }
        delete member;
    }
    return true;
}

void GarbageCollectUnusedAssets(bool loadMissing, bool keepScripted)
{
    std::set<InstanceID> kept;
    DependencyCollector collector(loadMissing);
    collector.Collect(CollectRoots(), kept);

    // Whatever managed code still holds stays, with everything it reaches:
    // the wrappers of unreached objects may be collected, and those that
    // survive bring their objects back.
    std::vector<InstanceID> weakened;
    {
        std::vector<Object*> live;
        Object::FindAllDerivedObjectPointers(Object::kClassID, &live);
        for (Object* object : live)
        {
            if (object->GetScriptHandle() == 0 || kept.count(object->GetInstanceID()) != 0 ||
                IsScriptComponent(*object))
                continue;
            object->MakeScriptObjectWeak();
            weakened.push_back(object->GetInstanceID());
        }
    }
    CollectManagedGarbage();
    for (InstanceID id : weakened)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object != nullptr && object->MakeScriptObjectStrong() && keepScripted)
            collector.AddPending(id);
    }
    collector.Collect({}, kept);

    // Script components that are not kept remember their game object's id
    // now: once hierarchies are gone a resolved link would no longer be safe
    // to follow.
    std::vector<std::pair<InstanceID, InstanceID>> looseScripts;
    for (InstanceID id : ListLiveObjectsOfClass(ClassIDs::kMonoBehaviour))
    {
        if (kept.count(id) != 0)
            continue;
        Component* script = static_cast<Component*>(FindObjectByInstanceID(id));
        looseScripts.emplace_back(id, script->GetGameObjectRef().GetInstanceID());
    }

    // Unreached hierarchies go whole, from their roots.
    for (InstanceID id : ListLiveObjectsOfClass(GameObject::kClassID))
    {
        GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id));
        if (gameObject == nullptr || kept.count(id) != 0)
            continue;
        Transform* transform = gameObject->GetComponent<Transform>();
        if (transform != nullptr && transform->GetFather() == nullptr)
            DestroyGameObjectHierarchy(*gameObject);
    }

    for (const auto& [scriptID, gameObjectID] : looseScripts)
    {
        Component* script = static_cast<Component*>(FindObjectByInstanceID(scriptID));
        if (script == nullptr || FindObjectByInstanceID(gameObjectID) != nullptr)
            continue;
        // Its link may still hold the address of the game object that went.
        script->GetGameObjectRef().Clear();
        delete script;
    }
    ReloadIncorrectlyUnloadedBehaviours();

    // Terrain data first, then materials, then everything else.
    UnloadObjectsNotKept(ListLiveObjectsOfClass(ClassIDs::kTerrainData), kept);
    UnloadObjectsNotKept(ListLiveObjectsOfClass(ClassIDs::kMaterial), kept);
    UnloadObjectsNotKept(ListLiveObjectsOfClass(Object::kClassID), kept);
    // Passes take their textures from the pool again when next drawn.
    ClearShaderPassList();
}
