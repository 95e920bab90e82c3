#pragma once

#include "Runtime/Math/Vector3.h"

// Helpers that turn one direction towards another.

// Spherical interpolation of directions with linearly interpolated length;
// t is not clamped. Vectors shorter than 0.00001 or (nearly) parallel are
// interpolated linearly; opposite ones turn about OrthoNormalVector(a).
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t);

// Turns current towards target by at most maxRadiansDelta and moves its length
// towards the target's by at most maxMagnitudeDelta. Negative deltas turn or
// scale away from the target.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);

// In place: a becomes unit length ((1, 0, 0) when it was too short) and b unit
// length and perpendicular to a.
void OrthoNormalize2(Vector3f& a, Vector3f& b);
// As OrthoNormalize2, then c unit length and perpendicular to both.
void OrthoNormalize3(Vector3f& a, Vector3f& b, Vector3f& c);
