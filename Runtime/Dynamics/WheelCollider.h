#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/JointRecords.h"

// How a tire grips against its slip: rising to the extremum, falling to the
// asymptote, scaled by the stiffness.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    bool operator==(const WheelFrictionCurve&) const = default;
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    static constexpr int kMinimumStreamSize = 20;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", kFieldFlagSetting);
        transfer.Transfer(extremumValue, "extremumValue", kFieldFlagSetting);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", kFieldFlagSetting);
        transfer.Transfer(asymptoteValue, "asymptoteValue", kFieldFlagSetting);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", kFieldFlagSetting);
    }
};

// Where a wheel touches the ground, as scripts read it.
struct WheelGroundHit
{
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    Vector3f forwardDir{0.0f, 0.0f, 0.0f};
    Vector3f sidewaysDir{0.0f, 0.0f, 0.0f};
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

// A vehicle's wheel on the body it belongs to: a ray down the wheel's local
// -y axis that holds the body up on a suspension spring and grips the
// ground along and across the rolling direction. Scripts drive it with
// motor and brake torque and steer it; those three live only in the shape
// (set without one they are lost). Radius and suspension travel follow the
// y scale alone. Its shape uses the scene's friction-free material and is
// never a trigger. Main thread only.
class WheelCollider final : public Collider
{
    KORVA_SERIALIZED_CLASS(WheelCollider, Collider)
public:
    static void InitClass();

    void ResetToDefaults() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    // Kept at 0.00001 or more.
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);

    // Live only: 0 without a shape.
    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    // Degrees about the wheel's up axis.
    float GetSteerAngle() const;
    void SetSteerAngle(float degrees);

    bool IsGrounded() const;
    // False, leaving outHit untouched, without a shape or ground.
    bool GetGroundHit(WheelGroundHit& outHit) const;
    // Turns a minute of the axle; 0 without a shape.
    float GetRpm() const;

private:
    bool DescribeShape(PhysicsShapeDesc& desc) override;
    void ScaleChanged() override;
    PhysicsPose GetShapeWorldPose() override;
    bool KeepsOwnMaterial() const override { return true; }
    void OnWheelTransformChanged(int changeFlags);
    // Changes the live wheel's settings and wakes its body; nothing
    // without a shape.
    template <class Change> void ChangeLiveWheel(Change change);
    void WakeBody();
    void ScaleInto(PhysicsWheelDesc& desc);

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    float m_Radius = 1.0f;
    float m_SuspensionDistance = 0.1f;
    JointSpring m_SuspensionSpring{1.0f, 0.0f, 0.0f};
    float m_Mass = 1.0f;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
};
