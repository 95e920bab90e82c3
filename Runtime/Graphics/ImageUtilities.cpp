/*
 * Works on raw pixel and block memory that the caller has allocated; nothing here allocates or
 * checks buffer sizes. Mip levels are built one from another in a single buffer, DXT levels are
 * moved or widened in whole 4 x 4 blocks, and picture edges are stretched over unused pixels. The
 * block routines copy with memcpy, so their source and destination must not overlap.
 */
#include "Runtime/Graphics/ImageUtilities.h"

#include "Runtime/GfxDevice/ImageSize.h"

#include <algorithm>
#include <cstring>

void CreateMipMaps(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    const int bytesPerPixel = GetBytesPerPixel(format);
    const int levels = CalculateMipMapCount(width, height, depth);
    for (int level = 1; level < levels; ++level)
    {
        // Halving rounds down but stops at 1, so a long image keeps a valid side: 8 x 2 goes to 4
        // x 1, 2 x 1 and 1 x 1.
        const int nextWidth = std::max(width / 2, 1);
        const int nextHeight = std::max(height / 2, 1);
        // Uses the current level's size, so it must come before width and height are halved. For
        // one 8 x 4 image at four bytes a pixel, level 1 starts at byte 128 and level 2 another 32
        // bytes on.
        uint8_t* next = data + int64_t(width) * height * depth * bytesPerPixel;
        const ImageReference source(width, height, width * bytesPerPixel, format, data);
        const ImageReference destination(nextWidth, nextHeight, nextWidth * bytesPerPixel, format, next);
        destination.BlitImage(source, kBlitScaleBilinear);
        data = next;
        width = nextWidth;
        height = nextHeight;
    }
}

void CopyDXTBlockRows(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                      uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest)
{
    const int64_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Sides round up to whole blocks: a DXT1 level 6 wide takes 2 blocks, or 16 bytes a row. The
    // destination must be at least as large as the source, or the byte counts to clear below would
    // turn negative and become huge as size_t.
    const int64_t sourceRowBytes = (int64_t(sourceWidth) + 3) / 4 * blockBytes;
    const int64_t destinationRowBytes = (int64_t(destinationWidth) + 3) / 4 * blockBytes;
    const int64_t sourceRows = (int64_t(sourceHeight) + 3) / 4;
    const int64_t destinationRows = (int64_t(destinationHeight) + 3) / 4;
    for (int64_t row = 0; row < sourceRows; ++row)
    {
        uint8_t* out = destination + row * destinationRowBytes;
        std::memcpy(out, source + row * sourceRowBytes, size_t(sourceRowBytes));
        if (clearRest)
            std::memset(out + sourceRowBytes, 0, size_t(destinationRowBytes - sourceRowBytes));
    }
    // With a 6 x 6 DXT1 source in a 16 x 16 destination, two block rows are copied, and the two
    // left over, 64 bytes from offset 64, are zeroed here.
    if (clearRest && destinationRows > sourceRows)
        std::memset(destination + sourceRows * destinationRowBytes, 0,
                    size_t((destinationRows - sourceRows) * destinationRowBytes));
}

int ExpandDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    const int blocksWide = (width + 3) / 4;
    const int blockRows = (height + 3) / 4;
    const int destinationRowBytes = (destinationWidth + 3) / 4 * 16;
    for (int row = 0; row < blockRows; ++row)
    {
        const uint8_t* in = source + int64_t(row) * blocksWide * 8;
        uint8_t* out = destination + int64_t(row) * destinationRowBytes;
        for (int block = 0; block < blocksWide; ++block, in += 8, out += 16)
        {
            // Both alpha end points become 255 and each 3-bit index becomes 7, which DXT5 decodes
            // as 255 when the end points are equal. The colour half follows unchanged.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, in, 8);
        }
    }
    return destinationRowBytes;
}

void ReplicateImageEdges(const ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.HasData() || usedWidth < 1 || usedHeight < 1)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    usedWidth = std::min(usedWidth, width);
    usedHeight = std::min(usedHeight, height);
    const size_t bytesPerPixel = size_t(GetBytesPerPixel(image.GetFormat()));
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + (usedWidth - 1) * bytesPerPixel;
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + x * bytesPerPixel, last, bytesPerPixel);
    }
    // Taken after the columns are extended, so the copies below also fill the corner. With 3 x 2
    // used of 4 x 4, row 1 first gets its fourth pixel and then overwrites rows 2 and 3.
    const uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    for (int y = usedHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, width * bytesPerPixel);
}
