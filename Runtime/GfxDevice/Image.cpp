/*
 * Turns views of texture memory into surfaces the blitter can work on and manages images that own
 * such memory. The view constructor drops the pointer when the size or format is unusable, so
 * later methods test only m_Data before they build a surface and call ImageBlitter. Image
 * allocates its buffer after the base view is built and then fills in the view's pointer and
 * pitch; the two must change together, because the view points into the buffer.
 */
#include "Runtime/GfxDevice/Image.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace
{
PixelFormat Masks(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    PixelFormat format;
    format.InitFromMasks(bits, red, green, blue, alpha, PixelFormat::kInteger);
    return format;
}

// Bytes of a view laid out row after row, for the blitter's bounds check.
size_t ViewBytes(int width, int height, int rowBytes, int bytesPerPixel)
{
    // The last row counts only its pixels, not a full pitch: 3 x 2 pixels of 3 bytes with pitch 16
    // give 16 + 9 = 25.
    return size_t(int64_t(height - 1) * rowBytes + int64_t(width) * bytesPerPixel);
}
} // namespace

bool IsImageViewFormat(int format)
{
    // Depends on the order of the enum: a format placed between these two ends is accepted and
    // needs its own layout in GetPixelFormatForTextureFormat.
    return format >= kTexFormatAlpha8 && format <= kTexFormatBGR24;
}

PixelFormat GetPixelFormatForTextureFormat(TextureFormat format)
{
    PixelFormat pixelFormat;
    switch (format)
    {
    case kTexFormatAlpha8:
        pixelFormat.InitLuminanceAlpha(8, 0, 0xFF, PixelFormat::kInteger);
        return pixelFormat;
    case kTexFormatARGB4444:
        return Masks(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case kTexFormatRGB24:
        // Masks apply to the little-endian pixel value, so red in 0xFF is the first byte in
        // memory.
        return Masks(24, 0xFF, 0xFF00, 0xFF0000, 0);
    case kTexFormatBGR24:
        return Masks(24, 0xFF0000, 0xFF00, 0xFF, 0);
    case kTexFormatRGBA32:
        return Masks(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    case kTexFormatARGB32:
        return Masks(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF);
    case kTexFormatRGBAFloat:
        // Four floats: the blitter only copies them unchanged.
        pixelFormat.InitFromMasks(128, 2, 4, 8, 1, PixelFormat::kComponents32Bit);
        return pixelFormat;
    case kTexFormatRGB565:
        return Masks(16, 0xF800, 0x07E0, 0x001F, 0);
    default:
        return pixelFormat;
    }
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, uint8_t* data)
    : m_Width(width)
    , m_Height(height)
    , m_RowBytes(rowBytes)
    , m_Format(format)
    , m_Data(width >= 1 && height >= 1 && IsImageViewFormat(format) ? data : nullptr)
{
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int64_t left = std::clamp<int64_t>(x, 0, m_Width);
    const int64_t top = std::clamp<int64_t>(y, 0, m_Height);
    // The size is cut after the corner is clamped, so a negative x does not shorten it: x = -10,
    // width = 20 in a 100 wide image gives columns 0 to 19. The 64-bit sum cannot overflow.
    const int64_t clippedWidth = std::max<int64_t>(std::min<int64_t>(left + width, m_Width) - left, 0);
    const int64_t clippedHeight = std::max<int64_t>(std::min<int64_t>(top + height, m_Height) - top, 0);
    uint8_t* data = m_Data + left * GetBytesPerPixel(m_Format) + top * m_RowBytes;
    return ImageReference(int(clippedWidth), int(clippedHeight), m_RowBytes, m_Format, data);
}

ImageSurface ImageReference::GetSurface() const
{
    if (m_Data == nullptr)
        return ImageSurface();
    return ImageSurface(m_Width, m_Height, m_RowBytes, GetPixelFormatForTextureFormat(m_Format), m_Data,
                        ViewBytes(m_Width, m_Height, m_RowBytes, GetBytesPerPixel(m_Format)));
}

void ImageReference::BlitImage(const ImageReference& source, BlitScaleMode scaleMode) const
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    ImageBlitter::Blit(GetSurface(), source.GetSurface(), scaleMode);
}

void ImageReference::FlipVertical() const
{
    if (m_Data != nullptr)
        ImageBlitter::FlipVertical(GetSurface());
}

void ImageReference::ClearImage(ColorRGBA32 color, int channels) const
{
    if (m_Data == nullptr)
        return;
    const uint32_t argb = uint32_t(color.a) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
    ImageBlitter::Fill(GetSurface(), argb, channels);
}

Image::Image(int width, int height, TextureFormat format)
    : ImageReference(width, height, 0, format, nullptr)
{
    const int64_t rowBytes = int64_t(width) * GetBytesPerPixel(format);
    // The pitch is stored as an int, so longer rows are refused; the image then keeps its size and
    // format but has no data.
    if (width >= 1 && height >= 1 && IsImageViewFormat(format) && rowBytes <= INT32_MAX)
    {
        m_RowBytes = int(rowBytes);
        // The 1 is the spare pixel: 4 x 4 at 4 bytes takes 4 * (1 + 16) = 68 bytes.
        const size_t bytes = size_t(GetBytesPerPixel(format)) * (1 + size_t(width) * size_t(height));
        // make_unique zeroes the array, so pixels that no blit reaches read as 0.
        m_Buffer = std::make_unique<uint8_t[]>(bytes);
        m_Data = m_Buffer.get();
    }
}

Image::Image(Image&& other) noexcept
    : ImageReference(other)
    , m_Buffer(std::move(other.m_Buffer))
{
    // The copied pointer stays valid because moving the buffer does not relocate it; other must
    // forget it, as it no longer owns those pixels.
    static_cast<ImageReference&>(other) = ImageReference();
}

Image& Image::operator=(Image&& other) noexcept
{
    static_cast<ImageReference&>(*this) = other;
    m_Buffer = std::move(other.m_Buffer);
    static_cast<ImageReference&>(other) = ImageReference();
    return *this;
}

void Image::Reformat(int width, int height, TextureFormat format, BlitScaleMode scaleMode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // Built separately because the old pixels are the source of the blit. If the blitter cannot
    // handle the formats, the new image stays zeroed and still replaces the old one.
    Image reformatted(width, height, format);
    reformatted.BlitImage(*this, scaleMode);
    *this = std::move(reformatted);
}
