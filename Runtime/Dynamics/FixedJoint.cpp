/*
 * Holds two bodies rigidly by a six-degree-of-freedom joint with its three moves and three turns
 * locked; Joint supplies the bodies, frames and break limits.
 */
#include "Runtime/Dynamics/FixedJoint.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(FixedJoint);

template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferBreakLimits(transfer);
}
KORVA_IMPLEMENT_TRANSFER(FixedJoint);

void FixedJoint::Create()
{
    if (!IsReadyToCreate())
        return;
    PhysicsJointDesc desc = StartDescriptor(PhysicsJointKind::SixDof);
    PhysicsSixDofDesc& sixDof = desc.sixDof;
    for (int32_t* motion : {&sixDof.xMotion, &sixDof.yMotion, &sixDof.zMotion, &sixDof.swing1Motion,
                            &sixDof.swing2Motion, &sixDof.twistMotion})
        *motion = kPhysicsMotionLocked;
    // Must come before FinishCreation, which passes on the actors and frames written here.
    Joint::Create(desc, false);
    FinishCreation(desc);
}
