#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cstdint>

// One sub-mesh: a range of the mesh's index buffer drawn with one material.
struct SubMesh
{
    // Byte offset of the first index in the index buffer.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    // 0 a triangle list, else one triangle strip.
    uint32_t isTriStrip = 0;
    // A list: indexCount / 3; a strip: its non-degenerate triangles.
    uint32_t triangleCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
    }
    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = 16;
    bool operator==(const SubMesh&) const = default;
};

// Up to four bones moving one vertex.
struct BoneInfluence
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.TransferWithTypeName(boneIndex[0], "boneIndex[0]", "int");
        transfer.TransferWithTypeName(boneIndex[1], "boneIndex[1]", "int");
        transfer.TransferWithTypeName(boneIndex[2], "boneIndex[2]", "int");
        transfer.TransferWithTypeName(boneIndex[3], "boneIndex[3]", "int");
    }
    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = 32;
    bool operator==(const BoneInfluence&) const = default;
};

// The two strongest bones of a vertex, their weights scaled to sum to 1.
struct BoneInfluence2
{
    float weight[2] = {};
    int32_t boneIndex[2] = {};
};

// A vertex's normal and tangent; the handedness is the tangent's fourth
// component.
struct Tangent
{
    Vector3f normal = {0, 0, 0};
    Vector3f tangent = {0, 0, 0};
    float handedness = 0;

    static const char* GetTypeString() { return "Tangent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(handedness, "handedness");
    }
    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = 28;
    bool operator==(const Tangent&) const = default;
};

static_assert(sizeof(SubMesh) == 16 && sizeof(BoneInfluence) == 32 && sizeof(Tangent) == 28,
              "the records are read from streams as they lie in memory");
