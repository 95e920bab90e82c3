/*
 * Mixes the playing states of an Animation into one value per bound record and writes it to a
 * transform, a component field or a material. BlendRecords picks the normally blended states that
 * have a curve for a record, ComputeLayerWeights turns their layers and weights into shares, and
 * WriteRecord sums the curve values by those shares. AddAdditiveStates then adds on top of what
 * the transforms hold, so it belongs after BlendRecords. Between calls the results of earlier work
 * stay in the Animation: the blending mask, the mask in each record and the resolved materials.
 */
#include "Runtime/Animation/AnimationBlending.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/CurveBinder.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>

namespace
{
// Weights at or below this count as nothing, which also keeps the divisions away from zero.
constexpr float kWeightEpsilon = 0.0001f;
// Past this many states the per-record masks no longer fit.
constexpr size_t kMaskedStateLimit = 32;

bool IsTransformKind(int kind)
{
    return kind == kBindTransformRotation || kind == kBindTransformPosition || kind == kBindTransformScale;
}

// Gives null when the state has no curve array, when the array ends before this record, or when
// its entry is empty. The pointer is untyped: the record's kind decides whether it is cast to a
// quaternion, vector or float curve.
void* CurveOf(const AnimationState& state, size_t record)
{
    const BoundClipCurves* curves = state.GetCurveArray();
    return curves != nullptr && record < curves->curves.size() ? curves->curves[record] : nullptr;
}

// Up to the masked state limit the states and weights of one record live on
// the stack; beyond it on the heap.
struct Contributors
{
    // The capacity must cover every state that may be added, since nothing checks count against
    // it. Exactly 32 still fits the local arrays; 33 goes to the heap.
    explicit Contributors(size_t capacity)
    {
        if (capacity > kMaskedStateLimit)
        {
            heapStates.resize(capacity);
            heapWeights.resize(capacity);
            states = heapStates.data();
            weights = heapWeights.data();
        }
    }
    AnimationState* localStates[kMaskedStateLimit];
    float localWeights[kMaskedStateLimit];
    std::vector<AnimationState*> heapStates;
    std::vector<float> heapWeights;
    // These point into the object's own arrays by default, so a copy would still refer to the
    // arrays of the object it was copied from.
    AnimationState** states = localStates;
    float* weights = localWeights;
    size_t count = 0;
};
} // namespace

// The top layer takes its part of 1.0 first and each other state, in array order, takes from what
// is left; the results are then scaled to add up to 1. Two top states at 0.3 and a lower one at
// 0.5 leave 0.4 for the lower one, which gets 0.2; divided by the total of 0.8 that makes 0.375,
// 0.375 and 0.25.
void ComputeLayerWeights(const AnimationState* const* states, size_t count, int32_t topLayer, float* outWeights)
{
    // Group 0 is the top layer; every other state is a group of its own.
    float remaining = 1.0f;
    float topSum = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        if (states[i]->GetLayer() == topLayer)
            topSum += states[i]->GetWeight();
    }
    // A sum below 1 passes the rest down; a sum above 1 is scaled back and leaves nothing. Two top
    // states at weight 1 sum to 2, so each gets 0.5 and remaining becomes 0.
    auto takeGroup = [&remaining](float sum)
    {
        const float divisor = std::max(sum, 1.0f);
        const float factor = divisor > kWeightEpsilon ? remaining / divisor : 0.0f;
        remaining = std::max(remaining - remaining * sum, 0.0f);
        return factor;
    };
    // Has to come before the loop, because every call to takeGroup lowers what later groups can
    // get.
    const float topFactor = takeGroup(topSum);
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const float weight = states[i]->GetWeight();
        const float factor = states[i]->GetLayer() == topLayer ? topFactor : takeGroup(weight);
        outWeights[i] = weight * factor;
        total += outWeights[i];
    }
    for (size_t i = 0; i < count; ++i)
        outWeights[i] = total > kWeightEpsilon ? outWeights[i] / total : 0.0f;
}

void AnimationBlender::BlendRecords()
{
    std::vector<AnimationState*>& states = m_Animation.m_States;
    std::vector<BoundCurve>& records = m_Animation.m_Bindings.records;
    // Relies on the states being sorted with the highest layer first.
    const int32_t topLayer = states.empty() ? 0 : states.front()->GetLayer();
    auto blendsNormally = [](const AnimationState& state)
    { return state.IsBlending() && state.GetBlendMode() == AnimationState::kBlend; };

    if (states.size() < kMaskedStateLimit)
    {
        // Bit j stands for position j in m_States, so the masks hold only while the order of the
        // states and their curve arrays stay the same.
        uint32_t blending = 0;
        for (size_t j = 0; j < states.size(); ++j)
        {
            if (blendsNormally(*states[j]))
                blending |= 1u << j;
        }
        // The pass over all records and states runs only when the set of blending states changes;
        // otherwise the records keep their masks.
        if (blending != m_Animation.m_BlendingStateMask)
        {
            m_Animation.m_BlendingStateMask = blending;
            for (size_t i = 0; i < records.size(); ++i)
            {
                uint32_t mask = 0;
                for (size_t j = 0; j < states.size(); ++j)
                {
                    if ((blending & (1u << j)) && CurveOf(*states[j], i) != nullptr)
                        mask |= 1u << j;
                }
                records[i].stateMask = mask;
            }
        }
        // Checked after the masks are updated, so that the records do not keep bits of states that
        // have stopped. Targets keep their last values.
        if (blending == 0)
            return;
        Contributors contributors(0);
        uint32_t previousMask = 0;
        for (size_t i = 0; i < records.size(); ++i)
        {
            const uint32_t mask = records[i].stateMask;
            if (mask == 0)
                continue;
            // Neighbouring records often share the same contributors, so the shares are reused
            // until the mask changes. Starting at 0 makes the first record with a contributor
            // compute them, as empty masks were skipped above.
            if (mask != previousMask)
            {
                contributors.count = 0;
                for (size_t j = 0; j < states.size(); ++j)
                {
                    if (mask & (1u << j))
                        contributors.states[contributors.count++] = states[j];
                }
                ComputeLayerWeights(contributors.states, contributors.count, topLayer, contributors.weights);
                previousMask = mask;
            }
            WriteRecord(records[i], i, contributors.states, contributors.weights, contributors.count);
        }
        return;
    }

    Contributors contributors(states.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        contributors.count = 0;
        for (AnimationState* state : states)
        {
            if (blendsNormally(*state) && CurveOf(*state, i) != nullptr)
                contributors.states[contributors.count++] = state;
        }
        ComputeLayerWeights(contributors.states, contributors.count, topLayer, contributors.weights);
        // Packs the states that still have a share to the front, keeping their order, so that
        // fully covered lower layers cost no curve evaluation. With none left the record is not
        // written.
        size_t kept = 0;
        for (size_t j = 0; j < contributors.count; ++j)
        {
            if (contributors.weights[j] > kWeightEpsilon)
            {
                contributors.states[kept] = contributors.states[j];
                contributors.weights[kept] = contributors.weights[j];
                ++kept;
            }
        }
        if (kept != 0)
            WriteRecord(records[i], i, contributors.states, contributors.weights, kept);
    }
}

// Every state passed in must have a curve for this record, as the result of CurveOf is used
// without a check.
void AnimationBlender::WriteRecord(BoundCurve& record, size_t recordIndex, AnimationState* const* states,
                                   const float* weights, size_t count)
{
    switch (record.Kind())
    {
    case kBindTransformRotation:
    {
        Quaternionf sum{0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t j = 0; j < count; ++j)
        {
            auto* curve = static_cast<AnimationCurve<Quaternionf>*>(CurveOf(*states[j], recordIndex));
            const Quaternionf value = curve->Evaluate(states[j]->GetWrappedTime());
            // Both hemispheres name the same rotation; the sum must not
            // cancel through zero.
            const float weight = Dot(value, sum) < 0.0f ? -weights[j] : weights[j];
            sum = sum + value * weight;
        }
        // A weighted sum of unit quaternions is generally shorter than one, so it is brought back
        // to unit length before it is stored.
        static_cast<Transform*>(record.targetObject)->SetLocalRotationSilently(NormalizeSafe(sum));
        return;
    }
    case kBindTransformPosition:
    case kBindTransformScale:
    {
        Vector3f sum{0.0f, 0.0f, 0.0f};
        for (size_t j = 0; j < count; ++j)
        {
            auto* curve = static_cast<AnimationCurve<Vector3f>*>(CurveOf(*states[j], recordIndex));
            sum = sum + curve->Evaluate(states[j]->GetWrappedTime()) * weights[j];
        }
        auto* transform = static_cast<Transform*>(record.targetObject);
        if (record.Kind() == kBindTransformPosition)
            transform->SetLocalPositionSilently(sum);
        else
            transform->SetLocalScaleSilently(sum);
        return;
    }
    default:
    {
        float sum = 0.0f;
        for (size_t j = 0; j < count; ++j)
        {
            auto* curve = static_cast<AnimationCurve<float>*>(CurveOf(*states[j], recordIndex));
            sum += curve->Evaluate(states[j]->GetWrappedTime()) * weights[j];
        }
        // The value must be in place before FinishTarget, which may call AfterLoad on the object
        // just written.
        WriteFloat(record, sum);
        FinishTarget(recordIndex);
        return;
    }
    }
}

void AnimationBlender::WriteFloat(BoundCurve& record, float value)
{
    const int kind = record.Kind();
    if (kind == kBindFloat || kind == kBindBool)
    {
        WriteBoundField(*record.targetObject, record.address, record.managedOffset, kind, value);
        return;
    }
    // Without a material the value is dropped for this call; the next write tries to resolve it
    // again.
    Material* material = ResolveMaterial(record.materialIndex);
    if (material == nullptr)
        return;
    FastPropertyName property;
    property.index = record.PropertyIndex();
    switch (kind)
    {
    case kBindMaterialFloat:
        material->SetFloat(property, value);
        break;
    case kBindMaterialColor:
        material->SetColorComponent(property, record.Component(), value);
        break;
    case kBindMaterialTextureRotation:
        material->SetTextureRotation(property, value);
        break;
    case kBindMaterialScaleOffset:
        material->SetTextureScaleOffsetComponent(property, record.Component(), value);
        break;
    default:
        break;
    }
}

void AnimationBlender::FinishTarget(size_t recordIndex)
{
    const std::vector<BoundCurve>& records = m_Animation.m_Bindings.records;
    const BoundCurve& record = records[recordIndex];
    // Kinds from kBindMaterialFloat upward write into a Material, not into fields of the target,
    // so the order of the kind values matters here.
    if (record.Kind() >= kBindMaterialFloat)
        return;
    // Only the last record of a run of the same target tells it.
    if (recordIndex + 1 < records.size() && records[recordIndex + 1].targetObject == record.targetObject)
        return;
    record.targetObject->AfterLoad(kAfterLoadDefault);
    record.targetObject->SetDirty();
}

// Animated values go to the renderer's own instance, not to the shared material. Once resolved,
// the renderer's slot is not looked at again until the cached pointer is cleared; failures are not
// cached.
Material* AnimationBlender::ResolveMaterial(int materialIndex)
{
    BoundMaterial& bound = m_Animation.m_Bindings.materials[size_t(materialIndex)];
    if (bound.resolved != nullptr)
        return bound.resolved;
    Renderer& renderer = *bound.renderer;
    if (bound.index >= renderer.GetMaterialCount())
        return nullptr;
    Material* shared = PPtr<Material>(renderer.GetMaterial(bound.index)).Dereference();
    Material* instance = Material::GetInstantiatedMaterial(shared, &renderer);
    if (instance == nullptr)
        return nullptr;
    // The renderer must hold the new instance in that slot, or the animated values would not show
    // on it.
    if (instance != shared)
        renderer.SetMaterial(instance->GetInstanceID(), bound.index);
    bound.resolved = instance;
    return instance;
}

void AnimationBlender::AddAdditiveStates()
{
    std::vector<AnimationState*>& states = m_Animation.m_States;
    const bool anyAdditive =
        std::any_of(states.begin(), states.end(),
                    [](const AnimationState* state)
                    { return state->IsBlending() && state->GetBlendMode() == AnimationState::kAdditive; });
    if (!anyAdditive)
        return;
    std::vector<BoundCurve>& records = m_Animation.m_Bindings.records;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const int kind = records[i].Kind();
        if (!IsTransformKind(kind))
            continue;
        auto* transform = static_cast<Transform*>(records[i].targetObject);
        bool contributed = false;
        // Starts from the values the transform has now, which are the blended pose once
        // BlendRecords has run.
        Quaternionf rotation = transform->GetLocalRotation();
        Vector3f vector = kind == kBindTransformPosition ? transform->GetLocalPosition() : transform->GetLocalScale();
        for (AnimationState* state : states)
        {
            if (!state->IsBlending() || state->GetBlendMode() != AnimationState::kAdditive)
                continue;
            void* curve = CurveOf(*state, i);
            // Additive weights are clamped one by one and not shared out between layers, so two
            // states at 1 both add their full movement.
            const float weight = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            if (curve == nullptr || !(weight > kWeightEpsilon))
                continue;
            contributed = true;
            // Relative to the curve's first key: a clip adds how far it has
            // moved from where it starts.
            if (kind == kBindTransformRotation)
            {
                auto* typed = static_cast<AnimationCurve<Quaternionf>*>(curve);
                // The delta is the turn from the first key to the current pose, and Lerp from
                // identity scales it by the weight. It needs a curve with at least one key.
                const Quaternionf delta = Conjugate(typed->GetKey(0).value) * typed->Evaluate(state->GetWrappedTime());
                rotation = rotation * Lerp(kIdentityQuaternionf, delta, weight);
            }
            else
            {
                auto* typed = static_cast<AnimationCurve<Vector3f>*>(curve);
                // With a first key of 2, a current value of 5 and a weight of 0.5, this adds 1.5.
                vector = vector + (typed->Evaluate(state->GetWrappedTime()) - typed->GetKey(0).value) * weight;
            }
        }
        // Transforms that no additive state touches are not written again.
        if (!contributed)
            continue;
        if (kind == kBindTransformRotation)
            transform->SetLocalRotationSilently(NormalizeSafe(rotation));
        else if (kind == kBindTransformPosition)
            transform->SetLocalPositionSilently(vector);
        else
            transform->SetLocalScaleSilently(vector);
    }
}
