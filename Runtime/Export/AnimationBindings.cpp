/*
 * Carries script calls to native animation components and their states. A call first resolves its
 * managed arguments to native objects, acts only if that worked, and otherwise does nothing or
 * returns a plain fallback such as 0, false or null. Component calls that yield a state send it
 * through WrapState, and calls on such a state come back through GetStateChecked. Enumerations
 * cross as plain integers and booleans as ScriptingBool, which is compared with 0 on the way in.
 */
#include "Runtime/Export/AnimationsBindings.gen.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"

#include <string>

// KorvaEngine.Animation members that hand out states or take clips, and
// KorvaEngine.AnimationState. A state crosses as a reference-counted wrapper
// that keeps it alive until the wrapper is collected, even after its
// component let go of it.

namespace
{
// A null state becomes a null managed reference and raises nothing, so a script has to test the
// result. The same null comes back while there is no MonoManager to supply the wrapper class.
MonoObject* WrapState(AnimationState* state)
{
    const MonoManager* manager = GetMonoManager();
    if (state == nullptr || manager == nullptr)
        return nullptr;
    return WrapRefCountedObject(state, manager->GetCommonClasses().animationState);
}

// The wrapper's state, or raised: null, or an address that is no state.
AnimationState* GetStateChecked(MonoObject* self)
{
    void* record = GetRefCountedRecord(self);
    // The record is still an untyped pointer here. It is tested before the cast so that no state
    // method runs on an address IsLiveState rejects.
    if (!AnimationState::IsLiveState(record))
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    return static_cast<AnimationState*>(record);
}
} // namespace

namespace ScriptBindings
{
// A destroyed clip is no clip.
void Animation_set_clip(MonoObject* self, MonoObject* value)
{
    // The lookup that allows null is used on purpose: null reaches SetClip, which lets a script
    // assign no clip. Only the component goes through the checked lookup.
    AnimationClip* clip = GetWrappedObjectOrNull<AnimationClip>(value);
    if (Animation* animation = GetWrappedObjectChecked<Animation>(self))
        animation->SetClip(clip);
}

void Animation_set_playAutomatically(MonoObject* self, ScriptingBool value)
{
    if (Animation* animation = GetWrappedObjectChecked<Animation>(self))
    {
        animation->SetPlayAutomatically(value != 0);
        // Marked dirty by the binding itself, after the new value is in place.
        animation->SetDirty();
    }
}

// Queues a clip by name and hands back the state that PlayQueuedByName returns, wrapped, or null
// if it returns none. The queue and mode numbers pass through without a range check here.
MonoObject* Animation_CrossFadeQueued(MonoObject* self, MonoString* animation, float fadeLength, int queue, int mode)
{
    const std::string name = ManagedStringToString(animation);
    Animation* component = GetWrappedObjectChecked<Animation>(self);
    return component != nullptr ? WrapState(component->PlayQueuedByName(name, fadeLength, queue, mode)) : nullptr;
}

MonoObject* Animation_PlayQueued(MonoObject* self, MonoString* animation, int queue, int mode)
{
    // Plain queueing is a queued cross-fade with a fade length of 0, so both share one path and
    // the same null results.
    return Animation_CrossFadeQueued(self, animation, 0.0f, queue, mode);
}

// The clip is resolved before the component.
void Animation_AddClip(MonoObject* self, MonoObject* clip, MonoString* newName, int firstFrame, int lastFrame,
                       ScriptingBool addLoopFrame)
{
    // The order decides which failure comes first: with a bad clip the function returns before the
    // component is even looked up.
    AnimationClip* added = GetWrappedObjectChecked<AnimationClip>(clip);
    if (added == nullptr)
        return;
    Animation* animation = GetWrappedObjectChecked<Animation>(self);
    if (animation != nullptr)
        animation->AddClip(*added, ManagedStringToString(newName), firstFrame, lastFrame, addLoopFrame != 0);
}

void Animation_RemoveClip(MonoObject* self, MonoObject* clip)
{
    // Same order as in Animation_AddClip, clip before component.
    AnimationClip* removed = GetWrappedObjectChecked<AnimationClip>(clip);
    if (removed == nullptr)
        return;
    if (Animation* animation = GetWrappedObjectChecked<Animation>(self))
        animation->RemoveClip(*removed);
}

MonoObject* Animation_GetState(MonoObject* self, MonoString* name)
{
    const std::string stateName = ManagedStringToString(name);
    Animation* animation = GetWrappedObjectChecked<Animation>(self);
    return animation != nullptr ? WrapState(animation->GetState(stateName)) : nullptr;
}

MonoObject* Animation_GetStateAtIndex(MonoObject* self, int index)
{
    Animation* animation = GetWrappedObjectChecked<Animation>(self);
    if (animation == nullptr)
        return nullptr;
    // Must run before GetStates so that the list is built when it is indexed.
    // Animation_GetStateCount does the same, which keeps a script's loop from 0 to count - 1 in
    // line with this list.
    animation->BuildAnimationStates();
    const std::vector<AnimationState*>& states = animation->GetStates();
    // With three states, 0 to 2 pass while -1 and 3 raise. The sign is tested before the cast, as
    // a negative int would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= states.size())
    {
        RaiseKorvaException("Animation State out of bounds!");
        return nullptr;
    }
    return WrapState(states[static_cast<size_t>(index)]);
}

int Animation_GetStateCount(MonoObject* self)
{
    Animation* animation = GetWrappedObjectChecked<Animation>(self);
    if (animation == nullptr)
        return 0;
    // Counts after building, so the result fits the indexes Animation_GetStateAtIndex accepts.
    animation->BuildAnimationStates();
    return static_cast<int>(animation->GetStates().size());
}

ScriptingBool AnimationState_get_enabled(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    // A failed lookup reads as false, alongside the exception already raised.
    return ToScriptingBool(state != nullptr && state->GetEnabled());
}

void AnimationState_set_enabled(MonoObject* self, ScriptingBool value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetEnabled(value != 0);
}

float AnimationState_get_weight(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    return state != nullptr ? state->GetWeight() : 0.0f;
}

// Set at once: no fade.
void AnimationState_set_weight(MonoObject* self, float value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetWeight(value);
}

int AnimationState_get_wrapMode(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    return state != nullptr ? state->GetWrapMode() : 0;
}

void AnimationState_set_wrapMode(MonoObject* self, int value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetWrapMode(value);
}

float AnimationState_get_time(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    // The time is converted to float for the script, so a long-running state can lose fine
    // precision if it counts in a wider type.
    return state != nullptr ? static_cast<float>(state->GetTime()) : 0.0f;
}

void AnimationState_set_time(MonoObject* self, float value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetTime(value);
}

float AnimationState_get_normalizedTime(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    // Time as a share of the length, not wrapped into 0 to 1 here: a time of 3 in a state of
    // length 2 gives 1.5.
    return state != nullptr ? static_cast<float>(state->GetTime()) / state->GetLength() : 0.0f;
}

void AnimationState_set_normalizedTime(MonoObject* self, float value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetTime(state->GetLength() * value);
}

float AnimationState_get_speed(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    return state != nullptr ? state->GetSpeed() : 0.0f;
}

void AnimationState_set_speed(MonoObject* self, float value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetSpeed(value);
}

float AnimationState_get_normalizedSpeed(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    // Speed divided by length, so a speed of 1 on a state of length 2 reads as 0.5, the share of
    // the state played per unit of time.
    return state != nullptr ? state->GetSpeed() / state->GetLength() : 0.0f;
}

void AnimationState_set_normalizedSpeed(MonoObject* self, float value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetSpeedKeepingEventCursor(state->GetLength() * value);
}

float AnimationState_get_length(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    return state != nullptr ? state->GetLength() : 0.0f;
}

int AnimationState_get_layer(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    return state != nullptr ? state->GetLayer() : 0;
}

// The component sorts its states again by layer before its next blend.
void AnimationState_set_layer(MonoObject* self, int value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetLayer(value);
}

MonoObject* AnimationState_get_clip(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    // The clip crosses as an ordinary object wrapper, not as the reference-counted kind that
    // states use.
    return state != nullptr ? GetOrCreateManagedWrapper(state->GetClip()) : nullptr;
}

MonoString* AnimationState_get_name(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    // A failed lookup gives a null string, not an empty one.
    return state != nullptr ? ToScriptingString(state->GetName()) : nullptr;
}

void AnimationState_set_name(MonoObject* self, MonoString* value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetName(ManagedStringToString(value));
}

int AnimationState_get_blendMode(MonoObject* self)
{
    const AnimationState* state = GetStateChecked(self);
    return state != nullptr ? state->GetBlendMode() : 0;
}

void AnimationState_set_blendMode(MonoObject* self, int value)
{
    if (AnimationState* state = GetStateChecked(self))
        state->SetBlendMode(value);
}

void AnimationState_AddMixingTransform(MonoObject* self, MonoObject* mix, ScriptingBool recursive)
{
    // The state is resolved first, so a bad state ends the call before the transform is examined.
    // Both must resolve before anything is added.
    AnimationState* state = GetStateChecked(self);
    if (state == nullptr)
        return;
    if (Transform* transform = GetWrappedObjectChecked<Transform>(mix))
        state->AddMixingTransform(*transform, recursive != 0);
}
} // namespace ScriptBindings
