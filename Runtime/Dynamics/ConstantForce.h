#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3.h"

// Pushes its game object's Rigidbody by four constant vectors every fixed
// step while it is enabled and its game object is active: a force and a
// torque in world space and a force and a torque in the body's own space.
// A game object without a Rigidbody, or a kinematic one, gets nothing.
class ConstantForce final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(ConstantForce, Behaviour)
public:
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void FixedUpdate() override;

    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force);
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& force);
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& torque);
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& torque);
    // What scripts write: the field alone, without marking the component
    // changed (a vector that is not finite is still refused).
    void StoreForce(const Vector3f& force) { SetVector(m_Force, force, false); }
    void StoreRelativeForce(const Vector3f& force) { SetVector(m_RelativeForce, force, false); }
    void StoreTorque(const Vector3f& torque) { SetVector(m_Torque, torque, false); }
    void StoreRelativeTorque(const Vector3f& torque) { SetVector(m_RelativeTorque, torque, false); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void SetVector(Vector3f& stored, const Vector3f& value, bool markChanged = true);

    Vector3f m_Force{0.0f, 0.0f, 0.0f};
    Vector3f m_RelativeForce{0.0f, 0.0f, 0.0f};
    Vector3f m_Torque{0.0f, 0.0f, 0.0f};
    Vector3f m_RelativeTorque{0.0f, 0.0f, 0.0f};
};
