/*
 * Transfers the base class's fields first, then the object's own in a fixed order, some with field
 * flags. The link goes through TransferWithTypeName, which passes the pointer's type name
 * explicitly instead of leaving it to the field.
 */
#include "Tests/Runtime/Serialize/TransferTestSupport.h"

KORVA_IMPLEMENT_CLASS(SerializeTestObject);

template <class TransferFunction> void SerializeTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kFieldFlagSetting);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Texts, "m_Texts", kFieldFlagOwnedReference);
    transfer.Transfer(m_Table, "m_Table", kFieldFlagKeepReferenceOnClone);
    transfer.TransferWithTypeName(m_Link, "m_Link", PPtrTypeName<TextAsset>(), kFieldFlagsFatherLink);
}
KORVA_IMPLEMENT_TRANSFER(SerializeTestObject);
