// Operations of the OpenGL device that belong to its texture upload. Until
// that part exists each one does nothing and answers failure: no read-back
// into images.
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"

void GfxDeviceGL::UploadTexture2D(TextureID, TextureDimension, const uint8_t*, int, int, TextureFormat, int, bool, int)
{
}

void GfxDeviceGL::UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, TextureFormat)
{
}

void GfxDeviceGL::UploadTextureCube(TextureID, const uint8_t*, int, int, TextureFormat, int)
{
}

void GfxDeviceGL::UploadTexture3D(TextureID, const uint8_t*, int, int, int, TextureFormat, int)
{
}

void GfxDeviceGL::UploadTextureRect(TextureID, const uint8_t*, int, int, TextureFormat)
{
}

bool GfxDeviceGL::ReadbackImage(ImageReference&, int, int, int, int, int, int)
{
    return false;
}
