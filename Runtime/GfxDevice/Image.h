#pragma once

#include "Runtime/GfxDevice/ImageBlitter.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"

#include <cstdint>
#include <memory>

// A view of uncompressed pixels in one texture format: width x height pixels,
// rows rowBytes apart. Owns nothing; valid as long as the memory it views.
// A view has data only when both sides are at least 1 and the format is one
// the blitter can lay out (Alpha8 to BGR24); every other view is empty, so
// block formats and Alpha16 never have one. Main thread only (the blitter's
// converter cache is not locked).
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, uint8_t* data);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int row) const { return m_Data + int64_t(row) * m_RowBytes; }
    bool HasData() const { return m_Data != nullptr; }

    // The view of a rectangle: its corner is clamped into this image first,
    // then its size is cut at the image's edges; empty when nothing is left.
    ImageReference ClipImage(int x, int y, int width, int height) const;

    // Copies source into this view through the blitter: kBlitScaleNone copies
    // the top-left overlap, the others resize the whole source. Nothing
    // happens when either view is empty.
    void BlitImage(const ImageReference& source, BlitScaleMode scaleMode) const;
    void FlipVertical() const;
    // Writes the colour into the channels named by ImageBlitter::FillChannels.
    void ClearImage(ColorRGBA32 color, int channels = ImageBlitter::kFillColor | ImageBlitter::kFillAlpha) const;

    // The blitter's view of these pixels.
    ImageSurface GetSurface() const;

protected:
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    TextureFormat m_Format = kTexFormatNone;
    uint8_t* m_Data = nullptr;
};

// An image that owns its pixels: packed rows and one spare pixel after the
// last row.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // Gives the image a new size and format, carrying the pixels over with
    // the scale mode. Values a view cannot have leave the image without data.
    void Reformat(int width, int height, TextureFormat format, BlitScaleMode scaleMode);

private:
    std::unique_ptr<uint8_t[]> m_Buffer;
};

// The blitter's layout of a texture format; the zeroed record (no format)
// for the block formats, Alpha16 and values out of range.
PixelFormat GetPixelFormatForTextureFormat(TextureFormat format);

// True for the formats a view can have data in.
bool IsImageViewFormat(int format);
