#include "Runtime/Graphics/TextureImageDecoding.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/ImageSize.h"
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
    for (const char* row : kFallbackRows)
        for (int x = 0; x < kFallbackSize; ++x, pixel += 3)
        {
            const bool red = row[x] == 'R';
            pixel[0] = 0xFF;
            pixel[1] = red ? 0x00 : 0xFF;
            pixel[2] = red ? 0x00 : 0xFF;
        }
}

// Fits the texture to the decoded picture and hands out where its pixels go:
// the texture's own level 0, or an RGBA32 scratch chain that is compressed
// into it afterwards.
class TextureTarget final : public DecodedImageTarget
{
public:
    TextureTarget(Texture2D& texture, bool compress, TextureFormat compressedFormat)
        : m_Texture(texture)
        , m_Compress(compress)
        , m_CompressedFormat(compressedFormat)
    {
    }

    ImageReference PrepareImage(int width, int height, TextureFormat format) override
    {
        const TextureFormat target = m_Compress ? m_CompressedFormat : format;
        if (m_Texture.GetDataWidth() != width || m_Texture.GetDataHeight() != height ||
            m_Texture.GetTextureFormat() != target || m_Texture.GetRawImageData() == nullptr)
        {
            if (!m_Texture.InitTexture(width, height, target, m_Texture.HasMipMap(), 1))
                return ImageReference();
        }
        if (m_Compress)
        {
            const int64_t bytes = m_Texture.HasMipMap() ? ComputeImageSizeWithMips(width, height, kTexFormatRGBA32)
                                                        : ComputeImageSize(width, height, kTexFormatRGBA32);
            m_Scratch.assign(size_t(bytes) + 4, 0);
            return ImageReference(width, height, width * 4, kTexFormatRGBA32, m_Scratch.data());
        }
        ImageReference level;
        m_Texture.GetImageReference(level, 0, 0);
        return level;
    }

    uint8_t* GetScratch() { return m_Scratch.empty() ? nullptr : m_Scratch.data(); }

private:
    Texture2D& m_Texture;
    bool m_Compress;
    TextureFormat m_CompressedFormat;
    std::vector<uint8_t> m_Scratch;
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
    CreateMipMaps(pixels, width, height, 1, kTexFormatRGBA32);
    for (int level = 1; level < texture.CountMipMaps(); ++level)
        CompressImageDXT(std::max(width >> level, 1), std::max(height >> level, 1),
                         pixels + ComputeMipChainSize(width, height, kTexFormatRGBA32, level),
                         texture.GetRawImageData() + ComputeMipChainSize(width, height, format, level), alpha, dither);
}
} // namespace

bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int compression)
{
    if (!GetGraphicsCaps().hasS3TC)
        compression = 0;
    const bool compress = compression != 0;

    bool decoded = false;
    {
        TextureTarget jpeg(texture, compress, kTexFormatDXT1);
        if (LoadJPEGIntoImage(data, size, compress, jpeg))
        {
            decoded = true;
            if (compress)
                CompressInto(texture, jpeg.GetScratch(), compression == 2);
        }
    }
    if (!decoded)
    {
        TextureTarget png(texture, compress, kTexFormatDXT5);
        if (LoadPNGIntoImage(data, size, compress, png))
        {
            decoded = true;
            if (compress)
                CompressInto(texture, png.GetScratch(), compression == 2);
        }
    }
    if (!decoded)
        MakeFallbackPicture(texture);

    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
        texture.ApplyNoMipRebuild();
    else
        texture.Apply();
    return decoded;
}
