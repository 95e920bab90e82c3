/*
 * Lets shader passes run script methods on a script object that each later call finds again by its
 * instance ID. CreateScriptObject checks the class and makes the object, PrepareScriptObject
 * writes the current material and renderer into the instance, and CallScriptMethod runs a method
 * and reports its answer. CallScriptMethod does not fill the fields itself, so preparation has to
 * come first. Creation and preparation share one class check, which also finds the two fields to
 * write.
 */
#include "Runtime/Mono/RuntimeScriptPassHost.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/ScriptComponentHost.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassRenderHost.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace MonoAPI;

namespace
{
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kScriptPassHideFlags = 13;
const char kPassScriptClassName[] = "PassScript";

MonoClass* EngineClassForClassID(const MonoManager& manager, ClassID classID)
{
    // A negative ID becomes a huge size_t and fails the same comparison, so it gives null as well.
    return static_cast<size_t>(classID) < manager.GetClassIDTableSize() ? manager.GetClassForClassID(classID) : nullptr;
}

bool IsSameOrSubclass(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, 0));
}

// The field can hold a wrapper of wrapperClass.
bool IsReferenceFieldFor(MonoClassField* field, MonoClass* wrapperClass)
{
    MonoType* type = mono_field_get_type(field);
    // Value types, strings and arrays carry other type codes and are refused here, before the
    // class is looked at.
    if (type == nullptr || mono_type_get_type(type) != kManagedTypeClass)
        return false;
    // The wrapper must be of the field's class or derive from it, not the reverse: a Component
    // field accepts a Renderer wrapper, a field of a class derived from Renderer does not.
    return IsSameOrSubclass(wrapperClass, mono_class_from_mono_type(type));
}

// The pass base class and its fields for a script class; nothing with the
// reason in outError.
std::optional<PassScriptFields> CheckPassScriptClass(MonoClass* klass, const char* className, std::string& outError)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* passBase = manager != nullptr ? manager->FindClass(kPassScriptClassName, "KorvaEngine") : nullptr;
    if (passBase == nullptr)
    {
        outError = "Script passes need the engine assembly's PassScript class";
        return std::nullopt;
    }
    if (!IsSameOrSubclass(klass, passBase))
    {
        outError = FormatString("Script pass class %s does not derive from PassScript", className);
        return std::nullopt;
    }
    // The fields are looked up on the base class, and their offsets hold for instances of derived
    // classes too. A missing engine class arrives as null and is refused there.
    return FindPassScriptFields(passBase, EngineClassForClassID(*manager, ClassIDs::kMaterial),
                                EngineClassForClassID(*manager, ClassIDs::kRenderer), outError);
}

MonoBehaviour* FindScriptObject(InstanceID scriptObject)
{
    return ObjectCast<MonoBehaviour>(FindObjectByInstanceID(scriptObject));
}

void StoreReference(MonoObject* instance, MonoClassField* field, MonoObject* value)
{
    // The runtime's field offset already includes the object header, so it is added to the
    // object's own address. The write goes through the barrier because a generational collector
    // could otherwise miss a reference from an old object to a new one.
    mono_gc_wbarrier_set_field(instance, reinterpret_cast<uint8_t*>(instance) + mono_field_get_offset(field), value);
}
} // namespace

std::optional<PassScriptFields> FindPassScriptFields(MonoClass* passBase, MonoClass* materialClass,
                                                     MonoClass* rendererClass, std::string& outError)
{
    MonoClassField* declared[2] = {};
    int count = 0;
    void* iterator = nullptr;
    // The runtime lists the fields passBase itself declares, not inherited ones, and the loop
    // stops at the second match, so position decides and names play no part.
    while (count < 2)
    {
        MonoClassField* field = mono_class_get_fields(passBase, &iterator);
        if (field == nullptr)
            break;
        // Static fields have no place in an instance and do not count: a static int, a Material
        // and a Renderer give the last two.
        if ((mono_field_get_flags(field) & kFieldStatic) == 0)
            declared[count++] = field;
    }
    if (count < 2 || materialClass == nullptr || rendererClass == nullptr ||
        !IsReferenceFieldFor(declared[0], materialClass) || !IsReferenceFieldFor(declared[1], rendererClass))
    {
        outError = FormatString("Script pass base class %s must declare a Material and then a Renderer field first",
                                mono_class_get_name(passBase));
        return std::nullopt;
    }
    return PassScriptFields{declared[0], declared[1]};
}

InstanceID RuntimeScriptPassHost::CreateScriptObject(std::string_view className)
{
    const std::string name(className);
    ScriptComponentHost* scripts = GetScriptComponentHost();
    const MonoScript* script = scripts != nullptr ? scripts->FindScriptByClassName(className) : nullptr;
    // A missing or broken script is reported by the creation itself.
    if (script != nullptr && script->GetClass() != nullptr)
    {
        std::string error;
        // The class is checked before anything is created, so a refused class leaves no object
        // behind.
        if (!CheckPassScriptClass(script->GetClass(), name.c_str(), error))
        {
            ErrorString(error);
            return 0;
        }
    }
    MonoBehaviour* scriptObject = CreateScriptableObjectByName(className);
    if (scriptObject == nullptr)
        return 0;
    scriptObject->SetHideFlags(kScriptPassHideFlags);
    return scriptObject->GetInstanceID();
}

bool RuntimeScriptPassHost::PrepareScriptObject(InstanceID scriptObject)
{
    MonoBehaviour* behaviour = FindScriptObject(scriptObject);
    MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
        return false;
    // The script may have been rebuilt with another class since it was made.
    std::string error;
    const std::optional<PassScriptFields> fields =
        CheckPassScriptClass(mono_object_get_class(instance), behaviour->GetName().c_str(), error);
    if (!fields)
        return false;

    StoreReference(instance, fields->material, GetOrCreateManagedWrapper(GetLastSetPass().material));
    const PassRenderHost* renderHost = GetPassRenderHost();
    Object* renderer = renderHost != nullptr ? renderHost->GetDrawnRendererComponent() : nullptr;
    // Null is written when there is no drawn renderer, so one from an earlier draw does not stay
    // in the field.
    StoreReference(instance, fields->renderer, renderer != nullptr ? GetOrCreateManagedWrapper(renderer) : nullptr);
    return true;
}

std::optional<bool> RuntimeScriptPassHost::CallScriptMethod(InstanceID scriptObject, const char* methodName)
{
    MonoBehaviour* behaviour = FindScriptObject(scriptObject);
    MonoMethod* method = behaviour != nullptr ? behaviour->FindMethod(methodName) : nullptr;
    // No value means there was no such object or method, which the caller can tell from a method
    // that ran and gave false.
    if (method == nullptr)
        return std::nullopt;
    return IsManagedTrue(InvokeManagedMethodChecked(nullptr, behaviour->GetInstance(), method, nullptr, behaviour));
}
