/*
 * Turns an object into stream bytes and back, and copies one object into another by chaining the
 * two. The buffer is the only link between the halves, so both must use the same transfer options
 * for the layout to match. Stream size errors are reported but do not stop a copy.
 */
#include "Runtime/GameCode/ObjectMemoryCopy.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/LoadSteps.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/TransferFunctions/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

void WriteObjectToMemory(Object& object, std::vector<uint8_t>& buffer, uint32_t options)
{
    buffer.clear();
    MemoryStream stream(buffer);
    StreamWriteTransfer transfer(options);
    transfer.GetStream().BeginWrite(stream, 0);
    object.WriteToStream(transfer);
    const int end = transfer.GetStream().End();
    // End gives the position after the last write, which must equal the bytes that reached the
    // buffer.
    if (static_cast<int64_t>(buffer.size()) != end)
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& buffer, uint32_t options)
{
    const int size = static_cast<int>(buffer.size());
    MemoryBlockCache cache(buffer.data(), size);
    StreamReadTransfer transfer(options);
    transfer.GetStream().BeginRead(cache, 0, size);
    object.ReadFromStream(transfer);
    // Only reading too far is an error; an object that leaves bytes unread is accepted.
    if (transfer.GetStream().End() > size)
        ErrorString("Error while reading serialized data.");
}

bool CopyObjectBySerialization(Object& source, Object& destination)
{
    if (source.QueryClassID() != destination.QueryClassID())
    {
        ErrorString(FormatString("Cannot copy a %s into a %s: the classes differ.", source.GetClassName().c_str(),
                                 destination.GetClassName().c_str()));
        return false;
    }
    std::vector<uint8_t> buffer;
    WriteObjectToMemory(source, buffer, kTransferNoOptions);
    ReadObjectFromMemory(destination, buffer, kTransferNoOptions);
    // Runs after the read, so hide flags that came over from the source are cleared too. The load
    // steps need the new state in place.
    destination.ClearHideFlags();
    RunLoadSteps(destination, kAfterLoadDefault);
    destination.SetDirty();
    return true;
}
