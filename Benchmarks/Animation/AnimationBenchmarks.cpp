// Run by hand: cmake --build build/release --target AnimationBenchmarks &&
// ./build/release/Benchmarks/Animation/AnimationBenchmarks
#include "Runtime/Animation/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Curve evaluation beside a bare Hermite polynomial over the same keys,
// whose loop knows the segment of every time (no search, no wrapping, no
// cache). Goal: within 1.5 inside the cached segment, within 3 when every
// call moves to another segment.

namespace
{
constexpr int kKeyCount = 20;
// Times per timing round: enough that the loop overhead is shared.
constexpr int kTimesPerRound = 256;

AnimationCurve<float> MakeTwentyKeyCurve(int32_t postInfinity)
{
    AnimationCurve<float> curve;
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe<float> key;
        key.time = float(i) * 0.5f + float(i % 3) * 0.05f;
        key.value = float((i * 7) % 5) - 2.0f;
        key.inSlope = float(i % 4) - 1.5f;
        key.outSlope = key.inSlope;
        curve.AddKey(key);
    }
    curve.SetPostInfinity(postInfinity);
    return curve;
}

// A time and the segment holding it (for the reference loop).
struct Sample
{
    float time;
    int segment;
};

// Times all inside segment 9.
std::vector<Sample> SamplesInsideOneSegment(const AnimationCurve<float>& curve)
{
    const float start = curve.GetKey(9).time;
    const float length = curve.GetKey(10).time - start;
    std::vector<Sample> samples;
    for (int i = 0; i < kTimesPerRound; ++i)
        samples.push_back({start + length * (float(i) + 0.5f) / float(kTimesPerRound), 9});
    return samples;
}

// Each time in the segment after the previous one's, round and round.
std::vector<Sample> SamplesChangingSegment(const AnimationCurve<float>& curve)
{
    std::vector<Sample> samples;
    for (int i = 0; i < kTimesPerRound; ++i)
    {
        const int segment = i % (kKeyCount - 1);
        const float start = curve.GetKey(segment).time;
        const float length = curve.GetKey(segment + 1).time - start;
        samples.push_back({start + length * 0.37f, segment});
    }
    return samples;
}

// Times beyond the last key, through several repetitions of the keys, each
// a little later than the one before; the reference is given the repeated
// time and its segment.
std::vector<Sample> SamplesRepeating(const AnimationCurve<float>& curve, std::vector<float>& wrappedTimes)
{
    const float begin = curve.GetKey(0).time;
    const float end = curve.GetKey(kKeyCount - 1).time;
    std::vector<Sample> samples;
    for (int i = 0; i < kTimesPerRound; ++i)
    {
        const float time = end + 0.05f + float(i) * 0.29f;
        const float wrapped = begin + (time - begin) - (end - begin) * std::floor((time - begin) / (end - begin));
        samples.push_back({time, curve.FindSegment(-1, wrapped)});
        wrappedTimes.push_back(wrapped);
    }
    return samples;
}

void TimeEvaluate(benchmark::State& state, AnimationCurve<float> curve, const std::vector<Sample>& samples)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Sample& sample : samples)
            sum += curve.Evaluate(sample.time);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(samples.size()));
}

// The reference: the Hermite form of the sample's segment, from the keys.
void TimeBareHermite(benchmark::State& state, const AnimationCurve<float>& curve, const std::vector<Sample>& samples,
                     const std::vector<float>& times)
{
    const std::vector<Keyframe<float>>& keys = curve.GetKeys();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const Keyframe<float>& k0 = keys[size_t(samples[i].segment)];
            const Keyframe<float>& k1 = keys[size_t(samples[i].segment) + 1];
            const float dt = k1.time - k0.time;
            const float u = (times[i] - k0.time) / dt;
            const float u2 = u * u;
            const float u3 = u2 * u;
            sum += (2.0f * u3 - 3.0f * u2 + 1.0f) * k0.value + (u3 - 2.0f * u2 + u) * dt * k0.outSlope +
                   (u3 - u2) * dt * k1.inSlope + (3.0f * u2 - 2.0f * u3) * k1.value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(samples.size()));
}

std::vector<float> TimesOf(const std::vector<Sample>& samples)
{
    std::vector<float> times;
    for (const Sample& sample : samples)
        times.push_back(sample.time);
    return times;
}

void BM_EvaluateInsideCachedSegment(benchmark::State& state)
{
    const AnimationCurve<float> curve = MakeTwentyKeyCurve(kCurveInfinityClamp);
    TimeEvaluate(state, curve, SamplesInsideOneSegment(curve));
}
BENCHMARK(BM_EvaluateInsideCachedSegment);

void BM_EvaluateInsideCachedSegment_BareHermite(benchmark::State& state)
{
    const AnimationCurve<float> curve = MakeTwentyKeyCurve(kCurveInfinityClamp);
    const std::vector<Sample> samples = SamplesInsideOneSegment(curve);
    TimeBareHermite(state, curve, samples, TimesOf(samples));
}
BENCHMARK(BM_EvaluateInsideCachedSegment_BareHermite);

void BM_EvaluateChangingSegment(benchmark::State& state)
{
    const AnimationCurve<float> curve = MakeTwentyKeyCurve(kCurveInfinityClamp);
    TimeEvaluate(state, curve, SamplesChangingSegment(curve));
}
BENCHMARK(BM_EvaluateChangingSegment);

void BM_EvaluateChangingSegment_BareHermite(benchmark::State& state)
{
    const AnimationCurve<float> curve = MakeTwentyKeyCurve(kCurveInfinityClamp);
    const std::vector<Sample> samples = SamplesChangingSegment(curve);
    TimeBareHermite(state, curve, samples, TimesOf(samples));
}
BENCHMARK(BM_EvaluateChangingSegment_BareHermite);

void BM_EvaluateRepeating(benchmark::State& state)
{
    const AnimationCurve<float> curve = MakeTwentyKeyCurve(kCurveInfinityRepeat);
    std::vector<float> wrapped;
    TimeEvaluate(state, curve, SamplesRepeating(curve, wrapped));
}
BENCHMARK(BM_EvaluateRepeating);

void BM_EvaluateRepeating_BareHermite(benchmark::State& state)
{
    const AnimationCurve<float> curve = MakeTwentyKeyCurve(kCurveInfinityRepeat);
    std::vector<float> wrapped;
    const std::vector<Sample> samples = SamplesRepeating(curve, wrapped);
    TimeBareHermite(state, curve, samples, wrapped);
}
BENCHMARK(BM_EvaluateRepeating_BareHermite);
} // namespace
