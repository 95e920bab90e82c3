/*
 * Lets scripts build, edit and sample a float curve owned by their managed wrapper. Init attaches
 * a new native curve and Cleanup frees it; between the two, members reach it through CheckedCurve
 * and, where they take an index, CheckKeyIndex. Both helpers report a failure by raising and then
 * return normally, so each member still tests the outcome and returns a fallback. Whole key arrays
 * are copied in either direction.
 */
#include "Runtime/Export/AnimationsBindings.gen.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Export/ScriptAnimationCurve.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"

#include <memory>
#include <vector>

// KorvaEngine.AnimationCurve: every member works on the wrapper's own float
// curve (Runtime/Export/ScriptAnimationCurve.h). A wrapper without one, as
// after its finaliser ran, raises NullReferenceException; a key index
// outside the keys raises IndexOutOfRangeException. Managed keys have the
// engine's 16-byte layout.

namespace
{
using Key = Keyframe<float>;

// The wrapper's curve, or raised.
class CheckedCurve : public ScriptCurveAccess
{
public:
    // The object is fully built even when it raises, so a caller must test Get() before using the
    // curve.
    explicit CheckedCurve(MonoObject* self)
        : ScriptCurveAccess(self)
    {
        if (Get() == nullptr)
            RaiseNullReferenceException();
    }
};

// With three keys, 0 to 2 pass; on an empty curve every index raises. It takes a reference, so
// callers test for a null curve first.
bool CheckKeyIndex(const AnimationCurve<float>& curve, int index)
{
    if (index >= 0 && index < curve.GetKeyCount())
        return true;
    RaiseIndexOutOfRangeException("");
    return false;
}

// Replaces the keys by the array's, in time order; null leaves none.
void AssignKeys(AnimationCurve<float>& curve, MonoArray* keys)
{
    const size_t count = GetManagedArrayLength(keys);
    // The data pointer is asked for only when there are elements. Otherwise both ends of the range
    // are null, which makes a valid empty vector.
    const Key* first = count != 0 ? GetManagedArrayData<Key>(keys) : nullptr;
    curve.SetKeys(std::vector<Key>(first, first + count));
}
} // namespace

namespace ScriptBindings
{
void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    auto curve = std::make_unique<AnimationCurve<float>>();
    if (keys != nullptr)
        AssignKeys(*curve, keys);
    // The curve gets its keys before it is attached, and the move hands its ownership over.
    AttachScriptCurve(self, std::move(curve));
}

void AnimationCurve_Cleanup(MonoObject* self)
{
    // Skips CheckedCurve, so this function itself raises nothing for a wrapper that has no curve.
    FreeScriptCurve(self);
}

void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    CheckedCurve curve(self);
    if (curve.Get() != nullptr)
        AssignKeys(*curve.Get(), keys);
}

float AnimationCurve_Evaluate(MonoObject* self, float time)
{
    CheckedCurve curve(self);
    return curve.Get() != nullptr ? curve->Evaluate(time) : 0.0f;
}

int AnimationCurve_AddKey(MonoObject* self, float time, float value)
{
    CheckedCurve curve(self);
    // Takes only a time and a value, leaving the tangents to AddKeySmooth;
    // AnimationCurve_AddKey_Internal takes a complete key instead. In both, -1 accompanies a
    // missing curve.
    return curve.Get() != nullptr ? curve->AddKeySmooth(time, value) : -1;
}

int AnimationCurve_AddKey_Internal(MonoObject* self, Keyframe<float> key)
{
    CheckedCurve curve(self);
    return curve.Get() != nullptr ? curve->AddKey(key) : -1;
}

int AnimationCurve_MoveKey(MonoObject* self, int index, Keyframe<float> key)
{
    CheckedCurve curve(self);
    // The null test must stay first, since the index check dereferences the curve.
    if (curve.Get() == nullptr || !CheckKeyIndex(*curve.Get(), index))
        return -1;
    // Returns the curve's own answer, which a script should use in place of the index it passed.
    return curve->MoveKey(index, key);
}

void AnimationCurve_RemoveKey(MonoObject* self, int index)
{
    CheckedCurve curve(self);
    if (curve.Get() != nullptr && CheckKeyIndex(*curve.Get(), index))
        curve->RemoveKey(index);
}

int AnimationCurve_get_length(MonoObject* self)
{
    CheckedCurve curve(self);
    return curve.Get() != nullptr ? curve->GetKeyCount() : 0;
}

Keyframe<float> AnimationCurve_GetKey_Internal(MonoObject* self, int index)
{
    CheckedCurve curve(self);
    if (curve.Get() == nullptr || !CheckKeyIndex(*curve.Get(), index))
        return {};
    return curve->GetKey(index);
}

MonoArray* AnimationCurve_GetKeys(MonoObject* self)
{
    const MonoManager* manager = GetMonoManager();
    // A missing manager or key class gives null without an exception, unlike a missing curve.
    MonoClass* keyframe = manager != nullptr ? manager->GetCommonClasses().keyframe : nullptr;
    CheckedCurve curve(self);
    if (curve.Get() == nullptr || keyframe == nullptr)
        return nullptr;
    const std::vector<Key>& keys = curve->GetKeys();
    return NewManagedArrayFromData(keys.data(), keys.size(), keyframe);
}

void AnimationCurve_SmoothTangents(MonoObject* self, int index, float weight)
{
    CheckedCurve curve(self);
    // A bad index raises and leaves the tangents as they were.
    if (curve.Get() != nullptr && CheckKeyIndex(*curve.Get(), index))
        curve->SmoothTangents(index, weight);
}

int AnimationCurve_get_preWrapMode(MonoObject* self)
{
    CheckedCurve curve(self);
    // Wrap modes cross as plain integers; the 0 here only accompanies the raised exception.
    return curve.Get() != nullptr ? curve->GetPreWrapMode() : 0;
}

void AnimationCurve_set_preWrapMode(MonoObject* self, int value)
{
    CheckedCurve curve(self);
    if (curve.Get() != nullptr)
        curve->SetPreWrapMode(value);
}

int AnimationCurve_get_postWrapMode(MonoObject* self)
{
    CheckedCurve curve(self);
    return curve.Get() != nullptr ? curve->GetPostWrapMode() : 0;
}

void AnimationCurve_set_postWrapMode(MonoObject* self, int value)
{
    CheckedCurve curve(self);
    if (curve.Get() != nullptr)
        curve->SetPostWrapMode(value);
}
} // namespace ScriptBindings
