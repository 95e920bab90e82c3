#pragma once

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/TextureUploadPlan.h"

#include <cstdint>

// How the OpenGL device takes each texture format: internal format, pixel
// format and type, and the format to convert to on hardware without packed
// pixel formats. Block formats have no pixel format or type (0); a format
// without an entry (RGBAFloat, out of range) has internalFormat 0.
struct GLTextureFormat
{
    uint32_t internalFormat;
    uint32_t pixelFormat;
    uint32_t pixelType;
    TextureFormat fallback;
};
GLTextureFormat GetGLTextureFormat(TextureFormat format);
