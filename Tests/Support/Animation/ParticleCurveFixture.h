#pragma once

#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// The three curves a particle renderer stores after its scalar fields,
// "m_HeightCurve", "m_WidthCurve" and "m_RotationCurve", over the particle's
// normalised age, written by hand in the stream form so readers of that
// layout can be checked against known values:
//   height   1 -> 3 with flat ends, clamped
//   width    0.5 -> 1.5 along a straight line, clamped
//   rotation 0 -> 360 along a straight line, repeating after age 1
struct StoredCurveKey
{
    float time;
    float value;
    float inSlope;
    float outSlope;
};

// A float curve's stream form: the key count, the keys, both infinities.
inline StoredBytes& AppendStoredFloatCurve(StoredBytes& bytes, std::initializer_list<StoredCurveKey> keys,
                                           int32_t preInfinity, int32_t postInfinity)
{
    bytes.Int(static_cast<int32_t>(keys.size()));
    for (const StoredCurveKey& key : keys)
        bytes.Float(key.time).Float(key.value).Float(key.inSlope).Float(key.outSlope);
    return bytes.Int(preInfinity).Int(postInfinity);
}

// Height, width and rotation curves in their stored order.
inline StoredBytes StoredParticleCurves(bool bigEndian)
{
    StoredBytes bytes(bigEndian);
    AppendStoredFloatCurve(bytes, {{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 3.0f, 0.0f, 0.0f}}, 2, 2);
    AppendStoredFloatCurve(bytes, {{0.0f, 0.5f, 1.0f, 1.0f}, {1.0f, 1.5f, 1.0f, 1.0f}}, 2, 2);
    AppendStoredFloatCurve(bytes, {{0.0f, 0.0f, 360.0f, 360.0f}, {1.0f, 360.0f, 360.0f, 360.0f}}, 2, 1);
    return bytes;
}

struct ParticleCurveSample
{
    float age;
    float height;
    float width;
    float rotation;
};

// What the stored curves evaluate to.
inline const std::vector<ParticleCurveSample>& ParticleCurveSamples()
{
    static const std::vector<ParticleCurveSample> samples = {
        {0.0f, 1.0f, 0.5f, 0.0f},        {0.25f, 1.3125f, 0.75f, 90.0f}, {0.5f, 2.0f, 1.0f, 180.0f},
        {1.0f, 3.0f, 1.5f, 360.0f},      {1.5f, 3.0f, 1.5f, 180.0f},     {-0.5f, 1.0f, 0.5f, 0.0f},
        {0.75f, 2.6875f, 1.25f, 270.0f},
    };
    return samples;
}
