/*
 * Builds a six-degree-of-freedom joint whose three linear motions are locked and whose three turns
 * are limited, and keeps the live joint in step with the fields. Create fills a descriptor from
 * the fields, makes the joint and ends by taking the current rotation as the drive's target. The
 * limit, drive and axis setters store their value first and then rewrite the live descriptor
 * through UpdateLiveJoint, while the two target setters call the SDK directly. GetWorldFrame also
 * stores m_JointFrameRotation, which SetTargetRotation reads, so the frame has to be worked out
 * before a target is set.
 */
#include "Runtime/Dynamics/CharacterJoint.h"

#include "Backends/Physics/PhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/VectorRotation.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(CharacterJoint);

namespace
{
void LimitTurns(PhysicsSixDofDesc& sixDof)
{
    sixDof.swing1Motion = kPhysicsMotionLimited;
    sixDof.swing2Motion = kPhysicsMotionLimited;
    sixDof.twistMotion = kPhysicsMotionLimited;
}
} // namespace

// The rotation drive, target rotation and target angular velocity are not transferred, so loading
// leaves those fields as they are.
template <class TransferFunction> void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAnchor(transfer);
    TransferAxis(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferBreakLimits(transfer);
}
KORVA_IMPLEMENT_TRANSFER(CharacterJoint);

void CharacterJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_SwingAxis = Vector3f{0.0f, 1.0f, 0.0f};
    m_RotationDrive = JointDrive{0, 50.0f, 5.0f, 20.0f};
    m_LowTwistLimit = SoftJointLimit{-20.0f, 0.0f, 0.0f, 0.0f};
    m_HighTwistLimit = SoftJointLimit{70.0f, 0.0f, 0.0f, 0.0f};
    m_Swing1Limit = SoftJointLimit{40.0f, 0.0f, 0.0f, 0.0f};
    m_Swing2Limit = SoftJointLimit{};
}

// Loaded limits are kept to what a turn can be; the setters take any.
void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    // Each limit is clamped by itself: a low twist of -200 becomes -180, while a swing of -10
    // becomes 0, since a swing has one limit rather than a low and a high end.
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

void CharacterJoint::GetWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal)
{
    Transform& transform = *GetTransform();
    const Vector3f axis = GetUsableAxis();
    outAnchor = transform.TransformPoint(GetAnchor());
    outAxis = transform.TransformDirection(axis);
    outNormal = transform.TransformDirection(m_SwingAxis);
    // The cross product below has unit length only if the two axes are perpendicular unit vectors,
    // so they are made so first.
    OrthoNormalize2(outAxis, outNormal);
    Matrix3x3f frame;
    frame.SetAxes(outAxis, outNormal, CrossProduct(outAxis, outNormal));
    // Takes the object's own rotation out of the joint frame. For an unturned object with axis (1,
    // 0, 0) and swing axis (0, 1, 0), the frame is the identity and so is this value.
    m_JointFrameRotation = Matrix3x3ToQuaternion(frame) * Conjugate(transform.GetRotation());
}

void CharacterJoint::WriteLimits(PhysicsJointDesc& desc) const
{
    desc.sixDof.twistLimit = TwistLimitsForLayer(m_LowTwistLimit, m_HighTwistLimit);
    desc.sixDof.swing1Limit = AngularLimitForLayer(m_Swing1Limit);
    desc.sixDof.swing2Limit = AngularLimitForLayer(m_Swing2Limit);
}

// The drive's mode is not handed on: its type stays 0, no drive.
void CharacterJoint::WriteDrives(PhysicsJointDesc& desc) const
{
    const PhysicsDrive drive{0, m_RotationDrive.positionSpring, m_RotationDrive.positionDamper,
                             m_RotationDrive.maximumForce};
    desc.sixDof.swingDrive = drive;
    desc.sixDof.twistDrive = drive;
    desc.sixDof.slerpDrive = drive;
}

void CharacterJoint::Create()
{
    if (!IsReadyToCreate())
        return;
    PhysicsJointDesc desc = StartDescriptor(PhysicsJointKind::SixDof);
    PhysicsSixDofDesc& sixDof = desc.sixDof;
    sixDof.xMotion = kPhysicsMotionLocked;
    sixDof.yMotion = kPhysicsMotionLocked;
    sixDof.zMotion = kPhysicsMotionLocked;
    LimitTurns(sixDof);
    sixDof.flags = kPhysicsSixDofSlerpDrive;
    WriteLimits(desc);
    sixDof.driveAngularVelocity = m_TargetAngularVelocity;
    WriteDrives(desc);
    Joint::Create(desc, false);
    FinishCreation(desc);
    // Has to come last: without a live joint SetTargetRotation returns before storing the target.
    SetTargetRotation(GetTransform()->GetRotation());
}

template <class Change> void CharacterJoint::UpdateLiveJoint(Change change)
{
    SetDirty();
    if (!GetLiveJoint().IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    PhysicsJointDesc desc = sdk.GetJointDesc(GetLiveJoint());
    // The motions read back are overwritten, so a change made through here leaves all three turns
    // limited.
    LimitTurns(desc.sixDof);
    change(desc);
    sdk.SetJointDesc(GetLiveJoint(), desc);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    // A refused record returns before the field or the live joint is touched; the other limit and
    // drive setters do the same.
    if (!AcceptRecord(limit))
        return;
    m_LowTwistLimit = limit;
    // The low and high ends go to the layer as one twist limit, so changing either one means
    // writing both.
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { WriteLimits(desc); });
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    if (!AcceptRecord(limit))
        return;
    m_HighTwistLimit = limit;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { WriteLimits(desc); });
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    if (!AcceptRecord(limit))
        return;
    m_Swing1Limit = limit;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { desc.sixDof.swing1Limit = AngularLimitForLayer(m_Swing1Limit); });
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    if (!AcceptRecord(limit))
        return;
    m_Swing2Limit = limit;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { desc.sixDof.swing2Limit = AngularLimitForLayer(m_Swing2Limit); });
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    if (!AcceptRecord(drive))
        return;
    m_RotationDrive = drive;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { WriteDrives(desc); });
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    // UpdateLiveJoint marks the object dirty itself, so only the inactive branch has to do it
    // here.
    if (IsActive())
        UpdateLiveJoint([this](PhysicsJointDesc& desc) { ComputeLocalFrames(desc, kFrameAxes); });
    else
        SetDirty();
}

void CharacterJoint::UpdateLiveFrames(int parts)
{
    if (IsActive())
        UpdateLiveJoint([this, parts](PhysicsJointDesc& desc) { ComputeLocalFrames(desc, parts); });
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    SetDirty();
    // Without a live joint the velocity waits in the field until Create copies it into the
    // descriptor.
    if (GetLiveJoint().IsValid())
        GetPhysicsSDK()->SetDriveAngularVelocity(GetLiveJoint(), m_TargetAngularVelocity);
}

// The drive turns towards the target seen in the joint's frame.
void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    SetDirty();
    if (!GetLiveJoint().IsValid())
        return;
    m_TargetRotation = NormalizeSafe(rotation);
    const Quaternionf& frame = m_JointFrameRotation;
    // Expresses the inverse of the target in the joint's frame. When the stored frame rotation is
    // the identity this is just the conjugate: a target of 30 degrees about x is sent as -30
    // degrees about x.
    GetPhysicsSDK()->SetDriveOrientation(GetLiveJoint(), frame * Conjugate(m_TargetRotation) * Conjugate(frame));
}
