#include "Runtime/Filters/Deformation/SkinKernels.h"
#include "Runtime/Filters/Deformation/SkinMeshJob.h"

#include <array>
#include <vector>

namespace
{
// A palette below 2048 bytes lives on the running thread's stack.
constexpr int kMostStackPaletteBones = 31;
} // namespace

void ComputeBonePalette(const SkinMeshJob& job, Matrix4x4f* outPalette)
{
    for (int32_t i = 0; i < job.boneCount; ++i)
    {
        const Matrix4x4f rootAndBone = MultiplyMatrices4x4(job.rootMatrix, job.boneMatrices[size_t(i)]);
        outPalette[i] = MultiplyMatrices4x4(rootAndBone, job.bindPoses[i]);
    }
}

void SkinMesh(const SkinMeshJob& job)
{
    const SkinKernelFunction kernel = SelectSkinKernel(job);
    BoundsMinMax bounds = BoundsMinMax::Empty();
    if (kernel != nullptr && job.boneCount > 0)
    {
        alignas(16) std::array<Matrix4x4f, kMostStackPaletteBones> stackPalette;
        std::vector<Matrix4x4f> heapPalette;
        Matrix4x4f* palette = stackPalette.data();
        if (job.boneCount > kMostStackPaletteBones)
        {
            heapPalette.resize(size_t(job.boneCount));
            palette = heapPalette.data();
        }
        ComputeBonePalette(job, palette);
        kernel(job, palette, bounds);
    }
    // No vertex moved (an empty mesh) leaves the empty box, whose centre
    // would be infinity minus infinity: such a mesh has zero bounds.
    if (job.boundsTarget != nullptr)
        *job.boundsTarget = bounds.IsValid() ? AABB::FromMinMax(bounds.min, bounds.max) : AABB{{0, 0, 0}, {0, 0, 0}};
}

intptr_t RunSkinJob(void* job)
{
    SkinMesh(*static_cast<const SkinMeshJob*>(job));
    return 0;
}
