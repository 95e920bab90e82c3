#pragma once

#include "Backends/Physics/PhysicsTypes.h"

#include <array>
#include <cstdint>
#include <limits>

// Joints of the rigid-body layer, in the SDK's terms: a joint ties actor 0
// to actor 1 (or to the world when actor 1 is invalid) through a frame on
// each, given as an anchor, an axis and a normal in that actor's frame (in
// world space for the world). Angles are radians.

using PhysicsJointHandle = PhysicsHandle<struct PhysicsJointTag>;

// The descriptor type values of the SDK.
enum class PhysicsJointKind : uint8_t
{
    Revolute = 1,
    Distance = 6,
    SixDof = 9,
};

enum PhysicsJointState : uint32_t
{
    kPhysicsJointUnbound = 0,
    kPhysicsJointSimulating = 1,
    kPhysicsJointBroken = 2,
};

// What an unbreakable joint carries as its break limits.
inline constexpr float kPhysicsUnbreakable = std::numeric_limits<float>::max();

struct PhysicsJointLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;

    bool operator==(const PhysicsJointLimit&) const = default;
};

struct PhysicsJointLimitPair
{
    PhysicsJointLimit low;
    PhysicsJointLimit high;

    bool operator==(const PhysicsJointLimitPair&) const = default;
};

struct PhysicsMotor
{
    // Radians per second.
    float velocityTarget = 0.0f;
    float maxForce = 0.0f;
    int32_t freeSpin = 0;

    bool operator==(const PhysicsMotor&) const = default;
};

struct PhysicsSoftLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;

    bool operator==(const PhysicsSoftLimit&) const = default;
};

struct PhysicsSoftLimitPair
{
    PhysicsSoftLimit low;
    PhysicsSoftLimit high;

    bool operator==(const PhysicsSoftLimitPair&) const = default;
};

// Drive types: bit 1 drives towards a position, bit 2 towards a velocity.
struct PhysicsDrive
{
    int32_t driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = kPhysicsUnbreakable;

    bool operator==(const PhysicsDrive&) const = default;
};

enum PhysicsRevoluteFlags : uint32_t
{
    kPhysicsRevoluteLimitEnabled = 1,
    kPhysicsRevoluteMotorEnabled = 2,
    kPhysicsRevoluteSpringEnabled = 4,
};

enum PhysicsDistanceFlags : uint32_t
{
    kPhysicsDistanceMaxEnabled = 1,
    kPhysicsDistanceMinEnabled = 2,
    kPhysicsDistanceSpringEnabled = 4,
};

enum PhysicsJointMotion : int32_t
{
    kPhysicsMotionLocked = 0,
    kPhysicsMotionLimited = 1,
    kPhysicsMotionFree = 2,
};

// Six-degree-of-freedom flag: one slerp drive instead of twist and swing.
inline constexpr uint32_t kPhysicsSixDofSlerpDrive = 1;

struct PhysicsRevoluteDesc
{
    PhysicsJointLimitPair limit;
    PhysicsMotor motor;
    PhysicsSpring spring;
    uint32_t flags = 0;

    bool operator==(const PhysicsRevoluteDesc&) const = default;
};

struct PhysicsDistanceDesc
{
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    PhysicsSpring spring;
    uint32_t flags = 0;

    bool operator==(const PhysicsDistanceDesc&) const = default;
};

// Twist turns about the frame's axis, swing 1 about its normal, swing 2
// about axis x normal.
struct PhysicsSixDofDesc
{
    int32_t xMotion = kPhysicsMotionFree;
    int32_t yMotion = kPhysicsMotionFree;
    int32_t zMotion = kPhysicsMotionFree;
    int32_t twistMotion = kPhysicsMotionFree;
    int32_t swing1Motion = kPhysicsMotionFree;
    int32_t swing2Motion = kPhysicsMotionFree;
    PhysicsSoftLimit linearLimit;
    PhysicsSoftLimit swing1Limit;
    PhysicsSoftLimit swing2Limit;
    PhysicsSoftLimitPair twistLimit;
    PhysicsDrive xDrive;
    PhysicsDrive yDrive;
    PhysicsDrive zDrive;
    PhysicsDrive swingDrive;
    PhysicsDrive twistDrive;
    PhysicsDrive slerpDrive;
    Vector3f drivePosition{0.0f, 0.0f, 0.0f};
    Quaternionf driveOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f driveLinearVelocity{0.0f, 0.0f, 0.0f};
    Vector3f driveAngularVelocity{0.0f, 0.0f, 0.0f};
    int32_t projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    uint32_t flags = 0;

    bool operator==(const PhysicsSixDofDesc&) const = default;
};

// Every kind's descriptor: the common part, then the part of its kind.
struct PhysicsJointDesc
{
    PhysicsJointKind kind = PhysicsJointKind::Revolute;
    std::array<PhysicsActorHandle, 2> actors{};
    std::array<Vector3f, 2> localAnchor{};
    std::array<Vector3f, 2> localAxis{Vector3f{0.0f, 0.0f, 1.0f}, Vector3f{0.0f, 0.0f, 1.0f}};
    std::array<Vector3f, 2> localNormal{Vector3f{1.0f, 0.0f, 0.0f}, Vector3f{1.0f, 0.0f, 0.0f}};
    float maxForce = kPhysicsUnbreakable;
    float maxTorque = kPhysicsUnbreakable;
    void* userData = nullptr;
    PhysicsRevoluteDesc revolute;
    PhysicsDistanceDesc distance;
    PhysicsSixDofDesc sixDof;
};
