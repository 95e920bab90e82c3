#pragma once

#include <cstddef>
#include <cstdint>

class Animation;
class AnimationState;
class Material;
struct BoundCurve;

// The weights of the states that blend one record, in the component's state
// order: the states of the top layer present share what they take (at most
// all of it), every state below takes its weight of what is left, one after
// another, and the results are normalised. topLayer is the layer of the
// component's first state.
void ComputeLayerWeights(const AnimationState* const* states, size_t count, int32_t topLayer, float* outWeights);

// One sample of a component's states into its bound records. Lives for one
// Animation::Sample.
class AnimationBlender
{
public:
    explicit AnimationBlender(Animation& animation)
        : m_Animation(animation)
    {
    }

    void BlendRecords();
    void AddAdditiveStates();

private:
    // Writes the blend of the given states (weights in the same order) into
    // the record.
    void WriteRecord(BoundCurve& record, size_t recordIndex, AnimationState* const* states, const float* weights,
                     size_t count);
    void WriteFloat(BoundCurve& record, float value);
    // Once per run of records with the same target: it hears that its
    // values changed.
    void FinishTarget(size_t recordIndex);
    Material* ResolveMaterial(int materialIndex);

    Animation& m_Animation;
};
