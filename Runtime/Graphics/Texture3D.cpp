/*
 * Limits an image texture to power-of-two width, height and depth and sends all its slices to the
 * device as one volume. New storage and stored data are checked by separate methods with the same
 * condition, so the upload needs no padded copy. Pixel storage and its serialization come from the
 * base class.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(Texture3D);

// The stored form is the image texture's.
template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(Texture3D);

bool Texture3D::InitTexture(int width, int height, TextureFormat format, bool mipMaps, int imageCount)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(imageCount))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    return InitTextureWithDimension(width, height, format, mipMaps, imageCount, kTexDim3D);
}

const char* Texture3D::GetStoredSizeProblem(int width, int height, int imageCount) const
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(imageCount))
        return "a volume texture needs power-of-two sides";
    return nullptr;
}

// Both arguments are ignored because the volume goes up whole, whichever slice was asked for.
void Texture3D::UploadToGfxDevice(int /*imageIndex*/, bool /*allocateStorage*/)
{
    if (!IsGfxDevice() || GetRawImageData() == nullptr)
        return;
    const int depth = GetImageCount();
    // Depth takes part in the count, so a volume deeper than it is wide still gets its full chain.
    const int mipCount = HasMipMap() ? CalculateMipMapCount(GetGLWidth(), GetGLHeight(), depth) : 1;
    GetGfxDevice().UploadTexture3D(TextureID{GetInstanceID()}, GetDeviceImageData(), GetGLWidth(), GetGLHeight(), depth,
                                   GetDeviceImageFormat(), mipCount);
    // The qualified call runs the base version directly, bypassing the Texture2D override.
    Texture::ApplySettings();
}
