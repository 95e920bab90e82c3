/*
 * Adapts Texture2D storage to six cube faces held as consecutive images. Initialising and the
 * stored-size check both demand square power-of-two faces: the first logs and refuses, the second
 * hands its caller a message. Uploading tests the sides and the face count again, sends the faces
 * in one call and then forces clamped sampling.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(Cubemap);

// The stored form is the image texture's.
template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(Cubemap);

bool Cubemap::InitTexture(int width, int height, TextureFormat format, bool mipMaps, int /*imageCount*/)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    SetDirty();
    return InitTextureWithDimension(width, height, format, mipMaps, 6, kTexDimCube);
}

const char* Cubemap::GetStoredSizeProblem(int width, int height, int imageCount) const
{
    // Height needs no power-of-two test of its own, since it must equal the width. Null means the
    // size is acceptable.
    if (!IsPowerOfTwo(width) || width != height || imageCount != 6)
        return "a cube map needs six square faces with a power-of-two side";
    return nullptr;
}

void Cubemap::UploadToGfxDevice(int /*imageIndex*/, bool /*allocateStorage*/)
{
    // These cases return without logging and leave the wrap mode untouched.
    if (!IsGfxDevice() || !GetGraphicsCaps().hasCubeMaps || GetRawImageData() == nullptr)
        return;
    if (GetGLWidth() != GetGLHeight() || GetImageCount() != 6)
    {
        // Nothing to send: the faces would be read past the stored images.
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", this);
        return;
    }
    const int mipCount = HasMipMap() ? CalculateMipMapCount(GetGLWidth(), GetGLHeight()) : 1;
    GetGfxDevice().UploadTextureCube(TextureID{GetInstanceID()}, GetDeviceImageData(), GetCompleteImageSize(),
                                     GetGLWidth(), GetDeviceImageFormat(), mipCount);
    // Overwrites whatever wrap mode was set before, on each completed upload. The qualified call
    // runs Texture's own version of ApplySettings, not an override.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    Texture::ApplySettings();
}
