#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Euler angles are radians (x, y, z) and describe the rotation Y·X·Z: applied
// to a vector, first z about the z axis, then x about x, then y about y.
// Angles coming back from a rotation are wrapped once into about
// -0.0001 .. 2π.

Quaternionf EulerToQuaternion(const Vector3f& euler);

// Fills outEuler in every case. Returns false at the poles (looking straight
// up or down), where the whole turn about the vertical is put into y and z is 0.
bool Matrix3x3ToEuler(const Matrix3x3f& m, Vector3f& outEuler);

// Matrix3x3ToEuler of the quaternion's rotation matrix, ignoring the pole flag.
Vector3f QuaternionToEuler(const Quaternionf& q);

// Each component once: below -0.0001 it gains 2π; otherwise above 2π - 0.0001
// it loses 2π.
void WrapEulerAngles(Vector3f& euler);
