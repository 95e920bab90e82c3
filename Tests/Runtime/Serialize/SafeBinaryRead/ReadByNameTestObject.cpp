/*
 * Describes the stored layout of the test object in one template that serves writing, reading and
 * building a type tree. The order of the calls is the order in which the stream writer lays the
 * fields down, so changing it changes the bytes.
 */
#include "Tests/Runtime/Serialize/SafeBinaryRead/ReadByNameTestObject.h"

#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/LazyObjectRefTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

KORVA_IMPLEMENT_CLASS(ReadByNameTestObject);

template <class TransferFunction> void ReadByNameTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Tint, "m_Tint");
    transfer.Transfer(m_Mask, "m_Mask");
    transfer.Transfer(m_Guid, "m_Guid");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_Labels, "m_Labels");
    transfer.Transfer(m_Table, "m_Table");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Link, "m_Link");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.AlignTo4();

    int32_t size = int32_t(m_Blob.size());
    int32_t dataPosition = 0;
    transfer.TransferTypelessHeader(size, dataPosition, "m_Blob");
    // Sizing belongs between header and body: when reading, the header has just replaced size with
    // the stored count, and the body needs that much room.
    if constexpr (TransferFunction::IsReading())
        m_Blob.resize(size_t(size));
    transfer.TransferTypelessBody(dataPosition, 0, size, m_Blob.empty() ? nullptr : m_Blob.data());
}
KORVA_IMPLEMENT_TRANSFER(ReadByNameTestObject);
