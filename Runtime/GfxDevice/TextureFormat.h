#pragma once

#include <cstdint>

// Pixel layouts of every texture in the engine. Stored in texture assets as
// 32-bit integers, so the values never change. The last three are block
// formats: 4x4 pixels per block, sized by the image code, not per pixel.
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    // One alpha byte.
    kTexFormatAlpha8 = 1,
    // A 16-bit word, 4 bits per channel.
    kTexFormatARGB4444 = 2,
    // Bytes R, G, B.
    kTexFormatRGB24 = 3,
    // Bytes R, G, B, A.
    kTexFormatRGBA32 = 4,
    // Bytes A, R, G, B.
    kTexFormatARGB32 = 5,
    // Four 32-bit floats.
    kTexFormatRGBAFloat = 6,
    kTexFormatRGB565 = 7,
    // Bytes B, G, R.
    kTexFormatBGR24 = 8,
    // One 16-bit alpha word.
    kTexFormatAlpha16 = 9,
    // 8 bytes per block.
    kTexFormatDXT1 = 10,
    // 16 bytes per block.
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatCount
};

inline constexpr bool IsValidTextureFormat(int format)
{
    return format >= kTexFormatAlpha8 && format <= kTexFormatDXT5;
}

inline constexpr bool IsCompressedTextureFormat(int format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// 0 for no format, for the block formats and for anything out of range.
inline constexpr int GetBytesPerPixel(int format)
{
    constexpr int kBytesPerPixel[kTexFormatCount] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};
    return format >= 0 && format < kTexFormatCount ? kBytesPerPixel[format] : 0;
}

// 0 for the block formats, whose rows the image code sizes.
inline constexpr int GetRowBytes(int width, int format)
{
    return width * GetBytesPerPixel(format);
}

// Every buffer of texture pixels has this many bytes beyond its image, so a
// reader of the last pixel may touch one pixel past it.
inline constexpr int GetPixelGuardSize(int format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}
