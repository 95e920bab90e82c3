#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cstdint>
#include <vector>

// The densities of one patch of the detail grid: for each layer slot the
// prototype it shows and s x s object counts, slot-major (slot k's sample
// (lx, ly) is element (k x s + ly) x s + lx).
struct DetailPatch
{
    AABB bounds{};
    // Set when a density changes; scripts rebuild the patch's meshes and
    // clear it.
    bool dirty = false;
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.AlignTo4();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.AlignTo4();
    }
    static constexpr int kMinimumStreamSize = 32;
};

// A kind of grass or small object: a texture on a quad or a prefab's mesh,
// with its size range and colours. The cached mesh is made from it when the
// prototypes are refreshed.
struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBA healthyColor{67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f};
    ColorRGBA dryColor{205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f};
    float lightmapFactor = 1.0f;
    int32_t grayscaleLighting = 0;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.DeclareVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.TransferWithTypeName(grayscaleLighting, "grayscaleLighting", "int", kFieldFlagToggle);
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.TransferWithTypeName(renderMode, "renderMode", "int");
        transfer.TransferWithTypeName(usePrototypeMesh, "usePrototypeMesh", "int");
        // The first layout had no flag: a prototype with a prefab showed
        // the prefab's mesh.
        if constexpr (TransferFunction::IsReadingByName())
        {
            if (transfer.StoredVersionIs(1))
                usePrototypeMesh = prototype.IsValid() ? 1 : 0;
        }
    }
    static constexpr int kMinimumStreamSize = 88;
};
