#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The engine's linear congruential generator. A seeded sequence replays
// identically: every draw advances the state by a fixed number of steps.
// A state belongs to one thread; nothing is locked.
struct RandomState
{
    int32_t seed;
};

// One step (seed·214013 + 2531011 modulo 2^32); returns the draw value, the 15
// bits (seed >> 16) & 0x7FFF of the new seed.
inline int RandomNextValue(RandomState& state)
{
    // Unsigned arithmetic: the step relies on wrap-around.
    const uint32_t next = static_cast<uint32_t>(state.seed) * 214013u + 2531011u;
    state.seed = static_cast<int32_t>(next);
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

// One step; a float from 0 to 1, both ends included.
inline float RandomUnitValue(RandomState& state)
{
    return static_cast<float>(RandomNextValue(state)) * 0.00003051851f;
}

// One step; u = 0 gives b and u = 1 gives a. Any finite bounds are safe.
float RandomRangeFloat(RandomState& state, float a, float b);

// a < b: a value from a up to but excluding b; a > b: from a down to but
// excluding b; a == b: a, without a step. Spans above 32768 are not covered.
// Any int bounds are safe.
int RandomRangeInt(RandomState& state, int a, int b);

// Two steps; uniform on the unit sphere.
Vector3f RandomPointOnUnitSphere(RandomState& state);
// Three steps; uniform in the unit ball.
Vector3f RandomPointInsideUnitSphere(RandomState& state);

// One step; on the unit circle at angle 2 pi (1 - u).
Vector2f RandomPointOnUnitCircle(RandomState& state);
// Two steps; a point on the unit circle scaled by the square root of 1 minus
// the second draw.
Vector2f RandomPointInsideUnitCircle(RandomState& state);
// Four steps; each draw u gives the component 1 - 2u of (x, y, z, w), the
// whole normalised (the identity when shorter than 0.00001) and negated when
// w is negative.
Quaternionf RandomRotation(RandomState& state);

// The process-wide state behind the script API's random functions, seeded
// from the current time on first use. Main thread only.
RandomState& GetScriptRandomState();
