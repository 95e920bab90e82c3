/*
 * Holds a texture to power-of-two sides, both when it is set up and when a stored size is checked,
 * and uploads one of its images as a rectangle texture. Setup passes to the shared Texture2D code
 * only after the size check, so a refused size changes nothing.
 */
#include "Runtime/Graphics/TextureRect.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(TextureRect);

// The stored form is the image texture's.
template <class TransferFunction> void TextureRect::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(TextureRect);

bool TextureRect::InitTexture(int width, int height, TextureFormat format, bool mipMaps, int imageCount)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    return InitTextureWithDimension(width, height, format, mipMaps, imageCount, kTexDimRect);
}

const char* TextureRect::GetStoredSizeProblem(int width, int height, int /*imageCount*/) const
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        return "a rectangle texture needs power-of-two sides";
    return nullptr;
}

void TextureRect::UploadToGfxDevice(int imageIndex, bool /*allocateStorage*/)
{
    if (!IsGfxDevice() || GetRawImageData() == nullptr || imageIndex < 0 || imageIndex >= GetImageCount())
        return;
    // Images lie back to back: with 4096 bytes each, image 2 starts at 8192. The product is taken
    // in 64 bits so it cannot overflow an int.
    const int64_t imageOffset = int64_t(imageIndex) * GetCompleteImageSize();
    GetGfxDevice().UploadTextureRect(TextureID{GetInstanceID()}, GetDeviceImageData() + imageOffset, GetGLWidth(),
                                     GetGLHeight(), GetDeviceImageFormat());
    // Overwrites whatever wrap mode was set or loaded, before the settings are sent.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    Texture::ApplySettings();
}
