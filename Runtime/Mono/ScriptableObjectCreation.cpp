/*
 * Makes script components for scriptable objects along two routes: from a class name, or around a
 * managed object that a script has already constructed. Both look the script up through the
 * component host, pass it through UsableScript and finish in CreateWithScript. They differ in
 * whether a managed instance is handed over and whether editor scripts are accepted.
 */
#include "Runtime/Mono/ScriptableObjectCreation.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptComponentHost.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

using namespace MonoAPI;

namespace
{
// The script when a scriptable object of its class can be made (editor
// scripts too when allowed); otherwise null with the reason logged.
MonoScript* UsableScript(MonoScript* script, const std::string& className, bool allowEditorScripts)
{
    // Must come first, as the later checks call into the script.
    if (script == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created because there is no script with that name.",
                                 className.c_str()));
        return nullptr;
    }
    const ScriptKind kind = script->GetScriptKind();
    // With allowEditorScripts false, as in creation by name, an editor script is refused here just
    // like an unrelated class.
    if (kind != kScriptScriptableObject && !(allowEditorScripts && kind == kScriptEditor))
    {
        ErrorString(FormatString(
            "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
            className.c_str()));
        return nullptr;
    }
    // A script can have a fitting kind and still have no class, so this is tested separately.
    if (script->GetClass() == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                 className.c_str()));
        return nullptr;
    }
    return script;
}

// A null instance means that no managed object exists yet; otherwise the new component takes over
// the given one. The script is set before InitializeNewObject, so the component already has its
// class when it is initialised.
MonoBehaviour* CreateWithScript(MonoScript& script, MonoObject* instance)
{
    MonoBehaviour* behaviour = CreateObject<MonoBehaviour>();
    behaviour->SetScript(script.GetInstanceID(), instance);
    InitializeNewObject(*behaviour);
    return behaviour;
}
} // namespace

MonoBehaviour* CreateScriptableObjectByName(std::string_view className)
{
    ScriptComponentHost* host = GetScriptComponentHost();
    // A missing host is treated like an unknown name: UsableScript gets null and logs the reason.
    MonoScript* script =
        UsableScript(host != nullptr ? host->FindScriptByClassName(className) : nullptr, std::string(className), false);
    return script != nullptr ? CreateWithScript(*script, nullptr) : nullptr;
}

MonoObject* CreateScriptableObjectInstance(MonoString* className)
{
    MonoBehaviour* behaviour = CreateScriptableObjectByName(ManagedStringToString(className));
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

void CreateScriptableObjectFromManaged(MonoObject* object)
{
    // An instance ID of zero means that no engine object stands behind the wrapper yet.
    if (object == nullptr || GetInstanceIDFromManagedWrapper(object) != 0)
        return;
    MonoClass* klass = mono_object_get_class(object);
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return;
    }
    ScriptComponentHost* host = GetScriptComponentHost();
    // The lookup goes by the class itself; its name serves only the error text.
    MonoScript* script =
        UsableScript(host != nullptr ? host->FindScriptByClass(klass) : nullptr, mono_class_get_name(klass), true);
    if (script != nullptr)
        CreateWithScript(*script, object);
}
