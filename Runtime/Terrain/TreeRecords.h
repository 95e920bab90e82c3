#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cstdint>

// A kind of tree: the prefab placed and the bend scripts and shaders read.
struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 0.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
    static constexpr int kMinimumStreamSize = 12;
};

// One tree on the terrain. The position is normalized: x and z across the
// terrain, y of its height. Scripts read and write the record whole, so it
// keeps a fourth word of theirs that is never stored.
struct TreeInstance
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    ColorRGBA32 color{255, 255, 255, 255};
    ColorRGBA32 lightmapColor{255, 255, 255, 255};
    int32_t index = 0;
    int32_t scriptValue = 0;

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.TransferWithTypeName(index, "index", "int");
    }
    static constexpr int kMinimumStreamSize = 32;
};
static_assert(sizeof(TreeInstance) == 36, "scripts share the record's layout");
