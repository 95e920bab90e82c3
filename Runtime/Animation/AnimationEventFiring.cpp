#include "Runtime/Animation/AnimationEventFiring.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectOperations.h"

using namespace MonoAPI;

void FireAnimationEventToScripts(GameObject& gameObject, AnimationEvent& event)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().animationEvent : nullptr;
    MonoClassField* pointerField = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    if (pointerField == nullptr)
        return;
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    if (managed == nullptr)
        return;
    // A plain address, not a reference: no write barrier needed.
    AnimationEvent* native = &event;
    mono_field_set_value(managed, pointerField, &native);
    SendScriptMessage(gameObject, event.functionName.c_str(), managed);
    native = nullptr;
    mono_field_set_value(managed, pointerField, &native);
}
