/*
 * Turns script requests into engine object operations and hands the results back as managed
 * objects. Look-ups by type go through a matching record, built from a System.Type, that decides
 * between comparing engine class ids and comparing Mono classes; the look-up by name fills in the
 * same record when the name is no engine component. Messaging remembers objects by instance id
 * while scripts run, because a called script can delete what a pointer refers to. Broadcasts and
 * upward messages are built on the single-object send, so its active check and its handling of
 * changing component lists apply to them too.
 */
#include "Runtime/Mono/ScriptObjectOperations.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptComponentHost.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Utilities/InlineVector.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

using namespace MonoAPI;

namespace
{
constexpr int kFixedOrUpdatePass = kDelayedCallFixedPass | kDelayedCallUpdatePass;
// Hide-flag value 4 (flags bit 0x40): kept out of saved files.
constexpr uint32_t kDontSaveHideFlag = 4;

// Delayed-call callback. The cast holds because ScriptDestroyObject schedules it only after
// testing that the object derives from Component.
void DestroyComponentLater(Object* component, void* /*userData*/)
{
    DestroyComponentChecked(*static_cast<Component*>(component));
}

// A game object being destroyed takes its components with it; its scripts'
// OnDisable runs meanwhile, and what they ask to destroy of it at once is
// left to that.
bool IsGoingWithItsGameObject(Object& object)
{
    if (auto* gameObject = ObjectCast<GameObject>(&object))
        return gameObject->IsBeingDestroyed();
    // Neither a game object nor a component, or a component without an owner, counts as not going,
    // so the caller destroys it itself.
    auto* component = ObjectCast<Component>(&object);
    GameObject* owner = component != nullptr ? component->GetGameObjectOrNull() : nullptr;
    return owner != nullptr && owner->IsBeingDestroyed();
}

// The last argument of 1 makes Mono check interfaces as well, so a component whose class
// implements the interface base also matches. A null on either side is no match.
bool IsClassOrSubclass(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, 1));
}

// The managed array of the class holding the wrappers.
MonoArray* ToManagedArray(MonoClass* elementClass, const std::vector<MonoObject*>& wrappers)
{
    MonoArray* array = NewManagedObjectArray(elementClass, wrappers.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < wrappers.size(); ++i)
        SetManagedArrayElement(array, i, wrappers[i]);
    return array;
}

// The class of a System.Type when it is a class (interfaces included);
// null otherwise.
MonoClass* ClassOfClassType(MonoObject* systemType)
{
    if (systemType == nullptr)
        return nullptr;
    // Mono gives arrays and value types type codes of their own, so a System.Type for an int or an
    // array ends here with null.
    MonoType* type = mono_reflection_type_get_type(systemType);
    if (type == nullptr || mono_type_get_type(type) != kManagedTypeClass)
        return nullptr;
    return mono_class_from_mono_type(type);
}

// How GetComponentByType and GetComponentsByType match components.
struct ComponentMatch
{
    // An engine class; kNoClassID with a script class.
    ClassID classID = kNoClassID;
    // Selects the test in Matches: null compares engine class ids, anything else compares script
    // classes.
    MonoClass* scriptClass = nullptr;
    // Stays false when the type could not be resolved. Matches does not read it, so callers that
    // go through MatchFor must test it first.
    bool valid = false;

    // Use outResult only when this returns true: the engine branch can store a null wrapper there
    // and still answer false.
    bool Matches(GameObject& gameObject, int index, MonoObject*& outResult) const
    {
        Component* component = gameObject.GetComponentAtIndex(index);
        if (component == nullptr)
            return false;
        if (scriptClass == nullptr)
        {
            if (!component->IsDerivedFromClass(classID))
                return false;
            outResult = GetOrCreateManagedWrapper(component);
            return outResult != nullptr;
        }
        // A script component answers with its existing instance instead of a newly made wrapper.
        // One whose instance is null is passed over, even if its script class would fit.
        auto* behaviour = ObjectCast<MonoBehaviour>(component);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr ||
            !IsClassOrSubclass(behaviour->GetScriptClass(), scriptClass))
            return false;
        outResult = behaviour->GetInstance();
        return true;
    }
};

// Resolves the type once, so that a walk over many components repeats no class look-up. A null
// type, a type that is no class or a missing manager leaves the match invalid.
ComponentMatch MatchFor(MonoObject* systemType)
{
    ComponentMatch match;
    MonoClass* klass = ClassOfClassType(systemType);
    const MonoManager* manager = GetMonoManager();
    if (klass == nullptr || manager == nullptr)
        return match;
    MonoClass* monoBehaviour = manager->GetCommonClasses().monoBehaviour;
    // Being in the engine assembly is not enough: a class there that derives from MonoBehaviour is
    // a script class, and the engine class id shared by script components could not tell it from
    // other scripts.
    const bool engineClass = mono_class_get_image(klass) == manager->GetAssemblyImage(0) &&
                             !(monoBehaviour != nullptr && mono_class_is_subclass_of(klass, monoBehaviour, 0));
    if (engineClass)
    {
        // The name comes without its namespace. A class of the engine assembly with no registered
        // id gives an invalid match, which finds nothing.
        match.classID = GetClassRegistry().ClassIDFromName(mono_class_get_name(klass));
        match.valid = match.classID != kNoClassID;
        return match;
    }
    match.scriptClass = klass;
    match.valid = true;
    return match;
}

} // namespace

void ScriptDestroyObject(InstanceID id, float delay)
{
    Object* object = PPtr<Object>(id).Dereference();
    if (object == nullptr)
        return;
    if (object->IsDerivedFromClass(Component::kClassID))
    {
        // The id is scheduled, not the pointer, since the component may be gone before the delay
        // ends. Without a delayed call manager the request is dropped.
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->ScheduleCall(&DestroyComponentLater, id, delay, nullptr, 0.0f, nullptr, kFixedOrUpdatePass);
        return;
    }
    DestroyObjectAfterDelay(object, delay);
}

void ScriptDestroyObjectImmediate(InstanceID id)
{
    Object* object = PPtr<Object>(id).Dereference();
    // Tested before the null check, so a request during physics callbacks is logged even when the
    // id names nothing.
    if (IsDestroyImmediateForbidden())
    {
        ErrorStringObject("Destroying object immediately is not permitted during physics trigger and contact "
                          "callbacks. You must use Destroy instead.",
                          object);
        return;
    }
    if (object == nullptr || IsGoingWithItsGameObject(*object))
        return;
    // Components take the same checked removal as the delayed path, so both apply the same rule
    // about components that others need.
    if (auto* component = ObjectCast<Component>(object))
        DestroyComponentChecked(*component);
    else
        DestroyObject(object);
}

bool IsObjectActiveForFind(Object& object)
{
    // Has to come first: a game object in an asset can have its active state set, yet it is not in
    // the scene.
    if (object.IsPersistent())
        return false;
    if (auto* gameObject = ObjectCast<GameObject>(&object))
        return gameObject->IsActive();
    auto* component = ObjectCast<Component>(&object);
    if (component == nullptr)
        return true;
    // Scriptable objects are MonoBehaviours and so pass the Component cast above. They must be
    // answered here, before the question about an active game object, which does not apply to
    // them.
    if (auto* behaviour = ObjectCast<MonoBehaviour>(&object);
        behaviour != nullptr && behaviour->GetScriptKind() == kScriptScriptableObject)
        return true;
    return component->IsActive();
}

// Collects candidates by engine class id, filters them by mode, then narrows script components by
// managed class. When nothing passes, the result is built from an empty list, which is different
// from the null for an unusable type.
MonoArray* FindObjectsOfTypeForScripting(MonoObject* systemType, FindObjectsMode mode)
{
    MonoClass* klass = GetClassFromSystemType(systemType);
    const ClassID classID = klass != nullptr ? QueryClassIDForManagedClass(klass) : kNoClassID;
    if (classID == kNoClassID)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from Object. Type is ") +
                    (klass != nullptr ? mono_class_get_name(klass) : "null") + ".");
        return nullptr;
    }
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(classID, &objects);
    std::vector<MonoObject*> wrappers;
    for (Object* object : objects)
    {
        // Flags combine as bits: 5 & 4 is 4, so that object is skipped unless the mode is
        // kFindAllObjects, while 1 & 4 is 0 and the object stays.
        if (mode != kFindAllObjects && (object->GetHideFlags() & kDontSaveHideFlag) != 0)
            continue;
        if (mode == kFindObjectsInScene && !IsObjectActiveForFind(*object))
            continue;
        // Fetched before the script class test below, which reads the class from the wrapper.
        MonoObject* wrapper = GetOrCreateManagedWrapper(object);
        if (wrapper == nullptr)
            continue;
        // Script components are told apart by their script class.
        if (object->IsDerivedFromClass(MonoBehaviour::kClassID) &&
            !IsClassOrSubclass(mono_object_get_class(wrapper), klass))
            continue;
        wrappers.push_back(wrapper);
    }
    return ToManagedArray(klass, wrappers);
}

MonoObject* GetComponentByName(GameObject& gameObject, std::string_view name)
{
    const ClassRegistry& registry = GetClassRegistry();
    const ClassID classID = registry.ClassIDFromName(name);
    if (registry.IsKnownAndDerivesFrom(classID, Component::kClassID))
        return GetOrCreateManagedWrapper(gameObject.GetComponentOfClass(classID));

    ScriptComponentHost* host = GetScriptComponentHost();
    MonoScript* script = host != nullptr ? host->FindScriptByClassName(name) : nullptr;
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    // Only scriptClass is filled in. That is enough for Matches, which then ignores classID, and
    // the valid flag is not consulted here.
    ComponentMatch match;
    match.scriptClass = script->GetClass();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoObject* result = nullptr;
        if (match.Matches(gameObject, i, result))
            return result;
    }
    return nullptr;
}

MonoObject* GetComponentByType(GameObject& gameObject, MonoObject* systemType)
{
    const ComponentMatch match = MatchFor(systemType);
    if (!match.valid)
        return nullptr;
    // An engine class needs no walk, because the game object finds the component by class id.
    if (match.scriptClass == nullptr)
        return GetOrCreateManagedWrapper(gameObject.GetComponentOfClass(match.classID));
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoObject* result = nullptr;
        if (match.Matches(gameObject, i, result))
            return result;
    }
    return nullptr;
}

MonoArray* GetComponentsByType(GameObject& gameObject, MonoObject* systemType)
{
    // Separates the two kinds of nothing: a type that is no class answers null, while a usable
    // type without matches goes on to an empty array.
    if (ClassOfClassType(systemType) == nullptr)
        return nullptr;
    const ComponentMatch match = MatchFor(systemType);
    std::vector<MonoObject*> wrappers;
    // An invalid match stops the loop before its first step, leaving the list empty.
    for (int i = 0; match.valid && i < gameObject.GetComponentCount(); ++i)
    {
        MonoObject* result = nullptr;
        if (match.Matches(gameObject, i, result))
            wrappers.push_back(result);
    }
    const MonoManager* manager = GetMonoManager();
    // The elements are typed as Component whatever was asked for, so a query for an interface gets
    // a Component array too.
    MonoClass* componentClass = manager != nullptr ? manager->GetCommonClasses().component : nullptr;
    return componentClass != nullptr ? ToManagedArray(componentClass, wrappers) : nullptr;
}

bool SendScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    bool any = false;
    // The list is read again after every call: a script may change it, or
    // destroy the game object. A script that removes a component before
    // itself moves the later ones down, so after a call the walk starts over
    // and passes the scripts it has been to already.
    const DestructionWatch watch(gameObject);
    // Ids rather than addresses, because a component created during a call could be given the
    // address of one just destroyed.
    InlineVector<InstanceID, 16> visited;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        auto* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        const InstanceID id = behaviour->GetInstanceID();
        if (std::find(visited.begin(), visited.end(), id) != visited.end())
            continue;
        // Recorded before the instance and method checks, so a restarted walk does not search the
        // same script again.
        visited.push_back(id);
        if (behaviour->GetInstance() == nullptr)
            continue;
        if (MonoMethod* method = behaviour->FindMethod(name))
        {
            behaviour->CallMethodWithArgument(method, argument);
            any = true;
            // Must be tested before the loop condition runs again, since that reads gameObject,
            // which no longer exists after its destruction.
            if (watch.IsDestroyed())
                return true;
            // The loop's increment turns this into 0. With a Transform, A and B at 0, 1 and 2, if
            // A removes itself B moves to 1; going on at 2 would miss B, while starting over
            // reaches it. A script added during a call is reached as well.
            i = -1;
        }
    }
    return any;
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    // By instance id: a called script may destroy what comes next.
    const InstanceID id = gameObject.GetInstanceID();
    bool any = SendScriptMessage(gameObject, name, argument);
    // Looked up again because the scripts just called may have destroyed the game object, leaving
    // the reference unusable.
    GameObject* self = GameObjectFromInstanceID(id);
    Transform* transform = self != nullptr ? self->GetComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return any;
    // Listed after the object's own scripts ran, so children they added are included. Children
    // that a sibling's script adds later are not.
    std::vector<InstanceID> children;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (Transform* child = transform->GetChild(i))
            children.push_back(child->GetGameObject().GetInstanceID());
    }
    for (InstanceID childID : children)
    {
        // A child destroyed meanwhile is skipped. The |= evaluates the call even when any is
        // already true, which a short-circuiting || would not.
        if (GameObject* child = GameObjectFromInstanceID(childID))
            any |= BroadcastScriptMessage(*child, name, argument);
    }
    return any;
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument)
{
    // The chain is taken first: a called script may change it.
    std::vector<InstanceID> chain{gameObject.GetInstanceID()};
    // Steps to the father before adding, as the object itself is already in the chain. For a hand
    // under an arm under a body the chain is hand, arm, body. Without a Transform it holds just
    // the object.
    for (Transform* transform = gameObject.GetComponent<Transform>(); transform != nullptr;)
    {
        transform = transform->GetFather();
        if (transform != nullptr && transform->GetGameObjectOrNull() != nullptr)
            chain.push_back(transform->GetGameObjectOrNull()->GetInstanceID());
    }
    bool any = false;
    for (InstanceID id : chain)
    {
        // A destroyed link is skipped and an inactive one answers false; in both cases the fathers
        // above it still get the message.
        if (GameObject* target = GameObjectFromInstanceID(id))
            any |= SendScriptMessage(*target, name, argument);
    }
    return any;
}
