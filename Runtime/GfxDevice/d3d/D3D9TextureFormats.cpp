/*
 * Maps engine texture formats to the way Direct3D stores them. A constant table, indexed by
 * format, holds the device format and pixel layout, with one extra entry at the end for Alpha8
 * stored as A8L8. One lookup reads the table directly; the other first weighs the device's caps
 * and may answer with a fallback entry instead.
 */
#include "Runtime/GfxDevice/d3d/D3D9TextureFormats.h"

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

using namespace d3d9;

namespace
{
constexpr PixelFormat MakeLuminanceAlpha(uint32_t bits, uint32_t luminance, uint32_t alpha)
{
    PixelFormat format;
    format.InitLuminanceAlpha(bits, luminance, alpha, PixelFormat::kInteger);
    return format;
}

constexpr TextureFormatEntry MakeEntry(int sizeFormat, D3DFORMAT d3dFormat, int bytesPerPixel,
                                       const PixelFormat& pixelFormat)
{
    return {sizeFormat, static_cast<uint32_t>(d3dFormat), bytesPerPixel, pixelFormat};
}

// Zero bytes per pixel and an empty layout mark a format that the blitter does not write.
constexpr TextureFormatEntry MakeCopiedEntry(int sizeFormat, D3DFORMAT d3dFormat)
{
    return {sizeFormat, static_cast<uint32_t>(d3dFormat), 0, PixelFormat{}};
}
} // namespace

// Entries must stay in the order of the format values, as lookups index by format without checking
// sizeFormat. RGB24 and BGR24 take 4 bytes per pixel here, not 3, because they are stored as
// X8R8G8B8.
constinit const std::array<TextureFormatEntry, kTextureFormatEntryCount> kTextureFormatEntries = {
    MakeCopiedEntry(kTexFormatCount, D3DFMT_UNKNOWN),
    MakeEntry(kTexFormatAlpha8, D3DFMT_A8, 1, MakeLuminanceAlpha(8, 0, 0xFF)),
    MakeEntry(kTexFormatARGB4444, D3DFMT_A4R4G4B4, 2, GetPixelFormat(kPixelFormatA4R4G4B4)),
    MakeEntry(kTexFormatRGB24, D3DFMT_X8R8G8B8, 4, GetPixelFormat(kPixelFormatA8R8G8B8)),
    MakeEntry(kTexFormatRGBA32, D3DFMT_A8R8G8B8, 4, GetPixelFormat(kPixelFormatA8R8G8B8)),
    MakeEntry(kTexFormatARGB32, D3DFMT_A8R8G8B8, 4, GetPixelFormat(kPixelFormatA8R8G8B8)),
    MakeCopiedEntry(kTexFormatRGBAFloat, D3DFMT_UNKNOWN),
    MakeEntry(kTexFormatRGB565, D3DFMT_R5G6B5, 2, GetPixelFormat(kPixelFormatR5G6B5)),
    MakeEntry(kTexFormatBGR24, D3DFMT_X8R8G8B8, 4, GetPixelFormat(kPixelFormatA8R8G8B8)),
    MakeCopiedEntry(kTexFormatAlpha16, D3DFMT_L16),
    MakeCopiedEntry(kTexFormatDXT1, D3DFMT_DXT1),
    MakeCopiedEntry(kTexFormatDXT3, D3DFMT_DXT3),
    MakeCopiedEntry(kTexFormatDXT5, D3DFMT_DXT5),
    // Alpha8 in the alpha byte of a 16-bit luminance-alpha texel.
    MakeEntry(kTexFormatAlpha16, D3DFMT_A8L8, 2, MakeLuminanceAlpha(16, 0xFF, 0xFF00)),
};

uint32_t GetTextureFormatD3DFormat(int format)
{
    // The upper bound also keeps out the extra A8L8 entry, which sits at index kTexFormatCount.
    return format >= 0 && format < kTexFormatCount ? kTextureFormatEntries[format].d3dFormat : 0;
}

const TextureFormatEntry& GetTextureFormatEntry(int format, const GraphicsCaps& caps)
{
    // A fallback outside 1 to kTexFormatCount - 1 becomes entry 0, whose Direct3D format is
    // unknown, so the reference returned is valid whatever the caps say.
    const int fallbackIndex = caps.fallbackTextureFormat;
    const TextureFormatEntry& fallback =
        kTextureFormatEntries[fallbackIndex > 0 && fallbackIndex < kTexFormatCount ? fallbackIndex : 0];
    if (format <= kTexFormatNone || format >= kTexFormatCount)
        return fallback;
    // The range test guards the array read; formats from kTextureFormatCountForCaps up count as
    // unsupported.
    const bool supported = format < kTextureFormatCountForCaps && caps.textureFormatSupported[format];
    if (format == kTexFormatAlpha8)
    {
        if (caps.hasA8Textures)
            return supported ? kTextureFormatEntries[format] : fallback;
        // The A8L8 route looks only at its own cap: Alpha8 can be marked unsupported and still get
        // this entry.
        return caps.hasA8L8Textures ? kTextureFormatEntries[kTextureFormatEntryA8L8] : fallback;
    }
    if (IsCompressedTextureFormat(format))
        return caps.hasS3TC && supported ? kTextureFormatEntries[format] : fallback;
    return supported ? kTextureFormatEntries[format] : fallback;
}
