/*
 * Plays the scripting side for the engine by keeping classes and scripts as plain records and
 * handing out their addresses as MonoClass and MonoScript pointers. Queries cast such a pointer
 * back and read the record, so only pointers made by this host may be passed in. The constructor
 * installs the host and the destructor uninstalls it. Calls that change a script component are
 * written to that component's event list, where tests can read their order.
 */
#include "Tests/Runtime/BaseClasses/GameObjectUtility/FakeScriptComponentHost.h"

#include "Tests/Runtime/BaseClasses/GameObjectUtility/GameObjectUtilityTest.h"

namespace
{
// The cast is unchecked: the pointer must come from ToScript, and it must not be null because it
// is dereferenced at once.
ScriptDescription& FromScript(const MonoScript* script)
{
    return *reinterpret_cast<ScriptDescription*>(const_cast<MonoScript*>(script));
}

MonoScript* ToScript(ScriptDescription& description)
{
    return reinterpret_cast<MonoScript*>(&description);
}
} // namespace

FakeScriptComponentHost::FakeScriptComponentHost()
{
    SetScriptComponentHost(this);
}

FakeScriptComponentHost::~FakeScriptComponentHost()
{
    // Leaves no pointer to this object behind once its records are gone.
    SetScriptComponentHost(nullptr);
}

MonoClass* FakeScriptComponentHost::ToMono(const FakeManagedClass* managedClass)
{
    return reinterpret_cast<MonoClass*>(const_cast<FakeManagedClass*>(managedClass));
}

const FakeManagedClass* FakeScriptComponentHost::FromMono(MonoClass* managedClass)
{
    return reinterpret_cast<const FakeManagedClass*>(managedClass);
}

FakeManagedClass& FakeScriptComponentHost::AddClass(std::string nameSpace, std::string name,
                                                    const FakeManagedClass* base)
{
    // The new class starts out concrete and without requirements; tests set both through the
    // returned reference. That reference stays valid while more classes are added, because a deque
    // does not move its elements on push_back, as a vector could.
    m_Classes.push_back({std::move(nameSpace), std::move(name), base, false, {}});
    return m_Classes.back();
}

MonoScript* FakeScriptComponentHost::AddScript(const FakeManagedClass& managedClass)
{
    return AddScript({kScriptBehaviour, false, ToMono(&managedClass), managedClass.name});
}

MonoScript* FakeScriptComponentHost::AddScript(ScriptDescription description)
{
    // Scripts also live in a deque, since the pointer handed out is the element's own address and
    // must survive later additions.
    m_Scripts.push_back(std::move(description));
    return ToScript(m_Scripts.back());
}

ScriptDescription FakeScriptComponentHost::DescribeScript(const MonoScript& script)
{
    return FromScript(&script);
}

bool FakeScriptComponentHost::IsClassOrSubclassOf(MonoClass* managedClass, MonoClass* base)
{
    // The walk starts at the class itself, so a class counts as its own subclass. For SubLeader it
    // visits SubLeader, then Leader, then stops at the null base. A null on either side gives
    // false.
    for (const FakeManagedClass* each = FromMono(managedClass); each != nullptr; each = each->base)
    {
        if (each == FromMono(base))
            return true;
    }
    return false;
}

std::vector<MonoClass*> FakeScriptComponentHost::GetRequiredComponents(MonoClass* scriptClass)
{
    std::vector<MonoClass*> result;
    for (const FakeManagedClass* required : FromMono(scriptClass)->requiredComponents)
    {
        // Unresolvable entries are dropped here, so callers never see a null. Mover's two entries,
        // null and Rigidbody, come back as one.
        if (required != nullptr)
            result.push_back(ToMono(required));
    }
    return result;
}

MonoClass* FakeScriptComponentHost::GetClassForClassID(ClassID classID)
{
    auto it = m_EngineClasses.find(classID);
    return it != m_EngineClasses.end() ? ToMono(it->second) : nullptr;
}

MonoScript* FakeScriptComponentHost::FindScriptByClass(MonoClass* managedClass)
{
    // Searched in the order of addition, so the first of several scripts sharing a class is the
    // one returned.
    for (ScriptDescription& script : m_Scripts)
    {
        if (script.managedClass == managedClass)
            return ToScript(script);
    }
    return nullptr;
}

MonoScript* FakeScriptComponentHost::FindScriptByClassName(std::string_view className)
{
    for (ScriptDescription& script : m_Scripts)
    {
        // A description may lack a class, hence the null test before its name is read. The
        // comparison is case-sensitive, ignores the namespace, and uses the name of the class
        // rather than that of the script.
        if (script.managedClass != nullptr && FromMono(script.managedClass)->name == className)
            return ToScript(script);
    }
    return nullptr;
}

MonoScript* FakeScriptComponentHost::GetScript(Component& scriptComponent)
{
    return static_cast<StandIn::MonoBehaviour&>(scriptComponent).script;
}

MonoClass* FakeScriptComponentHost::GetInstanceClass(Component& scriptComponent)
{
    StandIn::MonoBehaviour& behaviour = static_cast<StandIn::MonoBehaviour&>(scriptComponent);
    // A component without an instance reports no class even though its script is still set, which
    // lets tests tell the two states apart.
    if (!behaviour.hasInstance || behaviour.script == nullptr)
        return nullptr;
    return FromScript(behaviour.script).managedClass;
}

void FakeScriptComponentHost::SetScript(Component& scriptComponent, MonoScript* script)
{
    StandIn::MonoBehaviour& behaviour = static_cast<StandIn::MonoBehaviour&>(scriptComponent);
    // The script must not be null, because its name is read for the event on the next line.
    behaviour.script = script;
    behaviour.events.push_back("set script " + FromScript(script).name);
}

void FakeScriptComponentHost::CallAwake(Component& scriptComponent)
{
    static_cast<StandIn::MonoBehaviour&>(scriptComponent).events.push_back("awake");
}
