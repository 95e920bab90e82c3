/*
 * Builds rotations from directions or an axis and angle, and splits a quaternion back into axis
 * and angle. The direction-based builders assemble a matrix first and convert it with
 * Matrix3x3ToQuaternion; inputs too short to give a direction are caught before any division.
 */
#include "Runtime/Math/RotationBuilders.h"

#include <algorithm>
#include <cmath>

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < 0.00001f || toLength < 0.00001f)
        return kIdentityQuaternionf;
    Matrix3x3f m;
    m.SetFromToRotation(from / fromLength, to / toLength);
    return Matrix3x3ToQuaternion(m);
}

bool LookRotationMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& outMatrix)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 0.00001f)
        return false;
    const Vector3f z = forward / forwardLength;

    const Vector3f right = CrossProduct(up, z);
    const float rightLength = Magnitude(right);
    // This length is that of up times the sine of its angle to forward, so a very short up fails
    // here as well as a parallel one.
    if (rightLength < 0.00001f)
        return false;
    const Vector3f x = right / rightLength;

    const Vector3f y = CrossProduct(z, x);
    // Written as a negated comparison so that a NaN length also fails.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 0.000001f))
        return false;

    outMatrix.SetColumns(x, y, z);
    return true;
}

bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& outRotation)
{
    Matrix3x3f m;
    if (!LookRotationMatrix(forward, up, m))
        return false;
    outRotation = Matrix3x3ToQuaternion(m);
    return true;
}

Quaternionf QuaternionFromAxisAngle(const Vector3f& axis, float angle)
{
    const float length = Magnitude(axis);
    if (length <= 0.000001f)
        return kIdentityQuaternionf;
    return AxisAngleToQuaternion(axis / length, angle);
}

AxisAngle QuaternionToAxisAngle(const Quaternionf& q)
{
    // Rounding can leave a normalised w just outside [-1, 1], where acos has
    // no value.
    const float w = std::clamp(q.w, -1.0f, 1.0f);
    const float angle = 2.0f * std::acos(w);
    if (std::fabs(angle) < 0.000001f)
        return {{1.0f, 0.0f, 0.0f}, angle};
    // The vector part is the axis times sin(angle / 2), and the root equals that sine: (0, 0.7071,
    // 0, 0.7071) gives the y axis and about 1.5708.
    return {Vector3f{q.x, q.y, q.z} / Sqrt(1.0f - w * w), angle};
}
