#pragma once

#include "Runtime/Objects/ClassRegistry.h"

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
// the game object lacks. Returns the new component, owned by the game
// object; on refusal returns null, creates no component of classID and, when
// `error` is given, puts the reason there. Requirements added before a
// refusal stay; a requirement that cannot be added is logged and the
// requested component is added anyway.
Component* AddComponent(GameObject& gameObject, ClassID classID, MonoScript* script = nullptr,
                        std::string* error = nullptr);
// By engine class name (with or without the "KorvaEngine." prefix) or by
// script class name.
Component* AddComponentByName(GameObject& gameObject, std::string_view className, std::string* error = nullptr);
// A new active game object with the named components in order; each refusal
// is logged. Never fails.
GameObject& CreateGameObjectWithComponents(std::string_view name,
                                           std::initializer_list<std::string_view> componentNames);

// Detaches the component from its game object when no other component there
// depends on it (the caller destroys it then). On refusal returns false with
// the reason in `error` and changes nothing; on success `error` is emptied.
// A component without a game object is left alone and gives true.
bool DetachComponentChecked(Component& component, std::string& error);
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
