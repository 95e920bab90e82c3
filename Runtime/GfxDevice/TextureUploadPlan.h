#pragma once

#include "Runtime/GfxDevice/TextureFormat.h"

// Which levels of a two-dimensional texture are uploaded and at what size.
// Levels are dropped as asked and then while the texture is larger than the
// device allows or than 40 % of the video memory left over by the screen and
// render textures; a texture with no level left to drop is scaled down
// instead. Sizes in KB as the estimate counts them.
struct TextureUploadPlan
{
    int skipLevels;
    // Size of the first uploaded level in the stored data.
    int levelWidth;
    int levelHeight;
    // Size it is uploaded at.
    int targetWidth;
    int targetHeight;
};
TextureUploadPlan PlanTextureUpload2D(int width, int height, TextureFormat uploadFormat, bool compressedUpload,
                                      int mipCount, int skipLevels, int maxTextureSize, double freeVideoMemoryKB);
