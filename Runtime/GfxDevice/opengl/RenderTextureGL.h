#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// A render texture of the OpenGL device: a framebuffer object with the
// texture attached, and a renderbuffer for what the texture does not hold
// (the depth buffer of a colour texture, or the colour buffer some drivers
// need beside a depth texture). Framebuffer objects belong to the context
// that made them: the player window's.
struct RenderTextureGL
{
    uint32_t framebuffer = 0;
    uint32_t renderbuffer = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depthFormat = 0;
    TextureID texture;
    int32_t colorFormat = 0;
    bool cubeMap = false;
    bool powerOfTwo = false;
    bool mipMaps = false;

    TextureDimension GetDimension() const { return cubeMap ? kTexDimCube : (powerOfTwo ? kTexDim2D : kTexDimRect); }

    static RenderTextureGL* FromHandle(RenderTextureHandle handle)
    {
        return static_cast<RenderTextureGL*>(handle.m_Object);
    }
};
