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
