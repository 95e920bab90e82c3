#pragma once

#include "Runtime/Animation/AnimationCurve.h"

#include <initializer_list>

// Curves built key by key for the tests.
struct TestKey
{
    float time;
    float value;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
};

inline AnimationCurve<float> MakeCurve(std::initializer_list<TestKey> keys, int32_t preInfinity = kCurveInfinityClamp,
                                       int32_t postInfinity = kCurveInfinityClamp)
{
    AnimationCurve<float> curve;
    for (const TestKey& k : keys)
    {
        Keyframe<float> key;
        key.time = k.time;
        key.value = k.value;
        key.inSlope = k.inSlope;
        key.outSlope = k.outSlope;
        curve.AddKey(key);
    }
    curve.SetPreInfinity(preInfinity);
    curve.SetPostInfinity(postInfinity);
    return curve;
}

// Keys at 0 and 1 with values 0 and 1 and flat slopes: 3u^2 - 2u^3.
inline AnimationCurve<float> MakeEaseCurve(int32_t preInfinity = kCurveInfinityClamp,
                                           int32_t postInfinity = kCurveInfinityClamp)
{
    return MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}, preInfinity, postInfinity);
}

inline float Ease(float u)
{
    return 3.0f * u * u - 2.0f * u * u * u;
}

// Only a file can hold two keys of one time: a curve read from stored bytes
// whose keys (values 2 and 3) both lie at time 1, with both infinities
// given.
AnimationCurve<float> CurveOfZeroLengthRange(int32_t infinity);
