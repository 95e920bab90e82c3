#pragma once

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Utilities/Result.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class Component;
class GameObject;
class MonoScript;
class Object;
struct MonoClass;

// Adding components with the classes they need, removing them only when
// nothing depends on them, and finding components by class or script. Main
// thread only.

// Adds a component of classID (a script component when classID is
// MonoBehaviour, with `script`), first adding every class it requires that
// the game object lacks. Gives the new component, owned by the game object,
// or the reason it was refused; a refusal creates no component of classID.
// Null (a success) when a script run on the way (Awake, OnEnable,
// OnValidate) destroyed the new component or the game object.
// Requirements added before a refusal stay; a requirement that cannot be
// added is logged and the requested component is added anyway.
Result<Component*> AddComponent(GameObject& gameObject, ClassID classID, MonoScript* script = nullptr);
// By engine class name (with or without the "KorvaEngine." prefix) or by
// script class name.
Result<Component*> AddComponentByName(GameObject& gameObject, std::string_view className);
// A new active game object with the named components in order; each refusal
// is logged. Never fails.
GameObject& CreateGameObjectWithComponents(std::string_view name,
                                           std::initializer_list<std::string_view> componentNames);

// Detaches the component from its game object when no other component there
// depends on it (the caller destroys it then); a refusal gives the reason and
// changes nothing. A component without a game object is left alone and
// counts as detached.
Result<> DetachComponentChecked(Component& component);
// Detaches and destroys the component unless others depend on it; a refusal
// is logged. True when it was destroyed.
bool DestroyComponentChecked(Component& component);

// The object itself when its class derives from classID, else, for a game
// object, its first component that does; null otherwise.
Object* GetObjectOrComponentOfClass(Object* object, ClassID classID);
// For MonoBehaviour, the first script component whose managed instance is of
// the script's class or derives from it; for any other class the first
// component of that class.
Component* GetComponentOfClassOrScript(GameObject& gameObject, ClassID classID, MonoScript* script);
// The component's managed class (its script's class for a script component)
// is managedClass or derives from it.
bool IsScriptOfClass(Component& component, MonoClass* managedClass);
// The script's name followed by " (Script)" for a script component, else the
// class name.
std::string GetComponentDisplayName(Component& component);
// The object when its class derives from MonoBehaviour, else null.
Component* ToMonoBehaviour(Object* object);
// Defaults, after-load work and the changed mark of a freshly made object.
void InitializeNewObject(Object& object);
