#pragma once

#include "Runtime/Filters/Deformation/SkinMeshJob.h"

#include <cmath>

// The skinning kernels: one loop over a job's vertices per layout kind,
// bones per vertex and bounds choice, so the loop itself never branches on
// them. Each reads the job's source, palette and influences, writes the
// skinned position, the normal and tangent where the kind skins them and
// the copied bytes, and (the kernels with bounds) widens `bounds` by every
// skinned position. Any thread; they touch nothing but the job's data.
using SkinKernelFunction = void (*)(const SkinMeshJob& job, const Matrix4x4f* palette, BoundsMinMax& bounds);

// 1 / sqrt(s), or 0 for a zero vector's s = 0 so it stays zero.
inline float InverseSqrtOrZero(float s)
{
    return s == 0.0f ? s : 1.0f / std::sqrt(s);
}

// Normals and tangents, with the normal at 12 and 8 copied bytes at 24.
extern const SkinKernelFunction SkinFastNormalTangent1Bone;
extern const SkinKernelFunction SkinFastNormalTangent2Bones;
extern const SkinKernelFunction SkinFastNormalTangent4Bones;
extern const SkinKernelFunction SkinFastNormalTangent1BoneWithBounds;
extern const SkinKernelFunction SkinFastNormalTangent2BonesWithBounds;
extern const SkinKernelFunction SkinFastNormalTangent4BonesWithBounds;
// Normals, with the normal at 12 and 8 copied bytes at 24.
extern const SkinKernelFunction SkinFastNormal1Bone;
extern const SkinKernelFunction SkinFastNormal2Bones;
extern const SkinKernelFunction SkinFastNormal4Bones;
extern const SkinKernelFunction SkinFastNormal1BoneWithBounds;
extern const SkinKernelFunction SkinFastNormal2BonesWithBounds;
extern const SkinKernelFunction SkinFastNormal4BonesWithBounds;
// Normals and tangents at the job's offsets.
extern const SkinKernelFunction SkinNormalTangent1Bone;
extern const SkinKernelFunction SkinNormalTangent2Bones;
extern const SkinKernelFunction SkinNormalTangent4Bones;
extern const SkinKernelFunction SkinNormalTangent1BoneWithBounds;
extern const SkinKernelFunction SkinNormalTangent2BonesWithBounds;
extern const SkinKernelFunction SkinNormalTangent4BonesWithBounds;
// Normals at the job's offset.
extern const SkinKernelFunction SkinNormal1Bone;
extern const SkinKernelFunction SkinNormal2Bones;
extern const SkinKernelFunction SkinNormal4Bones;
extern const SkinKernelFunction SkinNormal1BoneWithBounds;
extern const SkinKernelFunction SkinNormal2BonesWithBounds;
extern const SkinKernelFunction SkinNormal4BonesWithBounds;
// Positions only; the rest of the vertex is copied.
extern const SkinKernelFunction SkinPosition1Bone;
extern const SkinKernelFunction SkinPosition2Bones;
extern const SkinKernelFunction SkinPosition4Bones;
extern const SkinKernelFunction SkinPosition1BoneWithBounds;
extern const SkinKernelFunction SkinPosition2BonesWithBounds;
extern const SkinKernelFunction SkinPosition4BonesWithBounds;

// The kernel for the job's layout, bones per vertex and bounds target; null
// for a bones-per-vertex count other than 1, 2 or 4.
SkinKernelFunction SelectSkinKernel(const SkinMeshJob& job);
