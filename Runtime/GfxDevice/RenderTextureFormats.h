#pragma once

#include <cstdint>

// The depth buffer and colour format values the device's render-texture
// operations take.
enum RenderTextureDepthFormat : int32_t
{
    kRTDepthNone = 0,
    kRTDepth16 = 1,
    kRTDepth24 = 2,
    kRTDepthFormatCount
};

enum RenderTextureColorFormat : int32_t
{
    kRTFormatARGB32 = 0,
    // Depth only, sampled as a shadow map.
    kRTFormatDepth = 1,
    kRTFormatCount
};

// The depth format for a depth buffer of this many bits: none for 0 or
// fewer, 16-bit up to 16 bits, 24-bit above.
constexpr RenderTextureDepthFormat DepthBitsToFormat(int bits)
{
    if (bits <= 0)
        return kRTDepthNone;
    return bits <= 16 ? kRTDepth16 : kRTDepth24;
}

// The bits of a depth format's buffer: 0, 16 or 24 (anything unknown counts
// as none).
constexpr int DepthFormatToBits(int format)
{
    if (format == kRTDepth16)
        return 16;
    return format == kRTDepth24 ? 24 : 0;
}
