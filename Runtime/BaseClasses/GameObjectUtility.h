#pragma once

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageData.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class Component;
class GameObject;
class MessageIdentifier;
class MonoScript;
class Object;
struct MonoClass;

// Adding components with the classes they need, removing them only when
// nothing depends on them, the built-in primitives and whole-scene queries.
// Main thread only.

// What a script asset holds, as a script component needs it.
enum ScriptKind : int
{
    kScriptNotCompiled = -1,
    kScriptBehaviour = 0,
    kScriptScriptableObject = 1,
    // Derives from neither base, or an editor script that is not a
    // scriptable object.
    kScriptInvalid = 2,
    kScriptEditor = 3,
    kScriptClassNameMismatch = 4,
};

struct ScriptDescription
{
    int kind = kScriptNotCompiled; // ScriptKind, or another value for scripts that are not behaviours
    bool isEditorScript = false;
    MonoClass* managedClass = nullptr; // null when the script did not compile
    std::string name;
};

// Content built by an engine from this version on may not attach abstract
// script classes; older content keeps working (packed version number).
constexpr int32_t kAbstractScriptRefusalVersion = 0x02008000;

// What adding, finding and removing script components asks of the scripting
// host. The scripting host installs it when it starts; without it no script
// component can be added and no component counts as a script of any class.
class ScriptComponentHost
{
public:
    virtual ~ScriptComponentHost() = default;

    virtual ScriptDescription DescribeScript(const MonoScript& script) = 0;
    // True while the game's scripts have compile errors.
    virtual bool HasCompileErrors() = 0;
    // The packed engine version that built the content.
    virtual int32_t GetContentVersion() = 0;

    virtual bool IsAbstractClass(MonoClass* managedClass) = 0;
    // True when managedClass is base or derives from it, interfaces included.
    virtual bool IsClassOrSubclassOf(MonoClass* managedClass, MonoClass* base) = 0;
    virtual std::string GetClassNamespace(MonoClass* managedClass) = 0;
    virtual std::string GetClassName(MonoClass* managedClass) = 0;
    // The classes a script class declares it requires, in declaration order,
    // null entries left out; empty when it declares none.
    virtual std::vector<MonoClass*> GetRequiredComponents(MonoClass* scriptClass) = 0;
    // The managed counterpart of an engine class, null when none.
    virtual MonoClass* GetClassForClassID(ClassID classID) = 0;
    virtual MonoScript* FindScriptByClass(MonoClass* managedClass) = 0;
    // Exact, case-sensitive class name.
    virtual MonoScript* FindScriptByClassName(std::string_view className) = 0;

    // Script components (their class derives from MonoBehaviour).
    virtual MonoScript* GetScript(Component& scriptComponent) = 0;
    // The class of its managed instance; null when it has none.
    virtual MonoClass* GetInstanceClass(Component& scriptComponent) = 0;
    virtual void SetScript(Component& scriptComponent, MonoScript* script) = 0;
    // Runs "Awake" once, when it is due.
    virtual void CallAwake(Component& scriptComponent) = 0;
};

// Null until the scripting host starts (and again after it shuts down).
ScriptComponentHost* GetScriptComponentHost();
void SetScriptComponentHost(ScriptComponentHost* host);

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

// Active game objects with this tag, in activation order. Tag 0 finds none.
GameObject* FindGameObjectWithTag(uint32_t tag);
// Empties `out`, then fills it.
void FindGameObjectsWithTag(uint32_t tag, std::vector<GameObject*>& out);
// Sends to every active game object; game objects destroyed by an earlier
// receiver are skipped.
void SendMessageToAllGameObjects(const MessageIdentifier& message, MessageData data = MessageData());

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

// The built-in primitive objects.
enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveTypeCount = 5,
};

struct PrimitiveDescription
{
    const char* name;
    const char* componentNames[3];
    const char* meshName; // a built-in mesh
};

constexpr const char* kPrimitiveMaterialName = "Default-Diffuse.mat";

// Null outside 0 to 4.
const PrimitiveDescription* GetPrimitiveDescription(int primitive);

// Hands the built-in mesh and material to a new primitive's mesh filter and
// renderer; installed by the mesh and renderer code. Without it primitives
// get their components but no mesh or material.
class PrimitiveResourceBinder
{
public:
    virtual ~PrimitiveResourceBinder() = default;
    virtual void SetSharedMesh(Component& meshFilter, std::string_view builtinMeshName) = 0;
    virtual void SetMaterial(Component& renderer, int index, std::string_view builtinMaterialName) = 0;
};

PrimitiveResourceBinder* GetPrimitiveResourceBinder();
void SetPrimitiveResourceBinder(PrimitiveResourceBinder* binder);

// A new active game object for the primitive, null for any other number.
GameObject* CreatePrimitive(int primitive);
