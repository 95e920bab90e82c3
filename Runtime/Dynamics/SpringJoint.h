#pragma once

#include "Runtime/Dynamics/Joint.h"

// Keeps the anchors of the two bodies between a smallest and a largest
// distance with a spring and its damper. Its axis is kept in memory but
// not stored.
class SpringJoint final : public Joint
{
    KORVA_SERIALIZED_CLASS(SpringJoint, Joint)
public:
    void ResetToDefaults() override;
    void Create() override;

    float GetSpring() const { return m_Spring; }
    void SetSpring(float spring);
    float GetDamper() const { return m_Damper; }
    void SetDamper(float damper);
    float GetMinDistance() const { return m_MinDistance; }
    // Either end may be the larger: the layer gets them in order.
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);

private:
    void WriteDistances(PhysicsJointDesc& desc) const;
    // Reads the live joint's descriptor, lets change write its part, and
    // writes it back.
    template <class Change> void UpdateLiveJoint(Change change);

    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.5f;
    float m_Spring = 2.0f;
    float m_Damper = 0.2f;
};
