#pragma once

#include "Runtime/Objects/ClassRegistry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Component;
class MonoScript;
struct MonoClass;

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
// host. The engine's wiring installs the runtime's; without it no script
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
