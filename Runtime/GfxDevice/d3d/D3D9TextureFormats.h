#pragma once

#include "Runtime/GfxDevice/PixelFormat.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <array>
#include <cstdint>

struct GraphicsCaps;

// How the Direct3D back end stores one engine texture format: the format
// whose size rule estimates the device texture's memory, the Direct3D format
// code, the bytes per pixel of the locked texture and the layout the blitter
// writes into it. Block formats and Alpha16 have no per-pixel layout (bytes
// per pixel 0): they are copied by their own code.
struct TextureFormatEntry
{
    int32_t sizeFormat = kTexFormatCount;
    uint32_t d3dFormat = 0;
    int32_t bytesPerPixel = 0;
    PixelFormat pixelFormat{};
};

// One entry per texture format, then the A8L8 entry that stands in for
// Alpha8 on devices without A8 textures.
inline constexpr int kTextureFormatEntryA8L8 = kTexFormatCount;
inline constexpr int kTextureFormatEntryCount = kTexFormatCount + 1;

extern const std::array<TextureFormatEntry, kTextureFormatEntryCount> kTextureFormatEntries;

// The Direct3D format code a texture format is uploaded as; 0 for no format,
// RGBAFloat and anything out of range.
uint32_t GetTextureFormatD3DFormat(int format);

// The entry a texture of this format is created and uploaded in on a device
// with these caps: its own when the device takes it, A8L8 for Alpha8 without
// A8 textures, block formats only with S3TC, else the caps' fallback format.
const TextureFormatEntry& GetTextureFormatEntry(int format, const GraphicsCaps& caps);
