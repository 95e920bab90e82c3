#pragma once

#include "Runtime/Objects/PersistentObjectSource.h"

#include <string_view>

class GameObject;
class Object;
struct MonoArray;
struct MonoObject;

// What scripts ask of engine objects where the answer depends on script
// classes: destroying now or later, finding every object of a managed type,
// finding components by name or managed type, and sending a named message to
// the scripts of a game object, its children or its parents. The bindings
// resolve wrappers first and turn results into wrappers. Failures are logged
// and answer null or false; only the called script methods may raise (they
// are logged too). Main thread only.

// Which objects FindObjectsOfTypeForScripting answers.
enum FindObjectsMode : int
{
    // Assets too, but nothing marked to stay out of saved files.
    kFindObjectsIncludingAssets = 0,
    // What is active in the scene, nothing marked to stay out of saved files.
    kFindObjectsInScene = 1,
    kFindAllObjects = 2,
};

// Nothing unless the id names a live or loadable object. A component is
// removed by a delayed call at the first fixed or update pass at least delay
// seconds later (also for a delay of 0), refused and logged when others need
// it; any other object goes to DestroyObjectAfterDelay.
void ScriptDestroyObject(InstanceID id, float delay);
// At once, unless physics callbacks are running (logged, nothing destroyed).
void ScriptDestroyObjectImmediate(InstanceID id);

// A managed array of the type's class holding the wrappers of every object
// of its engine class that the mode admits; script types admit only
// components whose script class is the type or derives from it. Null (and
// logged) for a type that is no engine object class.
MonoArray* FindObjectsOfTypeForScripting(MonoObject* systemType, FindObjectsMode mode);
// False for assets; a game object's own state; true for other objects that
// are no components and for scriptable objects; else whether the
// component's game object is active.
bool IsObjectActiveForFind(Object& object);

// The first component of the engine class of that name (never a script,
// even when there is none), else the instance of the first script component
// whose class is the named script's class or derives from it; null if none.
MonoObject* GetComponentByName(GameObject& gameObject, std::string_view name);
// An engine class of the engine assembly by its name; any other class (script
// classes, interfaces, classes of other assemblies) against each script
// component's class. Null for a null type or one that is no class.
MonoObject* GetComponentByType(GameObject& gameObject, MonoObject* systemType);
// The same test over all components, in component order, as a managed
// Component array.
MonoArray* GetComponentsByType(GameObject& gameObject, MonoObject* systemType);

// Calls the method of that name, with the argument when it takes one, on
// every script component of an active game object, in component order;
// true when any had it. An inactive game object gets nothing.
bool SendScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument);
// The same, then on every child in child order, recursively (children of
// an inactive game object are still visited).
bool BroadcastScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument);
// The same, then on each father up to the root.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument);
