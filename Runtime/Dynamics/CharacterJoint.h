#pragma once

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/Quaternion.h"

// The ball-and-socket joint of ragdoll limbs: the bodies stay together at
// the anchor, the connected body twists about the axis between a low and a
// high limit and swings away from it within two limits, the swing axis
// fixing which way is which. Every creation makes the current pose the
// rotation drive's target.
class CharacterJoint final : public Joint
{
    KORVA_SERIALIZED_CLASS(CharacterJoint, Joint)
public:
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void Create() override;
    void GetWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) override;

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    void SetSwingAxis(const Vector3f& axis);
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    void SetRotationDrive(const JointDrive& drive);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    // Taken (normalised) only while a live joint exists.
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);

protected:
    void UpdateLiveFrames(int parts) override;

private:
    void WriteLimits(PhysicsJointDesc& desc) const;
    void WriteDrives(PhysicsJointDesc& desc) const;
    // Reads the live joint's descriptor, with its turns limited, lets change
    // write its part, and writes it back.
    template <class Change> void UpdateLiveJoint(Change change);

    Quaternionf m_TargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_TargetAngularVelocity{0.0f, 0.0f, 0.0f};
    Quaternionf m_JointFrameRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_SwingAxis{0.0f, 1.0f, 0.0f};
    JointDrive m_RotationDrive{0, 50.0f, 5.0f, 20.0f};
    SoftJointLimit m_LowTwistLimit{-20.0f, 0.0f, 0.0f, 0.0f};
    SoftJointLimit m_HighTwistLimit{70.0f, 0.0f, 0.0f, 0.0f};
    SoftJointLimit m_Swing1Limit{40.0f, 0.0f, 0.0f, 0.0f};
    SoftJointLimit m_Swing2Limit{0.0f, 0.0f, 0.0f, 0.0f};
};
