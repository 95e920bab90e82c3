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

// The rotation matrix of a unit quaternion. Inline, as every matrix built
// from a rotation starts here and a call would cost as much as the work. The
// doubled components make each product do the work of 2·(a·b) with the same
// result: doubling is exact.
inline Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {
        {1.0f - (yy + zz), xy + wz, xz - wy, xy - wz, 1.0f - (xx + zz), yz + wx, xz + wy, yz - wx, 1.0f - (xx + yy)}};
}

// The same 3x3 with no translation and bottom row (0, 0, 0, 1); both agree bit
// for bit.
inline Matrix4x4f QuaternionToMatrix4x4(const Quaternionf& q)
{
    const Matrix3x3f r = QuaternionToMatrix3x3(q);
    return {{r.data[0], r.data[1], r.data[2], 0.0f, r.data[3], r.data[4], r.data[5], 0.0f, r.data[6], r.data[7],
             r.data[8], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

// T·R, as Matrix4x4f::SetTR builds it; inline for callers that build one per
// call from a position and rotation they were handed.
inline Matrix4x4f TranslationRotationMatrix(const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f matrix = QuaternionToMatrix4x4(rotation);
    matrix.data[12] = position.x;
    matrix.data[13] = position.y;
    matrix.data[14] = position.z;
    return matrix;
}

// The normalised quaternion of a rotation matrix.
Quaternionf Matrix3x3ToQuaternion(const Matrix3x3f& m);

// QuaternionToMatrix3x3(q)·v without building the matrix.
Vector3f RotateVector(const Quaternionf& q, const Vector3f& v);
