/*
 * Adds components to game objects, removes them and looks them up, for built-in classes and script
 * components alike. An addition is checked, given the components it requires through recursive
 * calls, then created, attached and initialised; additions in progress sit on one shared stack so
 * that the recursion ends. Removal first looks for components that depend on the one leaving.
 * Questions about managed classes go to the script component host, which may be absent. Script
 * code can run inside these calls, so objects are watched for destruction across them.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentHost.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr std::string_view kEngineNamespace = "KorvaEngine";
constexpr std::string_view kEngineNamePrefix = "KorvaEngine.";

// The components being added further up the stack. Requirements may form a
// cycle (two scripts that require each other); a requirement that is already
// on its way is left to the call that started it.
struct PendingAddition
{
    ClassID classID;
    const MonoScript* script;
};
// Used as a stack that only PendingAdditionScope changes. With scripts A and B that require each
// other, adding A pushes A, then B; B's need for A is found here and skipped, so B is attached
// first and A after it.
std::vector<PendingAddition> s_PendingAdditions;

bool IsPending(ClassID classID, const MonoScript* script)
{
    // Script components share one class id, so only the script tells them apart; for built-in
    // requirements it is null.
    return std::any_of(s_PendingAdditions.begin(), s_PendingAdditions.end(),
                       [&](const PendingAddition& pending)
                       { return pending.classID == classID && pending.script == script; });
}

// Ties an entry to one AddComponent call, whatever path that call returns by. Nested calls end
// first, so the last entry is the scope's own when it is popped; a copied scope would pop a second
// one.
class PendingAdditionScope
{
public:
    PendingAdditionScope(ClassID classID, const MonoScript* script) { s_PendingAdditions.push_back({classID, script}); }
    ~PendingAdditionScope() { s_PendingAdditions.pop_back(); }
    PendingAdditionScope(const PendingAdditionScope&) = delete;
    PendingAdditionScope& operator=(const PendingAdditionScope&) = delete;
};

bool IsScriptComponentClass(ClassID classID)
{
    return GetClassRegistry().IsKnownAndDerivesFrom(classID, ClassIDs::kMonoBehaviour);
}

Result<Component*> Refuse(std::string reason)
{
    return Result<Component*>::Failure(std::move(reason));
}

// Adds a component that another one needs; its refusal is reported here
// because nobody else sees it. False when a script run on the way destroyed
// the game object.
bool AddRequiredComponent(GameObject& gameObject, ClassID classID, MonoScript* script)
{
    if (IsPending(classID, script))
        return true;
    const DestructionWatch watch(gameObject);
    const Result<Component*> added = AddComponent(gameObject, classID, script);
    // Asked before the error is read, because the error is logged against the game object. A
    // refused requirement does not stop the addition that needs it: the caller gets true and goes
    // on.
    if (watch.IsDestroyed())
        return false;
    if (!added)
        ErrorStringObject(added.Error(), &gameObject);
    return true;
}

// The reason a script cannot be attached; empty when it can.
std::string CheckScriptCanBeAttached(ScriptComponentHost* host, MonoScript* script)
{
    // AddComponent uses the host and the script without a null check of its own once this function
    // gives an empty reason.
    if (script == nullptr || host == nullptr)
        return "Can't add script behaviour because the script couldn't be found.";

    const ScriptDescription description = host->DescribeScript(*script);
    const char* name = description.name.c_str();
    if (description.kind == kScriptClassNameMismatch)
    {
        if (host->HasCompileErrors())
            return FormatString(
                "Can't add script behaviour %s. You need to fix all compile errors in all scripts first!", name);
        return FormatString("Can't add script behaviour %s. The scripts file name does not match the name of the "
                            "class defined in the script!",
                            name);
    }
    // The first case that fits picks the message: an editor script that is also not compiled is
    // told about its folder, not to wait.
    if (description.kind != kScriptBehaviour)
    {
        if (description.isEditorScript)
            return FormatString("Can't add script behaviour %s because it is an editor script. To attach a script it "
                                "needs to be outside the 'Editor' folder.",
                                name);
        if (description.kind == kScriptNotCompiled)
            return FormatString("Script %s has not finished compilation yet. Please wait until compilation of the "
                                "script has finished and try again.",
                                name);
        return FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }
    // A script can be described as a behaviour and still have no class. Past this test the class
    // is not null, as the abstract check and AddScriptRequirements take it.
    if (description.managedClass == nullptr)
    {
        if (host->HasCompileErrors())
            return FormatString("Can't add script behaviour '%s'. All scripts need to successfully compile first!",
                                name);
        return FormatString("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name);
    }
    if (host->IsAbstractClass(description.managedClass) && host->GetContentVersion() >= kAbstractScriptRefusalVersion)
        return FormatString("Can't add script behaviour '%s'. The script class can't be abstract!", name);
    return std::string();
}

bool IsSatisfiedBySomeComponent(GameObject& gameObject, MonoClass* managedClass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && IsScriptOfClass(*component, managedClass))
            return true;
    }
    return false;
}

// Adds what the script class declares it requires, in declaration order.
// False when a script run on the way destroyed the game object.
bool AddScriptRequirements(ScriptComponentHost& host, GameObject& gameObject, MonoClass* scriptClass)
{
    const ClassRegistry& registry = GetClassRegistry();
    for (MonoClass* required : host.GetRequiredComponents(scriptClass))
    {
        // Checked anew in each round, as an earlier requirement may have brought this one along:
        // if P and Q are required and P itself needs Q, adding P adds Q and the second round has
        // nothing to do.
        if (required == nullptr || IsSatisfiedBySomeComponent(gameObject, required))
            continue;
        // An engine class is looked up in the registry by its bare name. One that is not a known
        // component class falls through to the script look-up; a requirement found by neither is
        // passed over without a message.
        if (StrICmp(host.GetClassNamespace(required), kEngineNamespace) == 0)
        {
            const ClassID classID = registry.ClassIDFromName(host.GetClassName(required));
            if (registry.IsKnownAndDerivesFrom(classID, Component::kClassID))
            {
                if (!AddRequiredComponent(gameObject, classID, nullptr))
                    return false;
                continue;
            }
        }
        MonoScript* script = host.FindScriptByClass(required);
        if (script != nullptr && !AddRequiredComponent(gameObject, ClassIDs::kMonoBehaviour, script))
            return false;
    }
    return true;
}

MonoClass* GetScriptClass(ScriptComponentHost& host, Component& scriptComponent)
{
    MonoScript* script = host.GetScript(scriptComponent);
    return script != nullptr ? host.DescribeScript(*script).managedClass : nullptr;
}

void AppendListEntry(std::string& list, std::string_view entry)
{
    if (!list.empty())
        list += ", ";
    list += entry;
}
} // namespace

// Gives a failure with the reason, a success with the new component, or a success with null when a
// script destroyed the component or its game object. A caller that uses the component has to test
// for null as well as for failure.
Result<Component*> AddComponent(GameObject& gameObject, ClassID classID, MonoScript* script)
{
    const ClassRegistry& registry = GetClassRegistry();
    const std::string& className = registry.ClassIDToName(classID);
    if (!registry.IsKnownAndDerivesFrom(classID, Component::kClassID))
        return Refuse(
            FormatString("Can't add component because '%s' is not derived from Component.", className.c_str()));

    const ComponentRequirementTable& table = GetComponentRequirementTable();
    // Derived classes are counted, base classes are not. If D derives from B and neither allows
    // multiples, a game object holding only D refuses B (count 1), while one holding only B lets D
    // past this check (count 0).
    if (gameObject.CountComponentsOfClass(classID) > 0 && !table.AllowsMultiple(classID))
        return Refuse(FormatString("Can't add component '%s' to %s because such a component is already added to the "
                                   "game object!",
                                   className.c_str(), gameObject.GetName().c_str()));

    // Scripts run on the way (Awake, OnEnable and OnValidate of added
    // script components) may destroy the game object or the new component:
    // then there is nothing to give.
    const PendingAdditionScope pending(classID, script);
    // Requirements go on before the component is created, so they are in place when it is
    // activated. Those added stay even if a later step refuses the component itself.
    for (ClassID required : table.GetRequirements(classID).GetValues())
    {
        if (gameObject.CountComponentsOfClass(required) == 0 && !AddRequiredComponent(gameObject, required, nullptr))
            return Result<Component*>::Success(nullptr);
    }

    ScriptComponentHost* host = GetScriptComponentHost();
    const bool isScriptComponent = classID == ClassIDs::kMonoBehaviour;
    if (isScriptComponent)
    {
        std::string reason = CheckScriptCanBeAttached(host, script);
        if (!reason.empty())
            return Refuse(std::move(reason));
        if (!AddScriptRequirements(*host, gameObject, host->DescribeScript(*script).managedClass))
            return Result<Component*>::Success(nullptr);
    }

    Component* component = ObjectCast<Component>(CreateObjectOfClass(classID));
    if (component == nullptr)
        return Refuse(
            FormatString("Can't add component because the component '%s' can't be produced.", className.c_str()));

    // Attaching activates the component or runs its after-load step, so its fields need their
    // defaults before that.
    component->ResetToDefaults();
    const DestructionWatch watch(*component);
    gameObject.AttachComponent(*component);
    if (isScriptComponent)
    {
        // Awake runs once the script is set, and the reset and after-load step follow it. The
        // watch is asked after each call, since a destroyed component must not be touched again.
        host->SetScript(*component, script);
        if (watch.IsDestroyed())
            return Result<Component*>::Success(nullptr);
        host->CallAwake(*component);
        if (watch.IsDestroyed())
            return Result<Component*>::Success(nullptr);
        InitializeNewObject(*component);
        if (watch.IsDestroyed())
            return Result<Component*>::Success(nullptr);
    }
    else
    {
        // Again, now that it sits on its game object: a collider fits itself
        // to the renderer's bounds here.
        component->ResetToDefaults();
    }
    component->SetDirty();
    return Result<Component*>::Success(component);
}

Result<Component*> AddComponentByName(GameObject& gameObject, std::string_view className)
{
    // Turns "KorvaEngine.Camera" into "Camera". The comparison is case-sensitive and includes the
    // dot; a name shorter than the prefix simply compares unequal.
    if (className.substr(0, kEngineNamePrefix.size()) == kEngineNamePrefix)
        className.remove_prefix(kEngineNamePrefix.size());

    const ClassRegistry& registry = GetClassRegistry();
    const ClassID classID = registry.ClassIDFromName(className);
    // A built-in component wins over a script class of the same name. A registered class that is
    // no component does not end the search: scripts are still tried, and the class id then only
    // picks the refusal's text.
    if (registry.IsKnownAndDerivesFrom(classID, Component::kClassID))
        return AddComponent(gameObject, classID, nullptr);

    if (ScriptComponentHost* host = GetScriptComponentHost())
    {
        if (MonoScript* script = host->FindScriptByClassName(className))
            return AddComponent(gameObject, ClassIDs::kMonoBehaviour, script);
    }

    const std::string name(className);
    if (classID == kNoClassID)
        return Refuse(FormatString("Can't add component because class '%s' doesn't exist!", name.c_str()));
    return Refuse(FormatString("Can't add component because '%s' is not derived from Component.", name.c_str()));
}

GameObject& CreateGameObjectWithComponents(std::string_view name,
                                           std::initializer_list<std::string_view> componentNames)
{
    GameObject& gameObject = *CreateObject<GameObject>();
    gameObject.ResetToDefaults();
    gameObject.SetName(name);
    for (std::string_view componentName : componentNames)
    {
        // A refusal is logged and the remaining names are still tried. The game object starts
        // active, so components are activated one by one as they are attached, before later names
        // are looked at.
        const Result<Component*> added = AddComponentByName(gameObject, componentName);
        if (!added)
            ErrorStringObject(added.Error(), &gameObject);
    }
    return gameObject;
}

// Takes the component off its game object without destroying it, unless another component depends
// on it. A component without a game object has nothing to leave, which counts as success.
Result<> DetachComponentChecked(Component& component)
{
    GameObject* gameObject = component.GetGameObjectOrNull();
    if (gameObject == nullptr)
        return Result<>::Success();

    const ClassRegistry& registry = GetClassRegistry();
    const ComponentRequirementTable& table = GetComponentRequirementTable();
    ScriptComponentHost* host = GetScriptComponentHost();
    const ClassID classID = component.QueryClassID();
    MonoClass* scriptClass =
        host != nullptr && IsScriptComponentClass(classID) ? GetScriptClass(*host, component) : nullptr;

    std::string dependents;
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const ClassID otherClassID = gameObject->GetComponentClassIDAtIndex(i);
        if (table.GetRequirements(otherClassID).Contains(classID))
            AppendListEntry(dependents, registry.ClassIDToName(otherClassID));

        if (otherClassID == ClassIDs::kMonoBehaviour)
        {
            Component* other = gameObject->GetComponentAtIndex(i);
            MonoClass* otherScriptClass = host != nullptr && other != nullptr ? GetScriptClass(*host, *other) : nullptr;
            if (otherScriptClass == nullptr)
                continue;
            for (MonoClass* required : host->GetRequiredComponents(otherScriptClass))
            {
                if (required != nullptr && IsScriptOfClass(component, required))
                    AppendListEntry(dependents, host->GetClassName(otherScriptClass) + " (Script)");
            }
            if (otherScriptClass == scriptClass)
                ++sameKind;
        }
        else if (otherClassID == classID)
        {
            ++sameKind;
        }
    }

    // The count includes the component itself, so 1 means it is the last of its kind. With two of
    // a class that another component requires, the count is 2 and either may go; after that it is
    // 1 and the remaining one is refused.
    if (!dependents.empty() && sameKind <= 1)
        return Result<>::Failure(FormatString("Can't remove %s because %s depends on it",
                                              GetComponentDisplayName(component).c_str(), dependents.c_str()));
    gameObject->DetachComponent(component);
    return Result<>::Success();
}

bool DestroyComponentChecked(Component& component)
{
    // Detaching runs the component's OnDisable, whose script may destroy
    // the component itself.
    const DestructionWatch watch(component);
    const Result<> detached = DetachComponentChecked(component);
    if (!detached)
    {
        LogStringMessage("Can't remove component.\n" + detached.Error(), 0, __FILE__, __LINE__, kLogNotice, &component);
        return false;
    }
    // A component its own script destroyed while detaching must not be destroyed twice. The result
    // is true either way, since the component is gone.
    if (!watch.IsDestroyed())
        DestroyObject(&component);
    return true;
}

Object* GetObjectOrComponentOfClass(Object* object, ClassID classID)
{
    if (object == nullptr)
        return nullptr;
    // The object itself is tried first, so a game object asked for its own class gives itself
    // back. A component of another class gives null: its siblings are not searched.
    if (object->IsDerivedFromClass(classID))
        return object;
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
        return gameObject->GetComponentOfClass(classID);
    return nullptr;
}

Component* GetComponentOfClassOrScript(GameObject& gameObject, ClassID classID, MonoScript* script)
{
    if (classID != ClassIDs::kMonoBehaviour)
        return gameObject.GetComponentOfClass(classID);

    ScriptComponentHost* host = GetScriptComponentHost();
    if (host == nullptr || script == nullptr)
        return nullptr;
    MonoClass* scriptClass = host->DescribeScript(*script).managedClass;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsScriptComponentClass(gameObject.GetComponentClassIDAtIndex(i)))
            continue;
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component == nullptr)
            continue;
        // Goes by the class of the component's instance, not the one its script describes, and
        // passes over a component without one. The first match in list order wins, subclasses
        // included.
        MonoClass* instanceClass = host->GetInstanceClass(*component);
        if (instanceClass != nullptr && host->IsClassOrSubclassOf(instanceClass, scriptClass))
            return component;
    }
    return nullptr;
}

bool IsScriptOfClass(Component& component, MonoClass* managedClass)
{
    ScriptComponentHost* host = GetScriptComponentHost();
    if (host == nullptr || managedClass == nullptr)
        return false;
    const ClassID classID = component.QueryClassID();
    // Built-in components are covered too, through the managed class that stands for their class
    // id. This is how a script's requirement for an engine class is seen as met.
    MonoClass* componentClass =
        IsScriptComponentClass(classID) ? GetScriptClass(*host, component) : host->GetClassForClassID(classID);
    return componentClass != nullptr && host->IsClassOrSubclassOf(componentClass, managedClass);
}

std::string GetComponentDisplayName(Component& component)
{
    ScriptComponentHost* host = GetScriptComponentHost();
    if (host != nullptr && IsScriptComponentClass(component.QueryClassID()))
    {
        // A script named Door shows as "Door (Script)"; a script component without a script falls
        // back to its class name.
        if (MonoScript* script = host->GetScript(component))
            return host->DescribeScript(*script).name + " (Script)";
    }
    return component.GetClassName();
}

Component* ToMonoBehaviour(Object* object)
{
    if (object == nullptr || !IsScriptComponentClass(object->QueryClassID()))
        return nullptr;
    return static_cast<Component*>(object);
}

// The defaults come first because the after-load step works on the fields they fill. The dirty
// mark comes last, and only for an object that is still there.
void InitializeNewObject(Object& object)
{
    object.ResetToDefaults();
    // A script's OnValidate runs in the after-load step and may destroy it.
    const DestructionWatch watch(object);
    object.AfterLoad(kAfterLoadDefault);
    if (!watch.IsDestroyed())
        object.SetDirty();
}
