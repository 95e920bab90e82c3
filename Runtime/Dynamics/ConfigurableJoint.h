#pragma once

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/Quaternion.h"

// The six-degree-of-freedom joint almost field by field: for each of the
// three moves and three turns a motion (locked, limited or free), soft
// limits, drives towards target poses and velocities, and projection. The
// secondary axis fixes the frame with the axis; configured in world space,
// both are world directions and the connected body comes first. Property
// changes reach a live joint only while it simulates; targets reach it at
// once.
class ConfigurableJoint final : public Joint
{
    KORVA_SERIALIZED_CLASS(ConfigurableJoint, Joint)
public:
    void ResetToDefaults() override;
    void Create() override;
    void GetWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) override;

    // Motions: 0 locked, 1 limited, 2 free; x, y, z then the turns about x,
    // y and z.
    int32_t GetMotion(int index) const { return m_Motions[index]; }
    void SetMotion(int index, int32_t motion);
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    void SetAngularYLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetAngularZLimit(const SoftJointLimit& limit);
    // Drives: x, y, z, then the turn about x, the turns about y and z, and
    // the slerp drive.
    enum DriveIndex
    {
        kXDrive,
        kYDrive,
        kZDrive,
        kAngularXDrive,
        kAngularYZDrive,
        kSlerpDrive,
        kDriveCount,
    };
    const JointDrive& GetDrive(DriveIndex index) const { return m_Drives[index]; }
    void SetDrive(DriveIndex index, const JointDrive& drive);
    int32_t GetRotationDriveMode() const { return m_RotationDriveMode; }
    // 0 twist and swing drives, anything else the slerp drive.
    void SetRotationDriveMode(int32_t mode);
    int32_t GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int32_t mode);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    // Degrees.
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float angle);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    // Always makes the joint anew, active or not.
    void SetConfiguredInWorldSpace(bool inWorldSpace);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    void SetSecondaryAxis(const Vector3f& axis);

    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    void SetTargetPosition(const Vector3f& position);
    // Passed on as given, not normalised.
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);

    void FillDescriptor(PhysicsJointDesc& desc) const;

protected:
    bool SwapsActors() const override { return m_ConfiguredInWorldSpace; }

private:
    // Every property into a simulating live joint.
    void ApplyToLiveJoint();

    int32_t m_Motions[6] = {2, 2, 2, 2, 2, 2};
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_Drives[kDriveCount];
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 5.0f;
    int32_t m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    Vector3f m_TargetPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_TargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_TargetVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_TargetAngularVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_SecondaryAxis{0.0f, 1.0f, 0.0f};
};
