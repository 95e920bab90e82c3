#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A stored class with a value of every width, a container, a colour and
// pointers into the file and into another one.
class SerializedFileTestObject : public NamedObject
{
    KORVA_SERIALIZED_CLASS(SerializedFileTestObject, NamedObject, 1991)
public:
    int16_t m_Small = 0;
    bool m_Flag = false;
    int32_t m_Count = 0;
    float m_Scale = 0;
    double m_Weight = 0;
    Vector3f m_Position{};
    ColorRGBA32 m_Tint{};
    std::vector<int32_t> m_Values;
    PPtr<TextAsset> m_Text;
    PPtr<TextAsset> m_Elsewhere;
};

// A text asset whose layout differs per instance, as a script component's
// does: always read through its stored tree.
class PerInstanceLayoutObject : public TextAsset
{
    KORVA_CLASS(PerInstanceLayoutObject, TextAsset, 1992)
public:
    bool HasPerInstanceLayout() const override { return true; }
};

template <class T> ObjectPtr<T> MakeObject()
{
    return CreateOwnedObject<T>(0, kCreateObjectUnregistered);
}

inline ObjectPtr<Object> ReadUnregistered(SerializedFile& file, int32_t localID)
{
    return ObjectPtr<Object>(file.ReadStoredObject(localID, 0, kCreateObjectUnregistered));
}

// Four bytes of value in little- or big-endian order.
inline Bytes IntBytes(int32_t value, bool bigEndian)
{
    const uint32_t v = static_cast<uint32_t>(value);
    if (bigEndian)
        return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline void PatchInt(Bytes& bytes, size_t offset, int32_t value, bool bigEndian)
{
    const Bytes patch = IntBytes(value, bigEndian);
    std::copy(patch.begin(), patch.end(), bytes.begin() + long(offset));
}

inline int32_t ReadBigEndian(const Bytes& bytes, size_t offset)
{
    return int32_t(uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 |
                   uint32_t(bytes[offset + 2]) << 8 | uint32_t(bytes[offset + 3]));
}

// Where the object-table entry of localID starts in a written file.
size_t FindObjectEntry(const Bytes& file, int32_t localID, bool swapped);

// A test object with every field set; its pointers are mapped by the
// writer as (0, textLocalID) and (1, 7).
ObjectPtr<SerializedFileTestObject> MakeFilledTestObject(SerializedFileWriter& writer, const TextAsset& text,
                                                         int32_t textLocalID);
