#pragma once

#include "Backends/Physics/PhysicsJointTypes.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// The small records joints are set up with, as components, files and
// scripts hold them: angles in degrees (per second for velocities). The
// rigid-body layer takes radians.

inline float JointDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * kPi;
}

inline float JointRadiansToDegrees(float radians)
{
    return radians * 0.5f / kPi * 360.0f;
}

// An infinite break limit reaches the layer as the largest finite float.
inline float JointBreakLimitForLayer(float limit)
{
    return limit == std::numeric_limits<float>::infinity() ? kPhysicsUnbreakable : limit;
}

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    // An angle in degrees for a hinge.
    float targetPosition = 0.0f;

    bool operator==(const JointSpring&) const = default;
    static const char* GetTypeString() { return "JointSpring"; }
    static constexpr int kMinimumStreamSize = 12;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", kFieldFlagSetting);
        transfer.Transfer(damper, "damper", kFieldFlagSetting);
        transfer.Transfer(targetPosition, "targetPosition", kFieldFlagSetting);
    }
};

struct JointMotor
{
    // Degrees per second.
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;

    bool operator==(const JointMotor&) const = default;
    static const char* GetTypeString() { return "JointMotor"; }
    static constexpr int kMinimumStreamSize = 12;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", kFieldFlagSetting);
        transfer.Transfer(force, "force");
        transfer.TransferWithTypeName(freeSpin, "freeSpin", "int", kFieldFlagToggle);
    }
};

// Degrees. The hardness values are not stored: a loaded record keeps the
// ones it had.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;

    bool operator==(const JointLimits&) const = default;
    static const char* GetTypeString() { return "JointLimits"; }
    static constexpr int kMinimumStreamSize = 16;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", kFieldFlagSetting);
        transfer.Transfer(max, "max", kFieldFlagSetting);
        transfer.Transfer(minBounce, "minBounce", kFieldFlagSetting);
        transfer.Transfer(maxBounce, "maxBounce", kFieldFlagSetting);
    }
};

// A limit with a soft edge: degrees for turns, a distance for moves.
struct SoftJointLimit
{
    float limit = 0.0f;
    float bouncyness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    bool operator==(const SoftJointLimit&) const = default;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    static constexpr int kMinimumStreamSize = 16;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", kFieldFlagSetting);
        transfer.Transfer(bouncyness, "bouncyness", kFieldFlagSetting);
        transfer.Transfer(spring, "spring", kFieldFlagSetting);
        transfer.Transfer(damper, "damper", kFieldFlagSetting);
    }
};

struct JointDrive
{
    int32_t mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 0.0f;

    bool operator==(const JointDrive&) const = default;
    static const char* GetTypeString() { return "JointDrive"; }
    static constexpr int kMinimumStreamSize = 16;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeName(mode, "mode", "int", kFieldFlagSetting);
        transfer.Transfer(positionSpring, "positionSpring", kFieldFlagSetting);
        transfer.Transfer(positionDamper, "positionDamper", kFieldFlagSetting);
        transfer.Transfer(maximumForce, "maximumForce", kFieldFlagSetting);
    }
};

// Joints refuse a record with a number that is not finite, as the layer
// refuses such a descriptor.
inline bool IsFiniteRecord(const JointSpring& s)
{
    return std::isfinite(s.spring) && std::isfinite(s.damper) && std::isfinite(s.targetPosition);
}
inline bool IsFiniteRecord(const JointMotor& m)
{
    return std::isfinite(m.targetVelocity) && std::isfinite(m.force);
}
inline bool IsFiniteRecord(const JointLimits& l)
{
    return std::isfinite(l.min) && std::isfinite(l.minBounce) && std::isfinite(l.minHardness) && std::isfinite(l.max) &&
           std::isfinite(l.maxBounce) && std::isfinite(l.maxHardness);
}
inline bool IsFiniteRecord(const SoftJointLimit& l)
{
    return std::isfinite(l.limit) && std::isfinite(l.bouncyness) && std::isfinite(l.spring) && std::isfinite(l.damper);
}
inline bool IsFiniteRecord(const JointDrive& d)
{
    return std::isfinite(d.positionSpring) && std::isfinite(d.positionDamper) && std::isfinite(d.maximumForce);
}

inline PhysicsSoftLimit LinearLimitForLayer(const SoftJointLimit& limit)
{
    return {limit.limit, limit.bouncyness, limit.spring, limit.damper};
}

inline PhysicsSoftLimit AngularLimitForLayer(const SoftJointLimit& limit)
{
    return {JointDegreesToRadians(limit.limit), limit.bouncyness, limit.spring, limit.damper};
}

// The two ends of a twist in order, each record kept whole.
inline PhysicsSoftLimitPair TwistLimitsForLayer(const SoftJointLimit& low, const SoftJointLimit& high)
{
    PhysicsSoftLimitPair pair{AngularLimitForLayer(low), AngularLimitForLayer(high)};
    if (pair.high.value < pair.low.value)
        std::swap(pair.low, pair.high);
    return pair;
}

inline PhysicsDrive DriveForLayer(const JointDrive& drive)
{
    return {drive.mode, drive.positionSpring, drive.positionDamper, drive.maximumForce};
}
