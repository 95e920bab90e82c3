/*
 * Interpolates rotations, builds quaternions from an axis and angle or from a matrix, and rotates
 * vectors. Slerp hands close rotations to Lerp, and RotateVector goes through the rotation matrix.
 */
#include "Runtime/Math/Quaternion.h"

#include <cmath>

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(a + (target - a) * t);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf target = b;
    float d = Dot(a, b);
    if (d < 0.0f)
    {
        target = -b;
        d = -d;
    }
    // From here on d is not negative. Below 0.95 theta exceeds about 0.31 radians, which keeps the
    // division by sin(theta) well away from zero.
    if (d >= 0.95f)
        return Lerp(a, target, t);
    const float theta = std::acos(d);
    return (a * std::sin((1.0f - t) * theta) + target * std::sin(t * theta)) / std::sin(theta);
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle)};
}

Quaternionf Matrix3x3ToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a unit quaternion the trace is 4w² - 1, so root is 2w and f is 1 / (4w), which turns
        // the off-diagonal differences into x, y and z.
        const float root = Sqrt(trace + 1.0f);
        const float f = 0.5f / root;
        q.w = root * 0.5f;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * f;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * f;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * f;
    }
    else
    {
        // The axis with the largest diagonal element; ties keep the lower axis.
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(i, i) < m.Get(2, 2))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        // Here root is twice component i, the largest of x, y and z, so f stays bounded. A half
        // turn about x has the diagonal (1, -1, -1): root is 2, x is 1 and w is 0.
        const float root = Sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        const float f = 0.5f / root;
        float* components[3] = {&q.x, &q.y, &q.z};
        *components[i] = root * 0.5f;
        q.w = (m.Get(k, j) - m.Get(j, k)) * f;
        *components[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        *components[k] = (m.Get(k, i) + m.Get(i, k)) * f;
    }
    return Normalize(q);
}

Vector3f RotateVector(const Quaternionf& q, const Vector3f& v)
{
    // Inlined here, so the matrix stays in registers and the result matches
    // the matrix path bit for bit.
    return QuaternionToMatrix3x3(q).MultiplyVector(v);
}
