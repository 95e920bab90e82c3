#pragma once

#include <cstdint>
#include <vector>

// The layout meshes of class version 1 were stored in: triangles per level
// of detail, each part either a list of faces or one strip. Read only by
// field name, while such a mesh loads, and turned into sub-meshes at once.

struct LegacyFace
{
    uint16_t v1 = 0;
    uint16_t v2 = 0;
    uint16_t v3 = 0;

    static const char* GetTypeString() { return "Face"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v1, "v1");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
    }
    static constexpr int kMinimumStreamSize = 6;
};

struct LegacyMeshData
{
    std::vector<LegacyFace> faces;
    std::vector<uint16_t> strips;
    // Stored, never used: the index setter counts the triangles.
    int32_t triangleCount = 0;

    static const char* GetTypeString() { return "MeshData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(faces, "faces");
        transfer.Transfer(strips, "strips");
        transfer.TransferWithTypeName(triangleCount, "triangleCount", "int");
    }
    static constexpr int kMinimumStreamSize = 12;
};

struct LegacyLOD
{
    std::vector<LegacyMeshData> meshData;

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(meshData, "m_MeshData");
    }
    static constexpr int kMinimumStreamSize = 4;
};
