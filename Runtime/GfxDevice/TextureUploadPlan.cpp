#include "Runtime/GfxDevice/TextureUploadPlan.h"

#include "Runtime/GfxDevice/ImageSize.h"

#include <algorithm>

namespace
{
int Half(int size)
{
    return std::max(size / 2, 1);
}
} // namespace

TextureUploadPlan PlanTextureUpload2D(int width, int height, TextureFormat uploadFormat, bool compressedUpload,
                                      int mipCount, int skipLevels, int maxTextureSize, double freeVideoMemoryKB)
{
    // A level count from hostile data may ask for more levels than an int
    // has bits; shifting that far is undefined, and 30 already reaches one
    // pixel.
    constexpr int kMaxSkip = 30;
    int skip = std::clamp(skipLevels, 0, kMaxSkip);
    // The driver takes block levels only down to one whole block.
    if (compressedUpload)
        while (skip > 0 && (std::max(width >> skip, 1) < 4 || std::max(height >> skip, 1) < 4))
            --skip;
    skip = std::clamp(std::min(skip, mipCount - 1), 0, kMaxSkip);
    TextureUploadPlan plan = {skip, std::max(width >> skip, 1), std::max(height >> skip, 1), 0, 0};
    plan.targetWidth = plan.levelWidth;
    plan.targetHeight = plan.levelHeight;

    int64_t sizeKB = ComputeImageSize(plan.levelWidth, plan.levelHeight, uploadFormat);
    if (mipCount > 1)
        sizeKB += sizeKB / 3;
    sizeKB /= 1024;
    const double budgetKB = std::max(1.0, 0.4 * freeVideoMemoryKB);
    while ((plan.targetWidth > maxTextureSize || plan.targetHeight > maxTextureSize || double(sizeKB) > budgetKB) &&
           (plan.targetWidth > 4 || plan.targetHeight > 4))
    {
        if (plan.skipLevels < mipCount - 1)
        {
            ++plan.skipLevels;
            plan.levelWidth = Half(plan.levelWidth);
            plan.levelHeight = Half(plan.levelHeight);
        }
        plan.targetWidth = Half(plan.targetWidth);
        plan.targetHeight = Half(plan.targetHeight);
        sizeKB /= 4;
    }
    return plan;
}
