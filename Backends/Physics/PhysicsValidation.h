#pragma once

#include "Backends/Physics/PhysicsTypes.h"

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

inline bool IsFiniteTireFunction(const PhysicsTireFunction& f)
{
    return std::isfinite(f.extremumSlip) && std::isfinite(f.extremumValue) && std::isfinite(f.asymptoteSlip) &&
           std::isfinite(f.asymptoteValue) && std::isfinite(f.stiffnessFactor);
}
inline bool IsFiniteWheelDesc(const PhysicsWheelDesc& w)
{
    return std::isfinite(w.radius) && std::isfinite(w.suspensionTravel) && std::isfinite(w.suspension.spring) &&
           std::isfinite(w.suspension.damper) && std::isfinite(w.suspension.targetValue) &&
           std::isfinite(w.inverseWheelMass) && IsFiniteTireFunction(w.longitudinal) &&
           IsFiniteTireFunction(w.lateral) && std::isfinite(w.motorTorque) && std::isfinite(w.brakeTorque) &&
           std::isfinite(w.steerAngle);
}
// A wheel needs a radius and a mass; its travel may be none.
inline bool IsSizedWheelDesc(const PhysicsWheelDesc& w)
{
    return w.radius > 0.0f && w.suspensionTravel >= 0.0f && w.inverseWheelMass > 0.0f;
}

// Logs the refusal of a non-finite argument of the named operation.
void ReportInvalidPhysicsParameter(const char* operation);
