#pragma once

#include "Runtime/GameCode/RemapPointers.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

class Component;
class GameObject;
class Object;

// Deep copies of engine objects with everything they own: a game object's
// components and, through its transform's children, the hierarchy below it;
// a component's game object and that game object's hierarchy. Each source is
// written to memory and read back into a fresh object of its class, then
// the copies' pointers are turned from the sources to their copies. Clones
// are run-time objects and stay inactive, without their after-load call,
// until ActivateAndAwakeClones. Main thread only.

// Clones every non-null object of the list (objects owned by several are
// cloned once) and replaces it in place by its clone. Pairs already in map
// are reused rather than cloned again. No activation, naming or placement.
void CloneObjectSet(std::vector<Object*>& objects, CloneMap& map);

// Clones one object, appends "(Clone)" to its name and places its transform
// at the world position and rotation; no activation. Null for null.
Object* CloneObject(Object* source, const Vector3f& position, const Quaternionf& rotation, CloneMap& map);

// Activates every cloned game object, then (in ascending source id) gives
// every clone still alive its after-load call as a clone: no clone runs its
// after-load work before all of them are active.
void ActivateAndAwakeClones(const CloneMap& map);

// The script forms: clone, name, activate and awake. The first keeps the
// source's local placement (now relative to the world). Null when the
// clone's own scripts destroyed it while it woke.
Object* CloneObjectForScript(Object* source);
Object* CloneObjectAtForScript(Object* source, const Vector3f& position, const Quaternionf& rotation);

// Destroys the object at the first fixed or update pass at least delay
// seconds later on the game clock. A component is taken off its game object
// first. Without a delayed-call manager the request is refused with an
// error.
void DestroyObjectAfterDelay(Object* object, float delay);

// The object as a component, or null.
Component* ToComponent(Object* object);
// The game object the id resolves to, or null (also for 0).
GameObject* GameObjectFromInstanceID(InstanceID id);
