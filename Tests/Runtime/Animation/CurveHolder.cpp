/*
 * Registers two test classes that carry curves and passes their fields to whichever transfer is
 * running, each curve under a fixed stored name.
 */
#include "Tests/Runtime/Animation/CurveHolder.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(CurveHolder);
KORVA_IMPLEMENT_CLASS(ParticleCurveHolder);

template <class TransferFunction> void CurveHolder::Transfer(TransferFunction& transfer)
{
    // The base class's fields go first, so they come before the curves in whatever order the
    // transfer keeps.
    Super::Transfer(transfer);
    transfer.Transfer(floatCurve, "m_FloatCurve");
    transfer.Transfer(vectorCurve, "m_VectorCurve");
    transfer.Transfer(rotationCurve, "m_RotationCurve");
}
KORVA_IMPLEMENT_TRANSFER(CurveHolder);

template <class TransferFunction> void ParticleCurveHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(heightCurve, "m_HeightCurve", kFieldFlagHidden);
    transfer.Transfer(widthCurve, "m_WidthCurve", kFieldFlagHidden);
    transfer.Transfer(rotationCurve, "m_RotationCurve", kFieldFlagHidden);
}
KORVA_IMPLEMENT_TRANSFER(ParticleCurveHolder);
