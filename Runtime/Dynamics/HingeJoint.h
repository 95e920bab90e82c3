#pragma once

#include "Runtime/Dynamics/Joint.h"

// Lets the two bodies turn about the joint's axis only, optionally within
// limits, sprung towards a target angle or driven by a motor; all free
// when none of the three is in use. Setters reach a live joint at once.
class HingeJoint final : public Joint
{
    KORVA_SERIALIZED_CLASS(HingeJoint, Joint)
public:
    void Create() override;

    const JointLimits& GetLimits() const { return m_Limits; }
    // Stored as given; the layer gets the ends in order.
    void SetLimits(const JointLimits& limits);
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring);
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool use);
    // Degrees and degrees per second; 0 without a live joint.
    float GetAngle() const;
    float GetVelocity() const;

    static PhysicsJointLimitPair ConvertLimits(const JointLimits& limits);

private:
    void SetFlag(uint32_t flag, bool raised);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
};
