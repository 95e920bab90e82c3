#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BitField.h"
#include "Runtime/Serialize/GUID.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/LazyObjectRefTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cstdint>
#include <map>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A serialized class with a field of every pointer form, for remapping and
// type-tree tests.
class SerializeTestObject : public NamedObject
{
    KORVA_SERIALIZED_CLASS(SerializeTestObject, NamedObject, 1990)
public:
    Vector3f m_LocalPosition{};
    PPtr<TextAsset> m_Text;
    std::vector<PPtr<TextAsset>> m_Texts;
    std::map<int32_t, PPtr<TextAsset>> m_Table;
    LazyObjectRef<TextAsset> m_Link;
};

// The stream bytes of one value written as a field.
template <class T> Bytes WriteValue(T& value, uint32_t options = kTransferNoOptions)
{
    Bytes bytes;
    MemoryStream stream(bytes);
    StreamWriteTransfer transfer(options);
    transfer.GetStream().BeginWrite(stream, 0);
    transfer.Transfer(value, "value");
    transfer.GetStream().End();
    return bytes;
}

// Reads one value over all of bytes; answers the final position.
template <class Kind, class T> int ReadValue(const Bytes& bytes, T& value, uint32_t options = kTransferNoOptions)
{
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    Kind transfer(options);
    transfer.GetStream().BeginRead(cache, 0, int(bytes.size()));
    transfer.Transfer(value, "value");
    return transfer.GetStream().End();
}
