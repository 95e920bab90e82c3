/*
 * Writes the padded parts of hand-made layouts and captures an engine object's current bytes. A
 * string is its count, which follows the chosen byte order, then its characters and padding;
 * "abcde" at offset 0 takes 4 + 5 bytes and three zeros, 12 in all.
 */
#include "Tests/Runtime/Serialize/SafeBinaryRead/StoredLayout.h"

#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"

#include <utility>

StoredBytes& StoredBytes::String(std::string_view text)
{
    Put(int32_t(text.size()));
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return Align();
}

StoredBytes& StoredBytes::Align()
{
    while (m_Bytes.size() % 4 != 0)
        m_Bytes.push_back(0);
    return *this;
}

// The transfer writes through stream into the local vector, and the write is ended before the
// vector is returned.
Bytes WriteObjectBytes(Object& object)
{
    Bytes bytes;
    MemoryStream stream(bytes);
    StreamWriteTransfer transfer(kTransferNoOptions);
    transfer.GetStream().BeginWrite(stream, 0);
    object.WriteToStream(transfer);
    transfer.GetStream().End();
    return bytes;
}
