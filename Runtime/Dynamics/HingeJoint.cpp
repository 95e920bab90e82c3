/*
 * Sets up and steers a revolute joint of the rigid-body layer from limits, a spring and a motor
 * held in degrees. Create copies the settings into a descriptor, then lets Joint::Create add
 * bodies and frames before FinishCreation hands it over. The setters store their value first and
 * pass it to a live joint if there is one; otherwise it waits for the next Create. Angles become
 * radians on the way to the layer and degrees on the way back.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Backends/Physics/PhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <utility>

KORVA_IMPLEMENT_CLASS(HingeJoint);

namespace
{
PhysicsMotor MotorForLayer(const JointMotor& motor)
{
    // Only the velocity is an angle: 90 degrees per second becomes 90 / 360 * 2 * pi, about 1.571
    // radians per second.
    return {JointDegreesToRadians(motor.targetVelocity), motor.force, motor.freeSpin};
}

PhysicsSpring SpringForLayer(const JointSpring& spring)
{
    return {spring.spring, spring.damper, JointDegreesToRadians(spring.targetPosition)};
}
} // namespace

template <class TransferFunction> void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAnchor(transfer);
    TransferAxis(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    // Padding after the bool brings the record that follows to a four-byte boundary; leaving it
    // out would shift what is read after it.
    transfer.AlignTo4();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.AlignTo4();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.AlignTo4();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferBreakLimits(transfer);
}
KORVA_IMPLEMENT_TRANSFER(HingeJoint);

PhysicsJointLimitPair HingeJoint::ConvertLimits(const JointLimits& limits)
{
    PhysicsJointLimitPair pair{{JointDegreesToRadians(limits.min), limits.minBounce, limits.minHardness},
                               {JointDegreesToRadians(limits.max), limits.maxBounce, limits.maxHardness}};
    // Whole ends change places, so bounce and hardness stay with their angle: min 30 and max -10
    // give a low end of -10 degrees carrying maxBounce and a high end of 30 carrying minBounce.
    if (pair.high.value < pair.low.value)
        std::swap(pair.low, pair.high);
    return pair;
}

void HingeJoint::Create()
{
    if (!IsReadyToCreate())
        return;
    PhysicsJointDesc desc = StartDescriptor(PhysicsJointKind::Revolute);
    desc.revolute.motor = MotorForLayer(m_Motor);
    desc.revolute.limit = ConvertLimits(m_Limits);
    desc.revolute.spring = SpringForLayer(m_Spring);
    // The descriptor may come from the live joint with its old flags, so they are cleared before
    // the bits in use are raised.
    desc.revolute.flags = 0;
    if (m_UseMotor)
        desc.revolute.flags |= kPhysicsRevoluteMotorEnabled;
    if (m_UseLimits)
        desc.revolute.flags |= kPhysicsRevoluteLimitEnabled;
    if (m_UseSpring)
        desc.revolute.flags |= kPhysicsRevoluteSpringEnabled;
    Joint::Create(desc, false);
    FinishCreation(desc);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    if (!AcceptRecord(limits))
        return;
    m_Limits = limits;
    SetDirty();
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetRevoluteLimits(GetLiveJoint(), ConvertLimits(m_Limits));
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    if (!AcceptRecord(spring))
        return;
    m_Spring = spring;
    SetDirty();
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetRevoluteSpring(GetLiveJoint(), SpringForLayer(m_Spring));
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    if (!AcceptRecord(motor))
        return;
    m_Motor = motor;
    SetDirty();
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetRevoluteMotor(GetLiveJoint(), MotorForLayer(m_Motor));
}

void HingeJoint::SetFlag(uint32_t flag, bool raised)
{
    SetDirty();
    if (!GetLiveJoint().IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // The layer's flags are read back so that the other bits survive: switching the motor off
    // while limits are on clears the motor bit and keeps the limit bit.
    const uint32_t flags = sdk.GetRevoluteFlags(GetLiveJoint());
    sdk.SetRevoluteFlags(GetLiveJoint(), raised ? flags | flag : flags & ~flag);
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlag(kPhysicsRevoluteLimitEnabled, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlag(kPhysicsRevoluteMotorEnabled, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlag(kPhysicsRevoluteSpringEnabled, use);
}

float HingeJoint::GetAngle() const
{
    return GetLiveJoint().IsValid() ? JointRadiansToDegrees(GetPhysicsSDK()->GetRevoluteAngle(GetLiveJoint())) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    return GetLiveJoint().IsValid() ? JointRadiansToDegrees(GetPhysicsSDK()->GetRevoluteVelocity(GetLiveJoint()))
                                    : 0.0f;
}
