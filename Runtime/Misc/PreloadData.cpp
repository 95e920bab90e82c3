/*
 * Transfers the base class fields first and then the list of object references, which fixes their
 * stored order.
 */
#include "Runtime/Misc/PreloadData.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(PreloadData);

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}
KORVA_IMPLEMENT_TRANSFER(PreloadData);
