/*
 * Decodes image bytes into scratch memory and moves the result into a texture, as plain pixels or
 * DXT blocks. DecodeImageIntoTexture gives the loader a ScratchTarget; on success
 * StoreDecodedPicture fits the texture and copies, or calls CompressInto. Scratch buffer and
 * texture must agree on having mip levels, since the chain is built in scratch memory. The upload
 * comes last, once the picture or the fallback is in place.
 */
#include "Runtime/Graphics/TextureImageDecoding.h"

#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/ImageUtilities.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A red question mark on white, rows bottom first.
constexpr int kFallbackSize = 8;
constexpr const char* kFallbackRows[kFallbackSize] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                                                      "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};

void MakeFallbackPicture(Texture2D& texture)
{
    if (!texture.InitTexture(kFallbackSize, kFallbackSize, kTexFormatRGB24, false, 1))
        return;
    uint8_t* pixel = texture.GetRawImageData();
    // The pointer runs on from row to row, which relies on rows of exactly 8 * 3 = 24 bytes with
    // no padding.
    for (const char* row : kFallbackRows)
        for (int x = 0; x < kFallbackSize; ++x, pixel += 3)
        {
            const bool red = row[x] == 'R';
            pixel[0] = 0xFF;
            pixel[1] = red ? 0x00 : 0xFF;
            pixel[2] = red ? 0x00 : 0xFF;
        }
}

// Holds the decoded picture until it is known to be whole, so a texture
// never shows half a decode: the picture as decoded, or, when it is to be
// compressed, RGBA32 with room for the mip chain the compression fills.
class ScratchTarget final : public DecodedImageTarget
{
public:
    ScratchTarget(bool compress, bool mipMaps)
        : m_Compress(compress)
        , m_MipMaps(mipMaps)
    {
    }

    ImageReference PrepareImage(int width, int height, TextureFormat format) override
    {
        m_Format = m_Compress ? kTexFormatRGBA32 : format;
        // Smaller levels are later built behind level 0 in this buffer: a 4 x 4 picture needs 64 +
        // 16 + 4 = 84 bytes with mips, 64 without.
        const int64_t bytes = m_Compress && m_MipMaps ? ComputeImageSizeWithMips(width, height, m_Format)
                                                      : ComputeImageSize(width, height, m_Format);
        m_Pixels.assign(size_t(bytes) + 4, 0);
        m_Width = width;
        m_Height = height;
        m_DecodedFormat = format;
        return ImageReference(width, height, width * GetBytesPerPixel(m_Format), m_Format, m_Pixels.data());
    }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetDecodedFormat() const { return m_DecodedFormat; }
    uint8_t* GetPixels() { return m_Pixels.data(); }

private:
    bool m_Compress;
    bool m_MipMaps;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_Format = kTexFormatNone;
    TextureFormat m_DecodedFormat = kTexFormatNone;
    std::vector<uint8_t> m_Pixels;
};

// Compresses the decoded RGBA32 chain into the texture's DXT levels.
void CompressInto(Texture2D& texture, uint8_t* pixels, bool dither)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const TextureFormat format = texture.GetTextureFormat();
    const bool alpha = format == kTexFormatDXT5;
    CompressImageDXT(width, height, pixels, texture.GetRawImageData(), alpha, dither);
    if (!texture.HasMipMap())
        return;
    // Each smaller level is read and written behind the levels before it, counted in each side's
    // own format: for an 8 x 8 DXT1 texture, level 1 is read at byte 256 and written at byte 32.
    // The max keeps a short side at 1, so 8 x 2 gives 2 x 1 at level 2.
    CreateMipMaps(pixels, width, height, 1, kTexFormatRGBA32);
    for (int level = 1; level < texture.CountMipMaps(); ++level)
        CompressImageDXT(std::max(width >> level, 1), std::max(height >> level, 1),
                         pixels + ComputeMipChainSize(width, height, kTexFormatRGBA32, level),
                         texture.GetRawImageData() + ComputeMipChainSize(width, height, format, level), alpha, dither);
}

// Fits the texture to the decoded picture and moves the picture into level
// 0, compressing it when asked; false when the texture refuses the size.
bool StoreDecodedPicture(Texture2D& texture, ScratchTarget& scratch, bool compress, TextureFormat compressedFormat,
                         bool dither)
{
    const int width = scratch.GetWidth();
    const int height = scratch.GetHeight();
    const TextureFormat format = compress ? compressedFormat : scratch.GetDecodedFormat();
    // A texture that already has this size, format and memory is written in place; otherwise it is
    // set up again with the mip presence the scratch buffer was sized for.
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format ||
        texture.GetRawImageData() == nullptr)
    {
        if (!texture.InitTexture(width, height, format, texture.HasMipMap(), 1))
            return false;
    }
    if (compress)
        CompressInto(texture, scratch.GetPixels(), dither);
    else
        std::memcpy(texture.GetRawImageData(), scratch.GetPixels(), size_t(ComputeImageSize(width, height, format)));
    return true;
}
} // namespace

bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int compression,
                            UndecodableImage onFailure)
{
    if (!GetGraphicsCaps().hasS3TC)
        compression = 0;
    const bool compress = compression != 0;
    const bool dither = compression == 2;

    bool decoded = false;
    {
        // The scope releases the JPEG buffer before the PNG attempt. A picture the texture refuses
        // also leaves decoded false, so the PNG loader then gets the same bytes.
        ScratchTarget jpeg(compress, texture.HasMipMap());
        if (LoadJPEGIntoImage(data, size, compress, jpeg))
            decoded = StoreDecodedPicture(texture, jpeg, compress, kTexFormatDXT1, dither);
    }
    if (!decoded)
    {
        ScratchTarget png(compress, texture.HasMipMap());
        if (LoadPNGIntoImage(data, size, compress, png))
            decoded = StoreDecodedPicture(texture, png, compress, kTexFormatDXT5, dither);
    }
    if (!decoded)
    {
        if (onFailure == UndecodableImage::kKeepPicture)
            return false;
        MakeFallbackPicture(texture);
    }

    // CompressInto has already written every DXT level, while a plain picture fills only level 0.
    // The texture's format decides, not compress, because the fallback is RGB24 even when
    // compression was requested.
    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
        texture.ApplyNoMipRebuild();
    else
        texture.Apply();
    return decoded;
}
