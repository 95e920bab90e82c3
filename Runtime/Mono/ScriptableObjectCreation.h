#pragma once

#include <string_view>

class MonoBehaviour;
struct MonoObject;
struct MonoString;

// Scriptable objects made on behalf of scripts: a script component with no
// game object whose instance is of a class derived from ScriptableObject.
// A new one runs "OnEnable" and then "Awake" at once. Each refusal is logged
// as an error naming the class and leaves nothing made. Main thread only.

// For the script asset whose class has that exact name; null when there is
// none, when its class does not derive from ScriptableObject, or when it
// did not compile.
MonoBehaviour* CreateScriptableObjectByName(std::string_view className);
// The same, answering the new object's script instance.
MonoObject* CreateScriptableObjectInstance(MonoString* className);
// The constructor of ScriptableObject: a managed object that a script
// constructs itself becomes the instance of a new script component. Nothing
// for an object that already stands for an engine object (a second
// construction of the same object) and for classes without a script asset
// (logged).
void CreateScriptableObjectFromManaged(MonoObject* object);
