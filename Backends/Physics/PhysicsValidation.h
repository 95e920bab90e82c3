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
// The largest size, radius, height, centre offset or distance the layer
// takes, in metres. A hundred kilometres is more than any level needs, and
// keeps the squares and products Bullet forms of such lengths (volumes,
// inertia, bounds) far inside a float: a longer one, like a value that is
// not finite, is refused.
inline constexpr float kPhysicsMaxExtent = 1.0e5f;

// Finite and within the layer's range (false for a NaN).
inline bool IsSaneExtent(float value)
{
    return std::fabs(value) <= kPhysicsMaxExtent;
}
inline bool IsSaneExtent(const Vector3f& v)
{
    return IsSaneExtent(v.x) && IsSaneExtent(v.y) && IsSaneExtent(v.z);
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
    return IsSaneExtent(w.radius) && IsSaneExtent(w.suspensionTravel) && std::isfinite(w.suspension.spring) &&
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

// Logs the refusal of an argument of the named operation that is not
// finite, or a length beyond the layer's range.
void ReportInvalidPhysicsParameter(const char* operation);
