/*
 * Lets scripts create, read and change animation events, and set curves or add events on animation
 * clips. Each event getter and setter builds a short-lived access object around the managed
 * wrapper; its constructor raises the exception if the event cannot be used, and its Get() then
 * gives null. The bodies test Get() again and fall back to null, zero or no change, because
 * raising does not end the native call. Clip functions check their arguments before they resolve
 * the clip, so a bad argument is reported first.
 */
#include "Runtime/Export/AnimationsBindings.gen.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/ScriptAnimationEvent.h"
#include "Runtime/Export/ScriptAnimationCurve.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Utilities/LogAssert.h"

// KorvaEngine.AnimationEvent and KorvaEngine.AnimationClip. Events work on
// the record their wrapper holds (Runtime/Animation/ScriptAnimationEvent.h):
// any member of a wrapper without one raises the out-of-scope exception, and
// an event handed to a callback refuses every change before anything else.

namespace
{
// Shared by both access classes and AnimationClip_AddEvent, so scripts see one text for a missing
// record whichever way they reach it.
constexpr const char* kOutOfScope = "Animation Event is out of scope";
constexpr const char* kReadOnly =
    "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";

// The event a getter reads, or raised.
class ReadableEvent : public ScriptAnimationEventAccess
{
public:
    // Raises once, here, and leaves Get() null. The getters built on this need no second raise,
    // only a default to return.
    explicit ReadableEvent(MonoObject* self)
        : ScriptAnimationEventAccess(self)
    {
        if (Get() == nullptr)
            RaiseNullReferenceExceptionWithMessage(kOutOfScope);
    }
};

// The event a setter changes, or raised: one a callback received first, then
// one without its record.
class WritableEvent : public ScriptAnimationEventAccess
{
public:
    // The two checks exclude each other, so at most one exception is raised. An event that came
    // from a callback is refused as read-only even if its record is gone too.
    explicit WritableEvent(MonoObject* self)
        : ScriptAnimationEventAccess(self)
    {
        // Asks who made the event, not whether it has data: a record can be present and still be
        // closed to changes.
        if (!IsMadeByScript())
        {
            RaiseKorvaException(kReadOnly);
            // Raising does not stop the setter, so this flag is what really blocks the write:
            // Get() gives null from here on, although the record may exist.
            m_Allowed = false;
        }
        else if (Get() == nullptr)
            RaiseNullReferenceExceptionWithMessage(kOutOfScope);
    }
    // Hides the base class's Get() and is not an override: a call through a
    // ScriptAnimationEventAccess reference would skip the read-only check. Setters must therefore
    // hold the WritableEvent itself.
    AnimationEvent* Get() const { return m_Allowed ? ScriptAnimationEventAccess::Get() : nullptr; }

private:
    // Initialised before the constructor body runs, so the Get() call in there already sees true.
    bool m_Allowed = true;
};
} // namespace

namespace ScriptBindings
{
void AnimationEvent_ctor(MonoObject* self)
{
    AttachScriptAnimationEvent(self);
}

void AnimationEvent_Destroy(MonoObject* self)
{
    FreeScriptAnimationEvent(self);
}

MonoString* AnimationEvent_get_data(MonoObject* self)
{
    const ReadableEvent event(self);
    return event.Get() != nullptr ? ToScriptingString(event.Get()->data) : nullptr;
}

void AnimationEvent_set_data(MonoObject* self, MonoString* value)
{
    // The access object may be const because constness covers the wrapper access only; Get() still
    // hands out a pointer through which the record can be written.
    const WritableEvent event(self);
    if (event.Get() != nullptr)
        event.Get()->data = ManagedStringToString(value);
}

MonoString* AnimationEvent_get_functionName(MonoObject* self)
{
    const ReadableEvent event(self);
    return event.Get() != nullptr ? ToScriptingString(event.Get()->functionName) : nullptr;
}

void AnimationEvent_set_functionName(MonoObject* self, MonoString* value)
{
    const WritableEvent event(self);
    if (event.Get() != nullptr)
        event.Get()->functionName = ManagedStringToString(value);
}

float AnimationEvent_get_time(MonoObject* self)
{
    const ReadableEvent event(self);
    // The zero is only a filler for a call that has already raised; a script tells it from a real
    // time of 0 by the exception.
    return event.Get() != nullptr ? event.Get()->time : 0.0f;
}

void AnimationEvent_set_time(MonoObject* self, float value)
{
    const WritableEvent event(self);
    if (event.Get() != nullptr)
        event.Get()->time = value;
}

int AnimationEvent_get_messageOptions(MonoObject* self)
{
    const ReadableEvent event(self);
    return event.Get() != nullptr ? event.Get()->messageOptions : 0;
}

void AnimationEvent_set_messageOptions(MonoObject* self, int value)
{
    const WritableEvent event(self);
    if (event.Get() != nullptr)
        event.Get()->messageOptions = value;
}

MonoObject* AnimationEvent_get_animationState(MonoObject* self)
{
    const ReadableEvent event(self);
    const MonoManager* manager = GetMonoManager();
    // Only a missing record raises. An event with no firing state, such as one no animation has
    // fired, gives a plain null.
    if (event.Get() == nullptr || event.Get()->firingState == nullptr || manager == nullptr)
        return nullptr;
    return WrapRefCountedObject(event.Get()->firingState, manager->GetCommonClasses().animationState);
}

void AnimationClip_ctor(MonoObject* self)
{
    // The managed object already exists when its constructor gets here, so the new clip is
    // connected to it instead of being given a wrapper of its own.
    ConnectManagedWrapper(self, *CreateObject<AnimationClip>());
}

// A null curve removes the property's curve. A script component's property
// needs the script asset of the type's class.
void AnimationClip_SetCurve(MonoObject* self, MonoString* relativePath, MonoObject* type, MonoString* propertyName,
                            MonoObject* curve)
{
    if (type == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    MonoClass* klass = GetClassFromSystemType(type);
    const ClassID classID = QueryClassIDForManagedClass(klass);
    InstanceID script = 0;
    // Many script classes share the one class ID, so the ID alone cannot say which script the
    // curve drives. For other classes the script ID stays 0.
    if (classID == ClassIDs::kMonoBehaviour)
    {
        MonoManager* manager = GetMonoManager();
        MonoScript* found = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
        if (found == nullptr)
        {
            // Logged, not raised: the calling script carries on and the clip keeps its curves as
            // they were.
            ErrorString("The script class couldn't be found");
            return;
        }
        script = found->GetInstanceID();
    }
    AnimationClip* clip = GetWrappedObjectChecked<AnimationClip>(self);
    if (clip == nullptr)
        return;
    const std::string path = ManagedStringToString(relativePath);
    const std::string property = ManagedStringToString(propertyName);
    const ScriptCurveAccess record(curve);
    // The null test is on the managed argument, so a null curve reaches the clip as null, which
    // asks for removal, whatever the access object holds.
    clip->SetCurve(path, classID, script, property, curve != nullptr ? record.Get() : nullptr);
}

// The clip takes a copy, so the event stays the script's to change.
void AnimationClip_AddEvent(MonoObject* self, MonoObject* evt)
{
    // Uses the plain access class, not WritableEvent, because the event is only read. An event
    // received in a callback can therefore be added to a clip as well.
    const ScriptAnimationEventAccess event(evt);
    if (event.Get() == nullptr)
    {
        RaiseNullReferenceExceptionWithMessage(kOutOfScope);
        return;
    }
    if (AnimationClip* clip = GetWrappedObjectChecked<AnimationClip>(self))
        clip->AddEvent(*event.Get());
}
} // namespace ScriptBindings
