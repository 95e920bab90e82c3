#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BitField.h"
#include "Runtime/Serialize/GUID.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A serialized class with a field of every kind reading by name handles:
// records, packed colour, bit field, GUID, containers of plain and variable
// elements, a map, both pointer forms, a bool and a typeless block.
class ReadByNameTestObject : public NamedObject
{
    KORVA_SERIALIZED_CLASS(ReadByNameTestObject, NamedObject, 1992)
public:
    Vector3f m_Position{};
    ColorRGBA32 m_Tint{};
    BitField m_Mask;
    GUID m_Guid;
    std::vector<float> m_Weights;
    std::vector<std::string> m_Labels;
    std::map<int32_t, std::string> m_Table;
    PPtr<TextAsset> m_Text;
    LazyObjectRef<TextAsset> m_Link;
    bool m_Enabled = false;
    std::vector<uint8_t> m_Blob;
};
