/*
 * Describes a wheel to the physics layer and keeps the live shape in step with the component.
 * DescribeShape builds a full wheel from the members; afterwards a setter checks its input, stores
 * it, and passes a small change to ChangeLiveWheel, which edits the shape's current settings and
 * wakes the body. Torques and steering skip the members and exist only in those settings. The
 * ground and axle queries read straight from the shape and fall back to false or 0 without one.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(WheelCollider, &WheelCollider::InitClass);

namespace
{
// Floor for the scaled radius and suspension travel, so a zero scale never hands the physics layer
// a size of zero.
constexpr float kMinimumSize = 0.00001f;
// Keeps the inverse mass finite: at this floor it is about 100000.
constexpr float kMinimumMass = 0.00001f;
constexpr float kWakeCounter = 0.39999998f;
// The scene's friction-free material: the tires grip, not the shape.
constexpr uint16_t kWheelMaterial = 2;
// Slip speeds, not slip ratios, go into both tire functions.
constexpr uint32_t kWheelFlags = 6;
constexpr WheelFrictionCurve kResetFriction{1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};

// The braces fill the tire function by position, so the order here must match the order of its
// fields.
PhysicsTireFunction ToTire(const WheelFrictionCurve& c)
{
    return {c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffnessFactor};
}

bool IsFiniteCurve(const WheelFrictionCurve& c)
{
    return IsFiniteTireFunction(ToTire(c));
}
} // namespace

template <class TransferFunction> void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The component part only: a wheel stores neither a material nor a
    // trigger flag.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kFieldFlagSetting);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kFieldFlagSetting);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kFieldFlagSetting);
    transfer.Transfer(m_Mass, "m_Mass", kFieldFlagSetting);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
}
KORVA_IMPLEMENT_TRANSFER(WheelCollider);

// Registers the wheel's own handler, which wraps the collider's, so that a moved wheel also wakes
// its body.
void WheelCollider::InitClass()
{
    RegisterMessage<&WheelCollider::OnWheelTransformChanged>(EngineMessages::kOnTransformChanged);
}

void WheelCollider::ResetToDefaults()
{
    Vector3f center = kZeroVector3f;
    float radius = 1.0f;
    AABB bounds;
    GameObject* gameObject = GetGameObjectOrNull();
    const ColliderFittingBounds query = GetColliderFittingBounds();
    if (gameObject != nullptr && query != nullptr && query(*gameObject, bounds))
    {
        center = bounds.m_Center;
        // The vertical extent alone sets the radius: an extent of 0.4 gives a radius of 0.4 and,
        // below, a suspension distance of 0.04. Without usable bounds the radius stays 1 and the
        // distance becomes 0.1.
        radius = bounds.m_Extent.y;
    }
    SetCenter(center);
    SetRadius(radius);
    SetSuspensionDistance(0.1f * radius);
    m_SuspensionSpring = {1.0f, 0.0f, 0.0f};
    SetMass(1.0f);
    SetForwardFriction(kResetFriction);
    SetSidewaysFriction(kResetFriction);
}

// Reads the current settings, lets the change edit them and writes the whole set back. Starting
// from the live copy matters because the torques and the steer angle are stored nowhere else; a
// fresh descriptor would wipe them.
template <class Change> void WheelCollider::ChangeLiveWheel(Change change)
{
    if (!GetShape().IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    PhysicsWheelDesc desc = sdk.GetWheel(GetShape());
    change(desc);
    sdk.SetWheel(GetShape(), desc);
    WakeBody();
}

// Does not test the shape handle itself, so callers must do so first. Bodies that are not dynamic
// are left alone.
void WheelCollider::WakeBody()
{
    PhysicsSDK& sdk = *GetPhysicsSDK();
    const PhysicsActorHandle actor = sdk.GetShapeActor(GetShape());
    if (sdk.IsDynamic(actor))
        sdk.WakeUp(actor, kWakeCounter);
}

// Works from the unscaled members and not from what desc holds, so repeated calls do not pile up
// the scale. A radius of 0.5 under a y scale of -2 becomes 1, since the sign is dropped; under a
// scale of 0 it becomes the minimum size.
void WheelCollider::ScaleInto(PhysicsWheelDesc& desc)
{
    Transform* transform = GetTransform();
    const float scaleY = transform != nullptr ? transform->GetWorldScale().y : 1.0f;
    desc.radius = std::max(std::fabs(m_Radius * scaleY), kMinimumSize);
    desc.suspensionTravel = std::max(std::fabs(m_SuspensionDistance * scaleY), kMinimumSize);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    SetCenterAndPlace(m_Center, center);
    // The center is part of the shape's pose and not of the wheel settings, so this setter wakes
    // the body directly instead of going through ChangeLiveWheel.
    if (GetShape().IsValid())
        WakeBody();
}

void WheelCollider::SetRadius(float radius)
{
    // Tested before anything is stored, so a refused value leaves the member, the dirty state and
    // the live wheel as they were.
    if (!std::isfinite(radius))
    {
        ErrorStringObject("A wheel radius must be finite.", this);
        return;
    }
    SetDirty();
    m_Radius = radius;
    // ScaleInto rewrites the suspension travel too, which comes out unchanged for the same scale.
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { ScaleInto(desc); });
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (!std::isfinite(distance))
    {
        ErrorStringObject("A wheel's suspension distance must be finite.", this);
        return;
    }
    SetDirty();
    m_SuspensionDistance = distance;
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { ScaleInto(desc); });
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (!std::isfinite(spring.spring) || !std::isfinite(spring.damper) || !std::isfinite(spring.targetPosition))
    {
        ErrorStringObject("A wheel's suspension spring must be finite.", this);
        return;
    }
    SetDirty();
    m_SuspensionSpring = spring;
    ChangeLiveWheel(
        [&](PhysicsWheelDesc& desc) {
            desc.suspension = {spring.spring, spring.damper, spring.targetPosition};
        });
}

void WheelCollider::SetMass(float mass)
{
    // NaN has to be caught here because std::max would return it unchanged. Infinity is accepted
    // and gives an inverse mass of 0, while zero and negative masses are raised to the minimum.
    if (std::isnan(mass))
    {
        ErrorStringObject("A wheel mass must be a number.", this);
        return;
    }
    SetDirty();
    m_Mass = std::max(mass, kMinimumMass);
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { desc.inverseWheelMass = 1.0f / m_Mass; });
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (!IsFiniteCurve(curve))
    {
        ErrorStringObject("A wheel friction curve must be finite.", this);
        return;
    }
    SetDirty();
    m_ForwardFriction = curve;
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { desc.longitudinal = ToTire(curve); });
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!IsFiniteCurve(curve))
    {
        ErrorStringObject("A wheel friction curve must be finite.", this);
        return;
    }
    SetDirty();
    m_SidewaysFriction = curve;
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { desc.lateral = ToTire(curve); });
}

float WheelCollider::GetMotorTorque() const
{
    return GetShape().IsValid() ? GetPhysicsSDK()->GetWheel(GetShape()).motorTorque : 0.0f;
}

void WheelCollider::SetMotorTorque(float torque)
{
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { desc.motorTorque = torque; });
}

float WheelCollider::GetBrakeTorque() const
{
    return GetShape().IsValid() ? GetPhysicsSDK()->GetWheel(GetShape()).brakeTorque : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { desc.brakeTorque = torque; });
}

float WheelCollider::GetSteerAngle() const
{
    // The shape keeps the angle in radians; scripts see degrees, and the setter converts the other
    // way.
    return GetShape().IsValid() ? JointRadiansToDegrees(GetPhysicsSDK()->GetWheel(GetShape()).steerAngle) : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { desc.steerAngle = JointDegreesToRadians(degrees); });
}

bool WheelCollider::IsGrounded() const
{
    PhysicsWheelContact contact;
    // The contact is filled only because the query asks for one; its result alone answers the
    // question.
    return GetShape().IsValid() && GetPhysicsSDK()->GetWheelContact(GetShape(), contact);
}

bool WheelCollider::GetGroundHit(WheelGroundHit& outHit) const
{
    PhysicsWheelContact contact;
    if (!GetShape().IsValid() || !GetPhysicsSDK()->GetWheelContact(GetShape(), contact))
        return false;
    outHit.point = contact.point;
    outHit.normal = contact.normal;
    outHit.forwardDir = contact.longitudinalDirection;
    outHit.sidewaysDir = contact.lateralDirection;
    outHit.force = contact.force;
    outHit.forwardSlip = contact.longitudinalSlip;
    outHit.sidewaysSlip = contact.lateralSlip;
    // The cast relies on the touched shape's user data having been stored as a Collider pointer.
    outHit.collider = static_cast<Collider*>(contact.userData);
    return true;
}

float WheelCollider::GetRpm() const
{
    if (!GetShape().IsValid())
        return 0.0f;
    // Radians per second become turns per second, then turns per minute: 10 gives about 95.5.
    return GetPhysicsSDK()->GetWheelAxleSpeed(GetShape()) / (2.0f * kPi) * 60.0f;
}

bool WheelCollider::DescribeShape(PhysicsShapeDesc& desc)
{
    desc.kind = PhysicsShapeKind::Wheel;
    PhysicsWheelDesc& wheel = desc.wheel;
    ScaleInto(wheel);
    wheel.suspension = {m_SuspensionSpring.spring, m_SuspensionSpring.damper, m_SuspensionSpring.targetPosition};
    // The floor is applied again because Transfer writes m_Mass directly, without passing through
    // SetMass.
    wheel.inverseWheelMass = 1.0f / std::max(m_Mass, kMinimumMass);
    wheel.wheelFlags = kWheelFlags;
    wheel.longitudinal = ToTire(m_ForwardFriction);
    wheel.lateral = ToTire(m_SidewaysFriction);
    desc.materialIndex = kWheelMaterial;
    return true;
}

void WheelCollider::ScaleChanged()
{
    // Neither member changes here; the effective sizes are worked out again from them with the new
    // scale.
    ChangeLiveWheel([&](PhysicsWheelDesc& desc) { ScaleInto(desc); });
}

PhysicsPose WheelCollider::GetShapeWorldPose()
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return kIdentityPhysicsPose;
    // The center goes through the full transform, so scale on every axis moves it, although only
    // the y scale affects the wheel's size.
    return {transform->TransformPoint(m_Center), transform->GetRotation()};
}

void WheelCollider::OnWheelTransformChanged(int changeFlags)
{
    // The collider's own handling runs first, and the wake follows for whatever shape is valid
    // after it.
    OnTransformChanged(changeFlags);
    if (GetShape().IsValid())
        WakeBody();
}
