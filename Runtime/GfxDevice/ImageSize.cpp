/*
 * Computes byte sizes for single images and mip chains; the chain functions add up
 * ComputeImageSize over sides halved per level.
 */
#include "Runtime/GfxDevice/ImageSize.h"

#include "Runtime/Utilities/BitUtility.h"

#include <algorithm>

int64_t ComputeImageSize(int width, int height, TextureFormat format, int depth)
{
    const int64_t w = std::max(width, 0);
    const int64_t h = std::max(height, 0);
    const int64_t d = std::max(depth, 0);
    switch (format)
    {
    case kTexFormatDXT1:
        // A 5 x 5 image takes 2 x 2 blocks, 32 bytes.
        return ((w + 3) / 4) * ((h + 3) / 4) * d * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        return ((w + 3) / 4) * ((h + 3) / 4) * d * 16;
    default:
        return w * GetBytesPerPixel(format) * h * d;
    }
}

int CalculateMipMapCount(int width, int height, int depth)
{
    const int highest = std::max({HighestBit(uint32_t(std::max(width, 0))), HighestBit(uint32_t(std::max(height, 0))),
                                  HighestBit(uint32_t(std::max(depth, 0)))});
    // The max gives one level even when all sides are 0; 256 x 64 gives 8 + 1 = 9.
    return std::max(highest, 0) + 1;
}

int64_t ComputeMipChainSize(int width, int height, TextureFormat format, int mipCount)
{
    int64_t size = 0;
    // Shifting an int by 32 or more is undefined, hence the second limit.
    for (int level = 0; level < mipCount && level < 32; ++level)
        size += ComputeImageSize(std::max(width >> level, 1), std::max(height >> level, 1), format);
    return size;
}

int64_t ComputeImageSizeWithMips(int width, int height, TextureFormat format)
{
    return ComputeMipChainSize(width, height, format, CalculateMipMapCount(width, height));
}
