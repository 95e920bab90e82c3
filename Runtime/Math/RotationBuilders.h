#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The rotation that turns the direction of from into the direction of to; the
// identity when either vector is shorter than 0.00001.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);

// The rotation whose z axis is forward and whose y axis lies in the plane of
// forward and up. Returns false and leaves outMatrix unchanged when forward is
// (nearly) zero or parallel to up.
bool LookRotationMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& outMatrix);
// LookRotationMatrix as a quaternion; outRotation is unchanged on failure.
bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& outRotation);

// The rotation of angle radians about an axis of any length; an axis not
// longer than 1e-6 gives the identity, as there is no direction to turn about.
Quaternionf QuaternionFromAxisAngle(const Vector3f& axis, float angle);

// The axis and the angle in radians of a unit quaternion; an angle below
// 1e-6 has no meaningful axis and reports (1, 0, 0).
struct AxisAngle
{
    Vector3f axis;
    float angle;
};
AxisAngle QuaternionToAxisAngle(const Quaternionf& q);
