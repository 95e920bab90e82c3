#pragma once

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Rectangles that reach past what they read or write, given to the Direct3D
// back end on the in-memory runtime and on the installed one under Wine:
// the installed runtime locks such a rectangle unchecked, so only the back
// end's own checks keep the copies inside the surface.
namespace d3d9_checks
{
using namespace d3d9;

// Whether a block of rows of four-byte pixels holds inside within the
// rectangle (in the block's own rows and columns) and untouched everywhere
// else; the first pixel that does not, otherwise. Compared row by row, so
// that large blocks stay quick.
inline testing::AssertionResult OnlyRectangleWritten(const std::vector<uint8_t>& pixels, int width, int height,
                                                     const RectInt& rectangle, const uint8_t (&inside)[4],
                                                     uint8_t untouched)
{
    const size_t rowBytes = size_t(width) * 4;
    if (pixels.size() != rowBytes * size_t(height))
        return testing::AssertionFailure() << pixels.size() << " bytes for " << width << " x " << height;
    const std::vector<uint8_t> untouchedRow(rowBytes, untouched);
    std::vector<uint8_t> writtenRow = untouchedRow;
    for (int x = rectangle.x; x < rectangle.x + rectangle.width; ++x)
        std::memcpy(writtenRow.data() + size_t(x) * 4, inside, 4);
    for (int y = 0; y < height; ++y)
    {
        const bool within = y >= rectangle.y && y < rectangle.y + rectangle.height;
        const uint8_t* row = pixels.data() + size_t(y) * rowBytes;
        const std::vector<uint8_t>& expected = within ? writtenRow : untouchedRow;
        if (std::memcmp(row, expected.data(), rowBytes) == 0)
            continue;
        size_t at = 0;
        while (row[at] == expected[at])
            ++at;
        const uint8_t* pixel = row + at / 4 * 4;
        return testing::AssertionFailure() << "pixel (" << at / 4 << ", " << y << ") is " << int(pixel[0]) << " "
                                           << int(pixel[1]) << " " << int(pixel[2]) << " " << int(pixel[3]);
    }
    return testing::AssertionSuccess();
}

// The device's current target, size pixels square, cleared to one colour
// and read through rectangles that run past it: the pixels inside are read,
// every other one is left as it was, and a rectangle wholly outside reads
// nothing.
inline void CheckReadBackPastTheTarget(GfxDevice& device, int size)
{
    constexpr uint8_t kUntouched = 0x5A;
    device.Clear(true, false, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f);
    uint8_t rgba[4] = {};
    ASSERT_TRUE(device.ReadPixels(0, 0, 1, 1, rgba));

    // Twice the target's size: its rows go to the top half of the image
    // (the rectangle's top row is the image's top row).
    const int twice = 2 * size;
    std::vector<uint8_t> argb(size_t(twice) * size_t(twice) * 4, kUntouched);
    ImageReference image(twice, twice, twice * 4, kTexFormatARGB32, argb.data());
    EXPECT_TRUE(device.ReadbackImage(image, 0, 0, twice, twice, 0, 0));
    const uint8_t insideARGB[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
    EXPECT_TRUE(OnlyRectangleWritten(argb, twice, twice, {0, size, size, size}, insideARGB, kUntouched));

    // Far past it: 1024 rows of 1024 pixels, of which the target fills the
    // top left corner.
    constexpr int kFar = 1024;
    std::vector<uint8_t> far(size_t(kFar) * kFar * 4, kUntouched);
    EXPECT_TRUE(device.ReadPixels(0, 0, kFar, kFar, far.data()));
    EXPECT_TRUE(OnlyRectangleWritten(far, kFar, kFar, {0, kFar - size, size, size}, rgba, kUntouched));

    // From before the target's top left corner: only the rectangle's last
    // column of its top row lies inside.
    std::vector<uint8_t> corner(3 * 3 * 4, kUntouched);
    EXPECT_TRUE(device.ReadPixels(-2, -2, 3, 3, corner.data()));
    EXPECT_TRUE(OnlyRectangleWritten(corner, 3, 3, {2, 0, 1, 1}, rgba, kUntouched));

    std::vector<uint8_t> outside(2 * 2 * 4, kUntouched);
    EXPECT_FALSE(device.ReadPixels(size, 0, 2, 2, outside.data()));
    EXPECT_TRUE(OnlyRectangleWritten(outside, 2, 2, {0, 0, 0, 0}, rgba, kUntouched));
}

// A level of the record's texture as A8R8G8B8 rows, top first.
inline std::vector<uint8_t> ReadLevel(const TexturesD3D9& textures, TextureID id, int size)
{
    const D3DTextureRecord* record = textures.Find(id);
    if (record == nullptr || record->texture == nullptr || record->texture->GetType() != D3DRTYPE_TEXTURE)
        return {};
    auto* texture = static_cast<IDirect3DTexture9*>(record->texture);
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4);
    for (int row = 0; row < size; ++row)
        std::memcpy(pixels.data() + size_t(row) * size_t(size) * 4,
                    static_cast<const uint8_t*>(locked.pBits) + size_t(row) * size_t(locked.Pitch), size_t(size) * 4);
    texture->UnlockRect(0);
    return pixels;
}

// An 8 x 8 texture given rectangles of white: one reaching past the level
// on any side is refused with its reason and writes nothing; one inside
// writes exactly its pixels.
inline void CheckSubRectanglesOfATexture()
{
    constexpr TextureID kTexture{1};
    constexpr int kSize = 8;
    constexpr uint8_t kGrey = 0x40;
    IDirect3DDevice9& device = *GetD3DDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    D3DTextureDeviceCaps deviceCaps;
    deviceCaps.mipMaps = true;
    deviceCaps.freeVideoMemoryKB = 65536.0;
    TexturesD3D9 textures;
    const std::vector<uint8_t> grey(kSize * kSize * 4, kGrey);
    textures.UploadTexture2DD3D(device, caps, deviceCaps, kTexture, kTexDim2D, grey.data(), kSize, kSize,
                                kTexFormatRGBA32, 1, 0);
    const uint8_t whitePixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const RectInt nothing = {0, 0, 0, 0};
    ASSERT_TRUE(OnlyRectangleWritten(ReadLevel(textures, kTexture, kSize), kSize, kSize, nothing, whitePixel, kGrey));

    const std::vector<uint8_t> white(4 * 4 * 4, 0xFF);
    const RectInt pastTheLevel[] = {{6, 0, 4, 4}, {0, 6, 4, 4}, {6, 6, 4, 4}};
    for (const RectInt& rectangle : pastTheLevel)
    {
        SCOPED_TRACE(testing::Message() << rectangle.x << ", " << rectangle.y);
        LogCapture log;
        textures.UploadTextureSubData2DD3D(caps, deviceCaps, kTexture, white.data(), 0, rectangle.x, rectangle.y,
                                           rectangle.width, rectangle.height, kTexFormatRGBA32);
        EXPECT_TRUE(log.Contains("d3d: rectangle " + std::to_string(rectangle.x) + "," + std::to_string(rectangle.y) +
                                 " 4x4 lies outside level 0 of texture 1 (8x8)"))
            << log.GetText();
        EXPECT_TRUE(
            OnlyRectangleWritten(ReadLevel(textures, kTexture, kSize), kSize, kSize, nothing, whitePixel, kGrey));
    }

    textures.UploadTextureSubData2DD3D(caps, deviceCaps, kTexture, white.data(), 0, 2, 3, 4, 4, kTexFormatRGBA32);
    EXPECT_TRUE(
        OnlyRectangleWritten(ReadLevel(textures, kTexture, kSize), kSize, kSize, {2, 3, 4, 4}, whitePixel, kGrey));
}
} // namespace d3d9_checks
