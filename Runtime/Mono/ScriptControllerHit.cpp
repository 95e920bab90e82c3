/*
 * Turns a character controller's hit into a managed object for scripts, and reads the push flag
 * back out of such an object. Fields are found by name, so their order in the managed class does
 * not matter.
 */
#include "Runtime/Mono/ScriptControllerHit.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"

using namespace MonoAPI;

namespace
{
MonoClassField* Field(MonoObject* object, const char* name)
{
    return mono_class_get_field_from_name(mono_object_get_class(object), name);
}

void SetField(MonoObject* object, const char* name, void* value)
{
    // A field the class does not have is skipped, and the rest of the object is still filled.
    if (MonoClassField* field = Field(object, name))
        mono_field_set_value(object, field, value);
}
} // namespace

MonoObject* ControllerHitToScript(const ControllerColliderHit& hit)
{
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr || manager->GetCommonClasses().controllerColliderHit == nullptr)
        return nullptr;
    MonoObject* result = mono_object_new(mono_domain_get(), manager->GetCommonClasses().controllerColliderHit);
    if (result == nullptr)
        return nullptr;
    SetField(result, "m_Controller", GetOrCreateManagedWrapper(hit.controller));
    SetField(result, "m_Collider", GetOrCreateManagedWrapper(hit.collider));
    // The runtime takes a non-const pointer to the value, which the const hit cannot give, so the
    // values are copied to locals.
    Vector3f point = hit.point;
    Vector3f normal = hit.normal;
    Vector3f direction = hit.moveDirection;
    float length = hit.moveLength;
    SetField(result, "m_Point", &point);
    SetField(result, "m_Normal", &normal);
    SetField(result, "m_MoveDirection", &direction);
    SetField(result, "m_MoveLength", &length);
    return result;
}

bool ReadControllerHitPush(MonoObject* object)
{
    MonoClassField* field = object != nullptr ? Field(object, "m_Push") : nullptr;
    if (field == nullptr)
        return false;
    // A managed bool field takes one byte, so one byte is read; a null object or missing field has
    // already answered false.
    uint8_t push = 0;
    mono_field_get_value(object, field, &push);
    return push != 0;
}
