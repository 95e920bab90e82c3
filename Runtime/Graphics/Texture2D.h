#pragma once

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

// The image texture: one or more images of one size and format, each with an
// optional mip chain, packed into one block of memory and uploaded to the
// graphics device.
//
// A texture whose sides are not both powers of two keeps two power-of-two
// copies for the device: the "device image" (the picture resampled to the
// larger size, block formats decoded to RGBA32) under the instance id, which
// materials bind, and the "padded image" (the picture unscaled in the corner,
// its last row and column repeated) under instance id + 1, which
// GetTextureID answers for users that need exact pixels. A power-of-two
// texture has one device texture and its copies are the data itself.
//
// Failures are logged with the texture and leave it unchanged. Main thread
// only.
class Texture2D : public Texture
{
    KORVA_SERIALIZED_CLASS(Texture2D, Texture)
public:
    explicit Texture2D(ObjectCreationMode mode);
    ~Texture2D() override;

    // Texture
    TextureDimension GetDimension() const override { return TextureDimension(m_TextureDimension); }
    bool ExtractImage(ImageReference& image, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureID GetTextureID() const override;
    int GetGLWidth() const override { return m_DeviceImage.width; }
    int GetGLHeight() const override { return m_DeviceImage.height; }
    void ApplySettings() override;
    bool HasMipMap() const override { return m_MipMap; }
    void Reload() override;
    // Object
    void AfterLoad(AfterLoadMode mode) override;
    void ResetToDefaults() override;

    TextureFormat GetTextureFormat() const { return TextureFormat(m_TextureFormat); }
    int GetImageCount() const { return m_ImageCount; }
    // Bytes of one image with all its levels.
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    const uint8_t* GetRawImageData() const { return m_ImageData.empty() ? nullptr : m_ImageData.data(); }
    uint8_t* GetRawImageData() { return m_ImageData.empty() ? nullptr : m_ImageData.data(); }
    bool IsPadded() const { return m_IsPadded; }
    // The picture each device texture receives (the data itself unless padded).
    const uint8_t* GetDeviceImageData() const { return m_DeviceImage.data; }
    TextureFormat GetDeviceImageFormat() const { return m_DeviceImage.format; }
    const uint8_t* GetPaddedImageData() const { return m_PaddedImage.data; }
    TextureFormat GetPaddedImageFormat() const { return m_PaddedImage.format; }

    // New storage of the given size and format (contents undefined, nothing
    // uploaded). Sides above 10000 and invalid formats are refused with a
    // logged message and the old data stays. Subclasses add the sizes their
    // kind needs.
    virtual bool InitTexture(int width, int height, TextureFormat format, bool mipMaps, int imageCount);
    bool Resize(int width, int height, TextureFormat format, bool mipMaps)
    {
        return InitTexture(width, height, format, mipMaps, 1);
    }
    bool ResizeKeepFormat(int width, int height) { return Resize(width, height, GetTextureFormat(), m_MipMap); }

    // Rebuilds the mip levels (uncompressed formats), refreshes the padded
    // copies and uploads.
    void Apply();
    // The same, keeping the stored mip levels.
    void ApplyNoMipRebuild();
    // Sends one image (cube maps and volumes: all of them) to the device.
    virtual void UploadToGfxDevice(int imageIndex, bool allocateStorage);

    // A view of one level of one image; false for block formats and without data.
    bool GetImageReference(ImageReference& outImage, int imageIndex, int mipLevel) const;
    int CountMipMaps() const;

    // Pixel access for Alpha8, RGB24 and ARGB32 textures (Alpha8 reads as
    // white with the byte as alpha). Coordinates follow the wrap mode.
    // Reads answer white on any failure.
    ColorRGBA GetPixel(int imageIndex, int x, int y) const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBA& color);
    ColorRGBA GetPixelBilinear(int imageIndex, float u, float v) const;
    // Rows from y upwards, each from x to the right.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, std::vector<ColorRGBA>& outColors,
                   int imageIndex = 0) const;
    bool SetPixels(int x, int y, int width, int height, const ColorRGBA* colors, int colorCount, int mipLevel,
                   int imageIndex = 0);
    // Copies a rectangle of the current render target into level 0.
    bool ReadPixels(int imageIndex, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipMaps);
    bool EncodeToPNG(std::vector<uint8_t>& outBuffer) const;
    // One level as packed RGBA32 rows (block formats decoded); outBuffer holds
    // the level's pixels, at least 4 x 4 for block formats.
    bool ExtractImageRGBA32(int mipLevel, uint8_t* outBuffer) const;
    // Turns the texture into DXT1 (no alpha) or DXT5 when the device takes DXT.
    void Compress(bool highQuality);

    void RebuildMipMaps();

protected:
    // InitTexture's checks and storage, stored with the given dimension.
    bool InitTextureWithDimension(int width, int height, TextureFormat format, bool mipMaps, int imageCount,
                                  TextureDimension dimension);
    // What is wrong with a stored size for this kind of texture, or null;
    // asked before a read replaces anything.
    virtual const char* GetStoredSizeProblem(int /*width*/, int /*height*/, int /*imageCount*/) const
    {
        return nullptr;
    }

private:
    struct DevicePicture
    {
        // The data itself, or owned when padded.
        uint8_t* data = nullptr;
        std::vector<uint8_t> storage;
        int width = 0;
        int height = 0;
        TextureFormat format = kTexFormatNone;
        int imageSize = 0;
    };

    // Checks what a read stored; false, logged, when the fields do not fit
    // together or the stored bytes do not match them.
    bool CheckStoredLayout(int width, int height, int format, bool mipMap, int imageCount, int dimension,
                           int completeImageSize, int storedBytes) const;
    // Frees the old pixels and device textures and allocates zeroed storage
    // (none for no images) with its device copies; the values are checked.
    void ReplaceStorage(int width, int height, TextureFormat format, bool mipMaps, int imageCount, int dimension);
    void FreeImageData();
    void FreePaddedCopy();
    void AllocatePaddedCopy();
    void UpdatePaddedCopy();
    void CopyPaddedDXTMip(int imageIndex, int level);
    bool ExtractImageInternal(const ImageReference& destination, bool scaled, int imageIndex) const;
    int ChooseMipLevelForSize(int width, int height) const;
    // The view of level 0 pixel access uses, or an empty view after logging.
    bool GetPixelAccessView(int imageIndex, ImageReference& outImage) const;
    int WrapCoordinate(int value, int size) const;
    uint8_t* GetImageStart(int imageIndex);

    std::vector<uint8_t> m_ImageData;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = kTexFormatARGB32;
    int32_t m_CompleteImageSize = 0;
    DevicePicture m_DeviceImage;
    DevicePicture m_PaddedImage;
    int32_t m_ImageCount = 0;
    int32_t m_TextureDimension = kTexDim2D;
    int m_UploadedImage = 0;
    bool m_MipMap = false;
    bool m_IsPadded = false;
};
