#pragma once

#include "PlatformDependent/Physics/PhysicsTypes.h"

#include <cmath>

// Checks every implementation of the rigid-body layer makes before a number
// reaches its solver: a NaN or an infinity there spreads to every body it
// touches.

inline bool IsFiniteValue(float value)
{
    return std::isfinite(value);
}
inline bool IsFiniteValue(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFiniteValue(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// A rotation must also have a length: a zero quaternion rotates nothing.
inline bool IsValidPose(const PhysicsPose& pose)
{
    const Quaternionf& q = pose.rotation;
    return IsFiniteValue(pose.position) && IsFiniteValue(q) && q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f;
}

// Logs the refusal of a non-finite argument of the named operation.
void ReportInvalidPhysicsParameter(const char* operation);
