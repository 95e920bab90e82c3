// Operations of the OpenGL device that belong to its texture combiners, GPU
// programs, texture upload and vertex buffers. Until those parts exist each
// one does nothing and answers failure: no combiners, no buffers, no
// read-back into images.
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"

TextureCombinersHandle GfxDeviceGL::CreateTextureCombiners(int, const ShaderTextureStage*, bool, bool)
{
    return TextureCombinersHandle{};
}

void GfxDeviceGL::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    combiners = TextureCombinersHandle{};
}

void GfxDeviceGL::SetTextureCombiners(TextureCombinersHandle, int)
{
}

void GfxDeviceGL::SetShaders(GpuProgramKind, GpuProgram*, GpuProgramKind, GpuProgram*)
{
    // Binding waits for the program back end; the queue contract holds already.
    m_BuiltinParams.Clear();
}

VBO* GfxDeviceGL::CreateVBO()
{
    return nullptr;
}

void GfxDeviceGL::DeleteVBO(VBO*)
{
}

DynamicVBO* GfxDeviceGL::GetDynamicVBO()
{
    return nullptr;
}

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
