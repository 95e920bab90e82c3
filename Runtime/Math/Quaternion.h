#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <type_traits>

// x, y, z, w in this order; w is the scalar part. A rotation has unit length
// and q and -q are the same rotation.
struct Quaternionf
{
    float x, y, z, w;

    // Exact, component-wise; -q is a different quaternion here.
    bool operator==(const Quaternionf&) const = default;

    // this = this·q.
    Quaternionf& operator*=(const Quaternionf& q);
};

static_assert(std::is_trivially_copyable_v<Quaternionf> && sizeof(Quaternionf) == 16);

inline constexpr Quaternionf kIdentityQuaternionf{0.0f, 0.0f, 0.0f, 1.0f};

// Hamilton product: a·b rotates by b first, then by a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Quaternionf operator-(const Quaternionf& q)
{
    return {-q.x, -q.y, -q.z, -q.w};
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
// No zero guard.
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return {q.x / s, q.y / s, q.z / s, q.w / s};
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Magnitude(const Quaternionf& q)
{
    return Sqrt(Dot(q, q));
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// No guard.
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}

// The identity when the length is below 0.00001.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < 0.00001f ? kIdentityQuaternionf : q / length;
}

inline bool ApproximatelyEqual(const Quaternionf& a, const Quaternionf& b, float epsilon)
{
    return ApproximatelyEqual(a.x, b.x, epsilon) && ApproximatelyEqual(a.y, b.y, epsilon) &&
           ApproximatelyEqual(a.z, b.z, epsilon) && ApproximatelyEqual(a.w, b.w, epsilon);
}

// Normalised linear interpolation along the shorter arc; t is not clamped and
// there is no guard against a zero result.
Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t);
// Spherical interpolation along the shorter arc; close rotations (dot at
// least 0.95) fall back to Lerp. The result is not normalised.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

// The axis is expected to be of unit length; angle in radians.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);

// The rotation matrix of a unit quaternion.
Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q);
// The same 3x3 with no translation and bottom row (0, 0, 0, 1).
Matrix4x4f QuaternionToMatrix4x4(const Quaternionf& q);
// The normalised quaternion of a rotation matrix.
Quaternionf Matrix3x3ToQuaternion(const Matrix3x3f& m);

// QuaternionToMatrix3x3(q)·v without building the matrix.
Vector3f RotateVector(const Quaternionf& q, const Vector3f& v);
