#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

// One skinned mesh's work for one pass: the mesh's bind-pose vertices moved
// by their bones into the space of the renderer's transform without scale,
// written into an interleaved destination of the same layout as the source.
//
// The main thread fills the record, hands it to a worker (or runs it
// itself) and, once the job has run, finishes it. While it runs, the job
// reads only what the record points at and writes only its destination and
// its bounds target; nothing it points at may change meanwhile.
struct SkinMeshJob
{
    // The renderer's world-to-local matrix without scale.
    Matrix4x4f rootMatrix;
    // One local-to-world matrix per bone; a bone that is gone is the identity.
    std::vector<Matrix4x4f> boneMatrices;
    // boneCount matrices, owned by the mesh or the renderer.
    const Matrix4x4f* bindPoses = nullptr;
    // 1, 2 or 4.
    int32_t bonesPerVertex = 0;
    // The mesh's influences in the form for bonesPerVertex: int32_t bone
    // indices, BoneInfluence2 or BoneInfluence records; every bone index is
    // below boneCount.
    const void* influences = nullptr;
    int32_t boneCount = 0;

    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    int32_t sourceStride = 0;
    int32_t destinationStride = 0;
    // Bytes of each vertex copied unchanged, as 4-byte words.
    int32_t copyOffset = 0;
    int32_t copySize = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    // The destination is the renderer's mapped buffer; otherwise it is
    // temporaryDestination, which serves only the bounds.
    bool destinationIsMapped = false;
    std::vector<uint8_t> temporaryDestination;
    // Where the bounds of the skinned positions go; null for none.
    AABB* boundsTarget = nullptr;
    int32_t vertexCount = 0;
};

// The bones' matrices as the vertices need them:
// palette[i] = root matrix x bone matrix[i] x bind pose[i].
void ComputeBonePalette(const SkinMeshJob& job, Matrix4x4f* outPalette);

// Runs the job on the calling thread: the palette (on the stack for up to
// 31 bones, else on the heap), the kernel its layout asks for and the
// bounds. A bones-per-vertex count other than 1, 2 or 4 writes nothing.
void SkinMesh(const SkinMeshJob& job);

// The job function handed to the scheduler: the argument is the
// SkinMeshJob; the result is always 0.
intptr_t RunSkinJob(void* job);
