#include "Runtime/Animation/AnimationCurve.h"

#include "Runtime/Serialize/SerializedClass.h"

// The keys are stored under the type name "set" although memory holds them
// in a sorted vector: the order is restored after every read.
template <class T> template <class TransferFunction> void AnimationCurve<T>::Transfer(TransferFunction& transfer)
{
    transfer.DeclareVersion(2);
    transfer.TransferWithTypeName(m_Curve, "m_Curve", "set", kFieldFlagHidden);
    transfer.TransferWithTypeName(m_PreInfinity, "m_PreInfinity", "int", kFieldFlagHidden);
    transfer.TransferWithTypeName(m_PostInfinity, "m_PostInfinity", "int", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
        AfterRead();
}

#define KORVA_INSTANTIATE_CURVE_TRANSFER(Kind, Entry, ValueType)                                                       \
    template void AnimationCurve<ValueType>::Transfer<Kind>(Kind&);

KORVA_FOR_EACH_TRANSFER_KIND(KORVA_INSTANTIATE_CURVE_TRANSFER, float)
KORVA_FOR_EACH_TRANSFER_KIND(KORVA_INSTANTIATE_CURVE_TRANSFER, Vector3f)
KORVA_FOR_EACH_TRANSFER_KIND(KORVA_INSTANTIATE_CURVE_TRANSFER, Quaternionf)
