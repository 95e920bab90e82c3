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

#define KORVA_INSTANTIATE_CURVE_TRANSFER(ValueType)                                                                    \
    template void AnimationCurve<ValueType>::Transfer<PointerRemapTransfer>(PointerRemapTransfer&);                    \
    template void AnimationCurve<ValueType>::Transfer<StreamReadTransfer>(StreamReadTransfer&);                        \
    template void AnimationCurve<ValueType>::Transfer<SwappedStreamReadTransfer>(SwappedStreamReadTransfer&);          \
    template void AnimationCurve<ValueType>::Transfer<StreamWriteTransfer>(StreamWriteTransfer&);                      \
    template void AnimationCurve<ValueType>::Transfer<SafeBinaryRead>(SafeBinaryRead&);                                \
    template void AnimationCurve<ValueType>::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&)

KORVA_INSTANTIATE_CURVE_TRANSFER(float);
KORVA_INSTANTIATE_CURVE_TRANSFER(Vector3f);
KORVA_INSTANTIATE_CURVE_TRANSFER(Quaternionf);
