/*
 * Shapes raw generator draws into ranges, points on or in circles and spheres, and rotations. Each
 * function advances the state passed in, so the order of calls and of draws within a function
 * determines a seeded sequence.
 */
#include "Runtime/Math/Random.h"

#include <cmath>
#include <ctime>

float RandomRangeFloat(RandomState& state, float a, float b)
{
    const float u = RandomUnitValue(state);
    return (1.0f - u) * b + u * a;
}

int RandomRangeInt(RandomState& state, int a, int b)
{
    if (a == b)
        return a;
    // The span and the offset are computed in unsigned arithmetic, so bounds
    // as far apart as INT_MIN and INT_MAX neither overflow nor leave the range.
    const uint32_t draw = static_cast<uint32_t>(RandomNextValue(state));
    if (a < b)
    {
        const uint32_t span = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
        // The remainder stays below span, so b is not reached: a = 2, b = 5 and draw 7 give 2 + 7
        // % 3 = 3.
        return static_cast<int>(static_cast<uint32_t>(a) + draw % span);
    }
    const uint32_t span = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    return static_cast<int>(static_cast<uint32_t>(a) - draw % span);
}

Vector3f RandomPointOnUnitSphere(RandomState& state)
{
    // Bands of equal height on a sphere have equal area, so an evenly drawn z spreads the points
    // evenly.
    const float z = 1.0f - 2.0f * RandomUnitValue(state);
    const float angle = RandomRangeFloat(state, 0.0f, kTwoPi);
    const float r = Sqrt(1.0f - z * z);
    return {std::cos(angle) * r, std::sin(angle) * r, z};
}

Vector3f RandomPointInsideUnitSphere(RandomState& state)
{
    const Vector3f onSphere = RandomPointOnUnitSphere(state);
    // Volume grows with the cube of the radius, hence the cube root: a draw of 0.125 gives radius
    // 0.5.
    return onSphere * std::pow(RandomUnitValue(state), 0.33333334f);
}

Vector2f RandomPointOnUnitCircle(RandomState& state)
{
    const float angle = RandomRangeFloat(state, 0.0f, kTwoPi);
    return {std::cos(angle), std::sin(angle)};
}

Vector2f RandomPointInsideUnitCircle(RandomState& state)
{
    const Vector2f onCircle = RandomPointOnUnitCircle(state);
    // Area grows with the square of the radius; a draw of 0.75 gives scale 0.5.
    const float scale = Sqrt(1.0f - RandomUnitValue(state));
    return {onCircle.x * scale, onCircle.y * scale};
}

Quaternionf RandomRotation(RandomState& state)
{
    Quaternionf q;
    q.x = 1.0f - 2.0f * RandomUnitValue(state);
    q.y = 1.0f - 2.0f * RandomUnitValue(state);
    q.z = 1.0f - 2.0f * RandomUnitValue(state);
    q.w = 1.0f - 2.0f * RandomUnitValue(state);
    q = NormalizeSafe(q);
    return q.w < 0.0f ? Quaternionf{-q.x, -q.y, -q.z, -q.w} : q;
}

RandomState& GetScriptRandomState()
{
    // Initialised once, on the first call; the unsigned cast keeps the low 32 bits of the time.
    static RandomState state{static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)))};
    return state;
}
