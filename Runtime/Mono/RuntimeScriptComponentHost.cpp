/*
 * Answers questions about script classes by combining the current MonoManager, the runtime's class
 * metadata and the MonoBehaviour behind a component. The manager is fetched anew in each call that
 * needs it, and while there is none those calls give false, null or an empty list instead of
 * failing. Questions about a class treat null as a class with no name, no base and no
 * requirements. Calls that take a component cast it to MonoBehaviour and leave the work to it.
 */
#include "Runtime/Mono/RuntimeScriptComponentHost.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

using namespace MonoAPI;

namespace
{
constexpr uint32_t kAbstractClassFlag = 0x80;

// The cast is unchecked, so callers must pass a component that really is a MonoBehaviour.
MonoBehaviour& AsBehaviour(Component& component)
{
    return static_cast<MonoBehaviour&>(component);
}
} // namespace

ScriptDescription RuntimeScriptComponentHost::DescribeScript(const MonoScript& script)
{
    ScriptDescription description;
    description.kind = script.GetScriptKind();
    description.isEditorScript = script.IsEditorScript();
    description.managedClass = script.GetClass();
    description.name = script.GetScriptClassName();
    return description;
}

bool RuntimeScriptComponentHost::HasCompileErrors()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr && manager->HasCompileErrors();
}

int32_t RuntimeScriptComponentHost::GetContentVersion()
{
    return GetScriptContentVersion();
}

bool RuntimeScriptComponentHost::IsAbstractClass(MonoClass* managedClass)
{
    return managedClass != nullptr && (mono_class_get_flags(managedClass) & kAbstractClassFlag) != 0;
}

bool RuntimeScriptComponentHost::IsClassOrSubclassOf(MonoClass* managedClass, MonoClass* base)
{
    // The last argument makes the runtime count interfaces too, so a class that implements base
    // also passes.
    return managedClass != nullptr && base != nullptr &&
           (managedClass == base || mono_class_is_subclass_of(managedClass, base, 1));
}

std::string RuntimeScriptComponentHost::GetClassNamespace(MonoClass* managedClass)
{
    return managedClass != nullptr ? mono_class_get_namespace(managedClass) : "";
}

std::string RuntimeScriptComponentHost::GetClassName(MonoClass* managedClass)
{
    return managedClass != nullptr ? mono_class_get_name(managedClass) : "";
}

std::vector<MonoClass*> RuntimeScriptComponentHost::GetRequiredComponents(MonoClass* scriptClass)
{
    std::vector<MonoClass*> required;
    const MonoManager* manager = GetMonoManager();
    MonoMethod* method = manager != nullptr ? manager->GetCommonClasses().getRequiredComponents : nullptr;
    if (method == nullptr || scriptClass == nullptr)
        return required;
    // The managed method takes a System.Type, so the class is turned into its type object first.
    void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(scriptClass))};
    auto* types = reinterpret_cast<MonoArray*>(InvokeStaticMethod(method, arguments));
    if (types == nullptr)
        return required;
    const size_t count = mono_array_length(types);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* type = *reinterpret_cast<MonoObject**>(mono_array_addr_with_size(types, sizeof(void*), i));
        // An entry that yields no class is dropped, so the result can be shorter than the array:
        // three types with one unresolved give two classes. Order and duplicates are kept.
        if (MonoClass* klass = GetClassFromSystemType(type))
            required.push_back(klass);
    }
    return required;
}

MonoClass* RuntimeScriptComponentHost::GetClassForClassID(ClassID classID)
{
    const MonoManager* manager = GetMonoManager();
    // Negative IDs are tested before the cast, which would turn -1 into the largest size_t.
    if (manager == nullptr || classID < 0 || static_cast<size_t>(classID) >= manager->GetClassIDTableSize())
        return nullptr;
    return manager->GetClassForClassID(classID);
}

MonoScript* RuntimeScriptComponentHost::FindScriptByClass(MonoClass* managedClass)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptByClass(managedClass) : nullptr;
}

MonoScript* RuntimeScriptComponentHost::FindScriptByClassName(std::string_view className)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
}

MonoScript* RuntimeScriptComponentHost::GetScript(Component& scriptComponent)
{
    return AsBehaviour(scriptComponent).GetScript();
}

MonoClass* RuntimeScriptComponentHost::GetInstanceClass(Component& scriptComponent)
{
    const MonoBehaviour& behaviour = AsBehaviour(scriptComponent);
    // Null without an instance, even when the script's class is known.
    return behaviour.GetInstance() != nullptr ? behaviour.GetScriptClass() : nullptr;
}

void RuntimeScriptComponentHost::SetScript(Component& scriptComponent, MonoScript* script)
{
    // The script is passed on by instance ID, with 0 standing for no script.
    AsBehaviour(scriptComponent).SetScript(script != nullptr ? script->GetInstanceID() : 0);
}

void RuntimeScriptComponentHost::CallAwake(Component& scriptComponent)
{
    AsBehaviour(scriptComponent).CallAwake();
}
