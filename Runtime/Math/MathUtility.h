#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Scalar helpers shared by every math record. All arithmetic is single
// precision; the tree is built without fused multiply-add so results are
// reproducible bit for bit.

inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kTwoPi = 6.2831855f;

inline float Sqrt(float x)
{
    return std::sqrt(x);
}
inline float Asin(float x)
{
    return std::asin(x);
}
inline float Atan2(float y, float x)
{
    return std::atan2(y, x);
}

// min when min > value, else max when max < value, else value.
inline float Clamp(float value, float min, float max)
{
    if (min > value)
        return min;
    if (max < value)
        return max;
    return value;
}

// A NaN comes back unchanged.
inline float Clamp01(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}

// On equality (and when b is NaN) the first argument wins.
inline float MinOf(float a, float b)
{
    return b < a ? b : a;
}
inline float MaxOf(float a, float b)
{
    return b > a ? b : a;
}

// Tolerant compare: |a - b| strictly below epsilon.
inline bool ApproximatelyEqual(float a, float b, float epsilon)
{
    return std::fabs(a - b) < epsilon;
}

// Halves round away from zero. x must lie within the int range.
inline int RoundToInt(float x)
{
    if (x > 0.0f)
        return static_cast<int>(x + 0.5f);
    return -static_cast<int>(0.5f - x);
}

inline int RoundProductToInt(float a, float b)
{
    return RoundToInt(a * b);
}

// Largest integer not above x, computed on the float's bits so the
// processor's rounding mode is never touched. x must lie within the int range.
inline int FloorfToInt(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    const uint32_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
    uint32_t integerPart = 0;
    bool hasFraction;
    if (exponent < 0)
    {
        hasFraction = (bits & 0x7FFFFFFFu) != 0;
    }
    else if (exponent <= 23)
    {
        const int shift = 23 - exponent;
        integerPart = mantissa >> shift;
        hasFraction = (mantissa & ((1u << shift) - 1u)) != 0;
    }
    else
    {
        integerPart = exponent <= 31 ? mantissa << (exponent - 23) : 0u;
        hasFraction = false;
    }
    if ((bits & 0x80000000u) == 0)
        return static_cast<int>(integerPart);
    // Wrap-around in unsigned arithmetic keeps INT_MIN representable.
    return static_cast<int>(0u - integerPart - (hasFraction ? 1u : 0u));
}

// Steps current towards target by at most maxDelta.
inline float MoveTowardsValue(float current, float target, float maxDelta)
{
    if (target > current)
        return current + MinOf(maxDelta, target - current);
    return current - MinOf(maxDelta, current - target);
}

// 0..1 to 0..255; halves round to even (127.5 gives 128) through the default
// rounding mode. A NaN gives 0 rather than an undefined conversion.
inline uint8_t NormalizedFloatToByte(float x)
{
    const float clamped = x > 0.0f ? (x > 1.0f ? 1.0f : x) : 0.0f;
    return static_cast<uint8_t>(std::nearbyint(clamped * 255.0f));
}
