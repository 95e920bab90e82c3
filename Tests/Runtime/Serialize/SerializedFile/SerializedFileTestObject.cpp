#include "Tests/Runtime/Serialize/SerializedFile/SerializedFileTestSupport.h"

#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(SerializedFileTestObject);
KORVA_IMPLEMENT_CLASS(PerInstanceLayoutObject);

template <class TransferFunction> void SerializedFileTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Small, "m_Small");
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.AlignTo4();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Weight, "m_Weight");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Tint, "m_Tint");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Elsewhere, "m_Elsewhere");
}
KORVA_IMPLEMENT_TRANSFER(SerializedFileTestObject);

namespace
{
int32_t IntAt(const Bytes& bytes, size_t offset, bool bigEndian)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(bytes[offset + (bigEndian ? 3 - i : i)]) << (8 * i);
    return int32_t(value);
}
} // namespace

size_t FindObjectEntry(const Bytes& file, int32_t localID, bool swapped)
{
    const int64_t metadataOffset = int64_t(ReadBigEndian(file, 4)) - ReadBigEndian(file, 0);
    // Searched from the end, past the external references, so no type tree
    // text can pass for the entry: the local id, then a byte range inside
    // the object data.
    for (size_t at = file.size() - 20; at > size_t(metadataOffset); --at)
    {
        const int64_t start = IntAt(file, at + 4, swapped);
        const int64_t size = IntAt(file, at + 8, swapped);
        if (IntAt(file, at, swapped) == localID && start >= 12 && start % 4 == 0 && size >= 0 &&
            start + size <= metadataOffset)
            return at;
    }
    return 0;
}

ObjectPtr<SerializedFileTestObject> MakeFilledTestObject(SerializedFileWriter& writer, const TextAsset& text,
                                                         int32_t textLocalID)
{
    ObjectPtr<SerializedFileTestObject> object = MakeObject<SerializedFileTestObject>();
    object->SetName("thing");
    object->m_Small = -2;
    object->m_Flag = true;
    object->m_Count = 0x01020304;
    object->m_Scale = 1.5f;
    object->m_Weight = -0.25;
    object->m_Position = Vector3f{1, 2, 3};
    object->m_Tint = ColorRGBA32{10, 20, 30, 40};
    object->m_Values = {7, -8, 9};
    // Run-time ids of objects that live elsewhere in a real load.
    object->m_Text.SetInstanceID(text.GetInstanceID() != 0 ? text.GetInstanceID() : -100);
    object->m_Elsewhere.SetInstanceID(-102);
    writer.MapInstanceID(object->m_Text.GetInstanceID(), FileReference{0, textLocalID});
    writer.MapInstanceID(-102, FileReference{1, 7});
    return object;
}
