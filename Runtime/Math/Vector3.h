#pragma once

#include "Runtime/Math/MathUtility.h"

#include <limits>
#include <type_traits>

// Three floats, x, y, z in this order in memory; arrays of them are
// contiguous floats.
struct Vector3f
{
    float x, y, z;

    // Exact, component-wise; see ApproximatelyEqual for the tolerant form.
    bool operator==(const Vector3f&) const = default;

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
};

static_assert(std::is_trivially_copyable_v<Vector3f> && sizeof(Vector3f) == 12);

inline constexpr Vector3f kZeroVector3f{0.0f, 0.0f, 0.0f};
// The bounds of an empty box start from here.
inline constexpr Vector3f kInfinityVector3f{std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::infinity()};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3f operator-(const Vector3f& v)
{
    return {-v.x, -v.y, -v.z};
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return {s * v.x, s * v.y, s * v.z};
}
// No zero guard.
inline Vector3f operator/(const Vector3f& v, float s)
{
    return {v.x / s, v.y / s, v.z / s};
}

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float SqrMagnitude(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float Magnitude(const Vector3f& v)
{
    return Sqrt(SqrMagnitude(v));
}

inline Vector3f CrossProduct(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// No guard: a zero vector gives NaNs.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}

// The zero vector when the length is not above 0.00001.
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : kZeroVector3f;
}

// t is not clamped.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float s = 1.0f - t;
    return {t * b.x + s * a.x, t * b.y + s * a.y, t * b.z + s * a.z};
}

// On equality the first operand's component is kept.
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return {MinOf(a.x, b.x), MinOf(a.y, b.y), MinOf(a.z, b.z)};
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return {MaxOf(a.x, b.x), MaxOf(a.y, b.y), MaxOf(a.z, b.z)};
}

inline Vector3f Abs(const Vector3f& v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Tolerant compare: every component strictly within epsilon.
inline bool ApproximatelyEqual(const Vector3f& a, const Vector3f& b, float epsilon)
{
    return ApproximatelyEqual(a.x, b.x, epsilon) && ApproximatelyEqual(a.y, b.y, epsilon) &&
           ApproximatelyEqual(a.z, b.z, epsilon);
}

// Moves current towards target by at most maxDistanceDelta; returns target
// exactly once it is within reach.
Vector3f Vector3MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta);

// A unit vector perpendicular to n (n need not be of unit length).
Vector3f OrthoNormalVector(const Vector3f& n);
