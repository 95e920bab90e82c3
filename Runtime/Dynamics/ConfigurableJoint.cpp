/*
 * Exposes the settings of a six-degree-of-freedom joint as fields and turns them into the physics
 * layer's descriptor. FillDescriptor is the single place where that mapping is made, and both
 * Create and ApplyToLiveJoint go through it, so a new joint and an updated one follow the same
 * fields. Setters for motions, limits, drives, modes and projection store their value and call
 * ApplyToLiveJoint, which writes all of those settings again. The four target setters send just
 * their own value to the SDK, and changing the space the axes are given in rebuilds the joint.
 */
#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Backends/Physics/PhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/VectorRotation.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

KORVA_IMPLEMENT_CLASS(ConfigurableJoint);

template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAnchor(transfer);
    TransferAxis(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    const char* motionNames[] = {"m_XMotion",        "m_YMotion",        "m_ZMotion",
                                 "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion"};
    // The array order is fixed: 0 to 2 are the linear x, y and z motions and 3 to 5 the angular
    // ones. FillDescriptor and SetMotion index by the same order.
    for (int i = 0; i < 6; ++i)
        transfer.TransferWithTypeName(m_Motions[i], motionNames[i], "int");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_Drives[kXDrive], "m_XDrive");
    transfer.Transfer(m_Drives[kYDrive], "m_YDrive");
    transfer.Transfer(m_Drives[kZDrive], "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.TransferWithTypeName(m_RotationDriveMode, "m_RotationDriveMode", "int");
    transfer.Transfer(m_Drives[kAngularXDrive], "m_AngularXDrive");
    transfer.Transfer(m_Drives[kAngularYZDrive], "m_AngularYZDrive");
    transfer.Transfer(m_Drives[kSlerpDrive], "m_SlerpDrive");
    transfer.TransferWithTypeName(m_ProjectionMode, "m_ProjectionMode", "int");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    // The bool before this takes a single byte, so the stream is brought back to a multiple of
    // four before the break limits.
    transfer.AlignTo4();
    TransferBreakLimits(transfer);
}
KORVA_IMPLEMENT_TRANSFER(ConfigurableJoint);

void ConfigurableJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    // With all six motions free, a joint that was just reset holds nothing in place until a motion
    // is changed.
    std::fill(std::begin(m_Motions), std::end(m_Motions), kPhysicsMotionFree);
    for (SoftJointLimit* limit :
         {&m_LinearLimit, &m_LowAngularXLimit, &m_HighAngularXLimit, &m_AngularYLimit, &m_AngularZLimit})
        *limit = SoftJointLimit{};
    std::fill(std::begin(m_Drives), std::end(m_Drives), JointDrive{});
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = kZeroVector3f;
    m_TargetRotation = kIdentityQuaternionf;
    m_TargetVelocity = kZeroVector3f;
    m_TargetAngularVelocity = kZeroVector3f;
    m_SecondaryAxis = Vector3f{0.0f, 1.0f, 0.0f};
}

void ConfigurableJoint::GetWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal)
{
    Transform& transform = *GetTransform();
    const Vector3f axis = GetUsableAxis();
    outAnchor = transform.TransformPoint(GetAnchor());
    // The flag applies to the two axes; the anchor is local in both cases. For an object turned 90
    // degrees about z, an axis of (1, 0, 0) becomes (0, 1, 0) in world space when it is local, and
    // stays (1, 0, 0) when it is configured in world space.
    outAxis = m_ConfiguredInWorldSpace ? axis : transform.TransformDirection(axis);
    outNormal = m_ConfiguredInWorldSpace ? m_SecondaryAxis : transform.TransformDirection(m_SecondaryAxis);
    // The secondary axis may be stored at any angle to the main one; it is made perpendicular
    // here, in the outputs only, and the field keeps the value it was given.
    OrthoNormalize2(outAxis, outNormal);
}

// Writes the six-degree part of the descriptor from the fields and leaves the rest of it as the
// caller passed it. A new setting has to be added here to reach both new and live joints.
void ConfigurableJoint::FillDescriptor(PhysicsJointDesc& desc) const
{
    PhysicsSixDofDesc& d = desc.sixDof;
    d.xMotion = m_Motions[0];
    d.yMotion = m_Motions[1];
    d.zMotion = m_Motions[2];
    // Angular x is the layer's twist, and angular y and z are its first and second swing. The
    // limits below follow the same pairing.
    d.twistMotion = m_Motions[3];
    d.swing1Motion = m_Motions[4];
    d.swing2Motion = m_Motions[5];
    d.linearLimit = LinearLimitForLayer(m_LinearLimit);
    d.swing1Limit = AngularLimitForLayer(m_AngularYLimit);
    d.swing2Limit = AngularLimitForLayer(m_AngularZLimit);
    // Twist has separate low and high ends, which go over as one pair, while each swing has a
    // single limit.
    d.twistLimit = TwistLimitsForLayer(m_LowAngularXLimit, m_HighAngularXLimit);
    d.xDrive = DriveForLayer(m_Drives[kXDrive]);
    d.yDrive = DriveForLayer(m_Drives[kYDrive]);
    d.zDrive = DriveForLayer(m_Drives[kZDrive]);
    // One drive serves both swings, so y and z cannot be driven with different strengths.
    d.swingDrive = DriveForLayer(m_Drives[kAngularYZDrive]);
    d.twistDrive = DriveForLayer(m_Drives[kAngularXDrive]);
    d.slerpDrive = DriveForLayer(m_Drives[kSlerpDrive]);
    d.projectionMode = m_ProjectionMode;
    d.projectionDistance = m_ProjectionDistance;
    // The field is in degrees and the layer takes radians: the default of 5 becomes about 0.087.
    d.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Any mode other than 0 selects the slerp drive. The flags are assigned, not merged, so going
    // back to mode 0 clears it in a live joint.
    d.flags = m_RotationDriveMode != 0 ? kPhysicsSixDofSlerpDrive : 0;
    d.drivePosition = m_TargetPosition;
    d.driveOrientation = m_TargetRotation;
    d.driveLinearVelocity = m_TargetVelocity;
    d.driveAngularVelocity = m_TargetAngularVelocity;
}

void ConfigurableJoint::Create()
{
    if (!IsReadyToCreate())
        return;
    PhysicsJointDesc desc = StartDescriptor(PhysicsJointKind::SixDof);
    FillDescriptor(desc);
    // The space flag goes along with the descriptor, matching the space in which GetWorldFrame
    // gives the axes.
    Joint::Create(desc, m_ConfiguredInWorldSpace);
    FinishCreation(desc);
    // An update that leaves the joint broken gets a new one.
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // The state can only be asked of a joint that exists, so validity is tested first. The second
    // attempt uses the same descriptor and is made once, with no further check.
    if (GetLiveJoint().IsValid() && sdk.GetJointState(GetLiveJoint()) == kPhysicsJointBroken)
    {
        ReleaseJoint();
        FinishCreation(desc);
    }
}

void ConfigurableJoint::ApplyToLiveJoint()
{
    SetDirty();
    if (!HasSimulatingJoint())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // Starting from the live descriptor keeps whatever FillDescriptor does not write. A blank one
    // would lose it when the joint is set again.
    PhysicsJointDesc desc = sdk.GetJointDesc(GetLiveJoint());
    FillDescriptor(desc);
    sdk.SetJointDesc(GetLiveJoint(), desc);
}

// Index 0 to 2 is linear x, y and z, and 3 to 5 angular x, y and z. It is not checked, so the
// caller must stay within that range.
void ConfigurableJoint::SetMotion(int index, int32_t motion)
{
    m_Motions[index] = motion;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    // A refused record returns before the field or the live joint is touched, as in the other
    // limit setters and SetDrive.
    if (!AcceptRecord(limit))
        return;
    m_LinearLimit = limit;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    if (!AcceptRecord(limit))
        return;
    m_LowAngularXLimit = limit;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit)
{
    if (!AcceptRecord(limit))
        return;
    m_HighAngularXLimit = limit;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit)
{
    if (!AcceptRecord(limit))
        return;
    m_AngularYLimit = limit;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit)
{
    if (!AcceptRecord(limit))
        return;
    m_AngularZLimit = limit;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetDrive(DriveIndex index, const JointDrive& drive)
{
    if (!AcceptRecord(drive))
        return;
    m_Drives[index] = drive;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetRotationDriveMode(int32_t mode)
{
    m_RotationDriveMode = mode;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetProjectionMode(int32_t mode)
{
    m_ProjectionMode = mode;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = distance;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetProjectionAngle(float angle)
{
    m_ProjectionAngle = angle;
    ApplyToLiveJoint();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool inWorldSpace)
{
    m_ConfiguredInWorldSpace = inWorldSpace;
    SetDirty();
    // The flag changes what the stored axes mean, so the old joint is released and Create builds
    // one with new frames. If the joint is not ready to be created, the flag is kept for the next
    // Create.
    ReleaseJoint();
    Create();
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    SetDirty();
    // Only the axes part of the frames is asked for, since the secondary axis has no effect on the
    // anchor.
    UpdateLiveFrames(kFrameAxes);
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    // A target goes straight to the SDK without rewriting the descriptor, which suits values that
    // change often. Without a live joint it waits in the field until FillDescriptor copies it; the
    // three setters below work the same way.
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetDrivePosition(GetLiveJoint(), m_TargetPosition);
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetDriveOrientation(GetLiveJoint(), m_TargetRotation);
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetDriveLinearVelocity(GetLiveJoint(), m_TargetVelocity);
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetDriveAngularVelocity(GetLiveJoint(), m_TargetAngularVelocity);
}
