/*
 * Serializes an asset's name after its base class's data, and compares a new name with the stored
 * one before writing it.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(NamedObject);

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kFieldFlagHidden);
}
KORVA_IMPLEMENT_TRANSFER(NamedObject);

void NamedObject::SetName(std::string_view name)
{
    if (m_Name == name)
        return;
    m_Name = name;
    SetDirty();
}
