// Run by hand: cmake --build build/release --target AnimationBlendBenchmarks &&
// ./build/release/Benchmarks/Animation/AnimationBlendBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

// One frame of an animation component with 60 bones and 4 states blended at
// once: every state advances, every bone's rotation is evaluated in each
// state, blended by weight and written into its transform, and the bones
// are told they moved. The reference is a plain loop over the same curves
// that evaluates them at the same times, blends them the same way and
// writes the results into an array. Goal: within 2.

namespace
{
constexpr int kBoneCount = 60;
constexpr int kStateCount = 4;
constexpr float kClipLength = 2.0f;
constexpr double kFrameTime = 1.0 / 60.0;

Quaternionf RotationAbout(int axis, float radians)
{
    Quaternionf q{0.0f, 0.0f, 0.0f, std::cos(radians * 0.5f)};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(radians * 0.5f);
    return q;
}

// Five keys per bone, different in every clip; looping curves.
AnimationClip* MakeClip(int clipIndex)
{
    auto* clip = CreateObject<AnimationClip>();
    clip->SetName("Clip" + std::to_string(clipIndex));
    const char* components[] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        AnimationCurve<float> curves[4];
        for (int k = 0; k < 5; ++k)
        {
            const float time = kClipLength * float(k) / 4.0f;
            const Quaternionf q =
                RotationAbout((bone + clipIndex) % 3, 0.3f * float((k + bone + clipIndex) % 5) - 0.6f);
            const float values[] = {q.x, q.y, q.z, q.w};
            for (int c = 0; c < 4; ++c)
            {
                Keyframe<float> key;
                key.time = time;
                key.value = values[c];
                curves[c].AddKey(key);
            }
        }
        for (int c = 0; c < 4; ++c)
        {
            curves[c].SetPreInfinity(kCurveInfinityRepeat);
            curves[c].SetPostInfinity(kCurveInfinityRepeat);
            clip->SetCurve("Bone" + std::to_string(bone), ClassIDs::kTransform, 0, components[c], &curves[c]);
        }
    }
    return clip;
}

struct Rig
{
    Rig()
    {
        InitializeEngineForBenchmarks();
        AnimationClip::SetChangedFunction(&AnimationState::OnClipChanged);
        root = CreateObject<GameObject>();
        auto* rootTransform = CreateObject<Transform>();
        rootTransform->ResetToDefaults();
        root->AttachComponent(*rootTransform);
        for (int bone = 0; bone < kBoneCount; ++bone)
        {
            auto* gameObject = CreateObject<GameObject>();
            gameObject->SetName("Bone" + std::to_string(bone));
            auto* transform = CreateObject<Transform>();
            transform->ResetToDefaults();
            gameObject->AttachComponent(*transform);
            transform->SetParent(rootTransform, false);
        }
        for (int i = 0; i < kStateCount; ++i)
            clips.push_back(MakeClip(i));
        animation = CreateObject<Animation>();
        animation->SetPlayAutomatically(false);
        root->AttachComponent(*animation);
        animation->SetClips(clips);
        animation->SetWrapMode(kWrapModeLoop);
        for (int i = 0; i < kStateCount; ++i)
            animation->Blend("Clip" + std::to_string(i), 0.25f + 0.1f * float(i), 0.0f);
    }
    ~Rig()
    {
        DestroyObject(root);
        for (AnimationClip* clip : clips)
            DestroyObject(clip);
        AnimationClip::SetChangedFunction(nullptr);
    }

    GameObject* root;
    Animation* animation;
    std::vector<AnimationClip*> clips;
};

void BM_AnimationFrame(benchmark::State& state)
{
    Rig rig;
    double now = 0.0;
    for (auto _ : state)
    {
        now += kFrameTime;
        rig.animation->UpdateAnimation(now);
    }
    state.SetItemsProcessed(state.iterations() * kBoneCount);
}
BENCHMARK(BM_AnimationFrame);

// The same curves, evaluated, blended and written by a plain loop that
// knows every state's weight and time beforehand.
void BM_PlainBlendLoop(benchmark::State& state)
{
    Rig rig;
    std::vector<AnimationCurve<Quaternionf>> curves;
    std::vector<float> weights;
    for (AnimationClip* clip : rig.clips)
    {
        for (const AnimationClip::QuaternionCurve& entry : clip->GetRotationCurves())
            curves.push_back(entry.curve);
    }
    float total = 0.0f;
    for (int i = 0; i < kStateCount; ++i)
        total += 0.25f + 0.1f * float(i);
    for (int i = 0; i < kStateCount; ++i)
        weights.push_back((0.25f + 0.1f * float(i)) / total);
    std::vector<Quaternionf> pose(kBoneCount);
    double now = 0.0;
    for (auto _ : state)
    {
        now += kFrameTime;
        const float time = std::fmod(static_cast<float>(now), kClipLength);
        for (int bone = 0; bone < kBoneCount; ++bone)
        {
            Quaternionf sum{0.0f, 0.0f, 0.0f, 0.0f};
            for (int s = 0; s < kStateCount; ++s)
            {
                const Quaternionf q = curves[size_t(s * kBoneCount + bone)].Evaluate(time);
                const float w = Dot(q, sum) < 0.0f ? -weights[size_t(s)] : weights[size_t(s)];
                sum = sum + q * w;
            }
            pose[size_t(bone)] = NormalizeSafe(sum);
        }
        benchmark::DoNotOptimize(pose.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBoneCount);
}
BENCHMARK(BM_PlainBlendLoop);
} // namespace
