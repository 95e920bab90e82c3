#pragma once

#include "Tests/Support/Serialize/StoredTypeTree.h"

// The levels of detail a mesh of class version 1 stored its triangles in:
// "m_LODData", LODs of parts, each a list of faces or one strip.
inline TypeTree LegacyMeshLevelsTree()
{
    const TypeTree face =
        Record("Face", "data", {Leaf("UInt16", "v1", 2), Leaf("UInt16", "v2", 2), Leaf("UInt16", "v3", 2)});
    const TypeTree part =
        Record("MeshData", "data",
               {ArrayField("vector", "faces", face), ArrayField("vector", "strips", Leaf("UInt16", "data", 2)),
                Leaf("int", "triangleCount", 4)});
    return ArrayField("vector", "m_LODData", Record("LOD", "data", {ArrayField("vector", "m_MeshData", part)}));
}
