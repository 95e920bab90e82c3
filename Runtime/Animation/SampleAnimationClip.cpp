/*
 * Evaluates a clip's curves at one wrapped time and writes the results straight into the objects
 * they name. Rotation, position, scale and float curves take the same path one after another:
 * CurveBinder resolves the key from the root transform, the curve is evaluated, the value is
 * written and Changed tells the object. No binding is held between calls, and a curve that does
 * not bind is skipped without stopping the rest.
 */
#include "Runtime/Animation/SampleAnimationClip.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationTime.h"
#include "Runtime/Animation/CurveBinder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
// Has to follow the write, so that AfterLoad works on the new value. It runs once per curve: a
// transform with three curves goes through it three times.
void Changed(Object& target)
{
    target.AfterLoad(kAfterLoadDefault);
    target.SetDirty();
}

} // namespace

void SampleAnimationClip(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode)
{
    Transform* root = gameObject.GetComponent<Transform>();
    if (root == nullptr)
        return;
    const float wrapped = WrapTime(time, clip.GetRange(), wrapMode);
    CurveTarget target;
    for (const AnimationClip::QuaternionCurve& entry : clip.GetRotationCurves())
    {
        // A curve with fewer than two keys leaves the value as it stands.
        if (entry.curve.GetKeyCount() < 2 ||
            !CurveBinder::BindCurve({ClassIDs::kTransform, entry.path, "m_LocalRotation", 0}, *root, target))
            continue;
        auto& curve = const_cast<AnimationCurve<Quaternionf>&>(entry.curve);
        auto* transform = static_cast<Transform*>(target.targetObject);
        // Blending components does not keep unit length: halfway between (0,0,0,1) and (0,0,1,0)
        // lies (0,0,0.5,0.5), of length about 0.707.
        transform->SetLocalRotationSilently(NormalizeSafe(curve.Evaluate(wrapped)));
        Changed(*transform);
    }
    for (const AnimationClip::Vector3Curve& entry : clip.GetPositionCurves())
    {
        if (entry.curve.GetKeyCount() < 2 ||
            !CurveBinder::BindCurve({ClassIDs::kTransform, entry.path, "m_LocalPosition", 0}, *root, target))
            continue;
        auto& curve = const_cast<AnimationCurve<Vector3f>&>(entry.curve);
        auto* transform = static_cast<Transform*>(target.targetObject);
        transform->SetLocalPositionSilently(curve.Evaluate(wrapped));
        Changed(*transform);
    }
    for (const AnimationClip::Vector3Curve& entry : clip.GetScaleCurves())
    {
        if (entry.curve.GetKeyCount() < 2 ||
            !CurveBinder::BindCurve({ClassIDs::kTransform, entry.path, "m_LocalScale", 0}, *root, target))
            continue;
        auto& curve = const_cast<AnimationCurve<Vector3f>&>(entry.curve);
        auto* transform = static_cast<Transform*>(target.targetObject);
        transform->SetLocalScaleSilently(curve.Evaluate(wrapped));
        Changed(*transform);
    }
    for (const AnimationClip::FloatCurve& entry : clip.GetFloatCurves())
    {
        if (entry.curve.GetKeyCount() < 2 ||
            !CurveBinder::BindCurve({entry.classID, entry.path, entry.attribute, entry.script.GetInstanceID()}, *root,
                                    target))
            continue;
        // The kind sits in the low four bits, so 0x25 would give 5; the higher bits are dropped
        // before comparing.
        const int kind = target.packedKind & 0xF;
        if (kind != kBindFloat && kind != kBindBool)
            continue;
        WriteBoundField(*target.targetObject, target.address, target.managedOffset, kind,
                        const_cast<AnimationCurve<float>&>(entry.curve).Evaluate(wrapped));
        Changed(*target.targetObject);
    }
}
