/*
 * Hands four stored vectors to the Rigidbody on the same game object at a fixed update.
 * AddToManager and RemoveFromManager put the component into the fixed behaviour manager and take
 * it out again. Vectors are checked for finiteness on the way in, by CheckConsistency for stored
 * data and by SetVector for the setters, so FixedUpdate passes them on without a check of its own.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(ConstantForce);

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}
KORVA_IMPLEMENT_TRANSFER(ConstantForce);

void ConstantForce::ResetToDefaults()
{
    m_Force = kZeroVector3f;
    m_RelativeForce = kZeroVector3f;
    m_Torque = kZeroVector3f;
    m_RelativeTorque = kZeroVector3f;
}

// A vector that is not finite would spread to every body it touches.
void ConstantForce::CheckConsistency()
{
    // Vectors are judged one by one: a NaN in m_Torque zeroes m_Torque and leaves the other three
    // as they were.
    for (Vector3f* stored : {&m_Force, &m_RelativeForce, &m_Torque, &m_RelativeTorque})
    {
        if (!IsFiniteValue(*stored))
        {
            ErrorStringObject("A stored constant force is not finite; using zero.", this);
            *stored = kZeroVector3f;
        }
    }
}

void ConstantForce::FixedUpdate()
{
    // The body is looked up at each step rather than cached, so a Rigidbody added or removed since
    // the last step is noticed.
    GameObject* gameObject = GetGameObjectOrNull();
    auto* body = gameObject != nullptr ? gameObject->GetComponent<Rigidbody>() : nullptr;
    if (body == nullptr)
        return;
    body->AddForce(m_Force);
    body->AddRelativeForce(m_RelativeForce);
    body->AddTorque(m_Torque);
    body->AddRelativeTorque(m_RelativeTorque);
}

void ConstantForce::AddToManager()
{
    if (BaseBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(this);
}

void ConstantForce::RemoveFromManager()
{
    if (BaseBehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(this);
}

// Shared by the Set and Store functions. A refused value leaves the stored vector and the changed
// mark alone; an accepted one is used from the next FixedUpdate.
void ConstantForce::SetVector(Vector3f& stored, const Vector3f& value, bool markChanged)
{
    if (!IsFiniteValue(value))
    {
        ErrorStringObject("A constant force must be finite.", this);
        return;
    }
    stored = value;
    if (markChanged)
        SetDirty();
}

void ConstantForce::SetForce(const Vector3f& force)
{
    SetVector(m_Force, force);
}

void ConstantForce::SetRelativeForce(const Vector3f& force)
{
    SetVector(m_RelativeForce, force);
}

void ConstantForce::SetTorque(const Vector3f& torque)
{
    SetVector(m_Torque, torque);
}

void ConstantForce::SetRelativeTorque(const Vector3f& torque)
{
    SetVector(m_RelativeTorque, torque);
}
