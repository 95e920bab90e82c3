// Texture upload and frame read-back of the OpenGL device: every texture
// format mapped to OpenGL formats, formats the hardware lacks converted or
// decompressed, top levels dropped or the picture scaled down to fit, and
// the existing storage replaced in place when it can be.
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageBlitter.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Runtime/GfxDevice/opengl/TextureUploadGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{
// Indexed by TextureFormat, so the rows must stay in the order of that enum. Each row holds the
// internal format, pixel format, pixel type and the format to convert to when packed pixel types
// are missing. Rows with internal format 0 cannot be uploaded. The compressed rows have an
// internal format but pixel format 0, and the uploads that cannot take blocks refuse them by
// testing that field.
const GLTextureFormat kGLTextureFormats[kTexFormatCount] = {
    {0, 0, 0, kTexFormatNone},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, kTexFormatAlpha8},
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kTexFormatRGBA32},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, kTexFormatRGB24},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kTexFormatRGBA32},
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, kTexFormatRGBA32},
    {0, 0, 0, kTexFormatNone},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kTexFormatRGBA32},
    {GL_RGB, GL_BGR, GL_UNSIGNED_BYTE, kTexFormatRGB24},
    {GL_ALPHA16, GL_ALPHA, GL_UNSIGNED_SHORT, kTexFormatAlpha16},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, kTexFormatDXT1},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, kTexFormatDXT3},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, kTexFormatDXT5},
};

// The order matches the faces in the source data: face i is read from i times bytesPerFace and
// goes to entry i.
constexpr GLenum kCubeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

// The next mip size, rounded down but never below 1: 5 gives 2, then 1, then 1 again. Non-square
// chains rely on this once the shorter side has run out.
int Half(int size)
{
    return std::max(size / 2, 1);
}

// The format a texture goes to the device in: decompressed where the device
// has no DXT, the fallback where it has no packed pixel formats.
TextureFormat ChooseUploadFormat(TextureFormat format, const GraphicsCaps& caps)
{
    // Tested before the packed formats because RGBA32 uses plain bytes and is its own fallback, so
    // the result needs no second conversion.
    if (IsCompressedTextureFormat(format) && !caps.hasS3TC)
        return kTexFormatRGBA32;
    // A compressed format is its own fallback and stays compressed here. A 5-6-5 format becomes
    // RGBA32 without packed pixel support. An out-of-range value ends up at the empty table row
    // either way, which the callers then refuse.
    return caps.hasPackedPixelFormats ? format : GetGLTextureFormat(format).fallback;
}

// One level on its way to the device: decoded, converted and scaled into
// buffers kept across levels.
class LevelConverter
{
public:
    LevelConverter(TextureFormat sourceFormat, TextureFormat uploadFormat)
        : m_SourceFormat(sourceFormat)
        , m_UploadFormat(uploadFormat)
    {
    }

    // The bytes to hand to the driver for a level of the given size stored
    // at data, for a device level of the target size.
    const uint8_t* Prepare(const uint8_t* data, int width, int height, int targetWidth, int targetHeight)
    {
        // Blocks are handed over untouched, so the target size plays no part for a compressed
        // upload.
        if (IsCompressedTextureFormat(m_UploadFormat))
            return data;
        // The const_cast only satisfies ImageReference's pointer type. In this method the level
        // serves as the source of blits and is not written.
        ImageReference level(width, height, GetRowBytes(width, m_SourceFormat), m_SourceFormat,
                             const_cast<uint8_t*>(data));
        // This branch relies on the upload format being RGBA32, which is what ChooseUploadFormat
        // returns for every compressed source that is not uploaded compressed.
        if (IsCompressedTextureFormat(m_SourceFormat))
        {
            // DXT stores 4 x 4 blocks, so the decoder's buffer is rounded up to whole blocks: a
            // width of 6 gives (6 + 3) / 4 * 4 = 8, and a width of 1 gives 4.
            const int paddedWidth = (width + 3) / 4 * 4;
            const int paddedHeight = (height + 3) / 4 * 4;
            // Four bytes per RGBA32 pixel. The casts make the product size_t, so a large level
            // does not overflow int.
            m_Decompressed.resize(size_t(paddedWidth) * size_t(paddedHeight) * 4);
            DecompressDXTImage(m_SourceFormat, width, height, data, paddedWidth, m_Decompressed.data());
            // The image keeps its true width but steps by the padded row, so the padding pixels
            // are never taken for picture content.
            level = ImageReference(width, height, paddedWidth * 4, kTexFormatRGBA32, m_Decompressed.data());
        }
        else if (m_UploadFormat != m_SourceFormat)
        {
            // Conversion comes before scaling, so the scaling blit below works within one format,
            // the upload format.
            m_Converted.resize(size_t(ComputeImageSize(width, height, m_UploadFormat)));
            const ImageReference converted(width, height, GetRowBytes(width, m_UploadFormat), m_UploadFormat,
                                           m_Converted.data());
            converted.BlitImage(level, kBlitScaleNone);
            level = converted;
        }
        // Scaling writes rows of exactly the target width, so this path needs no packing step
        // afterwards.
        if (targetWidth != width || targetHeight != height)
        {
            m_Scaled.resize(size_t(ComputeImageSize(targetWidth, targetHeight, m_UploadFormat)));
            const ImageReference scaled(targetWidth, targetHeight, GetRowBytes(targetWidth, m_UploadFormat),
                                        m_UploadFormat, m_Scaled.data());
            scaled.BlitImage(level, kBlitScaleBilinear);
            return m_Scaled.data();
        }
        // The uploads set the unpack row length to 0, which makes the driver expect rows exactly
        // as wide as the level. A decompressed level 2 pixels wide has rows of 16 bytes where 8
        // are expected. Only decompressed levels get here, because a converted one already has the
        // right row size, so m_Converted is free to be the destination.
        if (level.GetRowBytes() != GetRowBytes(width, m_UploadFormat))
        {
            // Decompressed levels narrower than a block: pack the rows.
            m_Converted.resize(size_t(ComputeImageSize(width, height, m_UploadFormat)));
            const ImageReference packed(width, height, GetRowBytes(width, m_UploadFormat), m_UploadFormat,
                                        m_Converted.data());
            packed.BlitImage(level, kBlitScaleNone);
            return m_Converted.data();
        }
        // The pointer leads either into the caller's data or into one of the buffers. In the
        // latter case it holds only until the next Prepare call, so each level must be given to
        // the driver before the next one is prepared.
        return level.GetImageData();
    }

private:
    TextureFormat m_SourceFormat;
    TextureFormat m_UploadFormat;
    // The buffers are resized for each level that needs them and never released in between. As
    // levels shrink down the chain, the first one usually sets the capacity for the rest.
    std::vector<uint8_t> m_Decompressed;
    std::vector<uint8_t> m_Converted;
    std::vector<uint8_t> m_Scaled;
};
} // namespace

GLTextureFormat GetGLTextureFormat(TextureFormat format)
{
    // An unknown value gets the empty row instead of reading past the table. Its zero formats make
    // the upload methods report an error.
    if (format < 0 || format >= kTexFormatCount)
        return kGLTextureFormats[0];
    return kGLTextureFormats[format];
}

// Uploads a mip chain stored level after level in the source format. PlanTextureUpload2D decides
// how many top levels to drop and what size the first remaining level gets on the device. Each
// level then passes through LevelConverter and either defines new storage or overwrites what is
// there.
void GfxDeviceGL::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
                                  int height, TextureFormat format, int mipCount, bool allocateStorage,
                                  int skipMipLevels)
{
    TouchPassState();
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    const TextureFormat uploadFormat = ChooseUploadFormat(format, m_Caps);
    const GLTextureFormat gl = GetGLTextureFormat(uploadFormat);
    if (gl.internalFormat == 0 || data == nullptr || width < 1 || height < 1)
    {
        ErrorString(FormatString("Texture format %d cannot be uploaded", int(format)));
        return;
    }
    const bool compressed = IsCompressedTextureFormat(uploadFormat);
    // Video memory in KB left after screen buffers and render textures. With 256 MB and 32 MB of
    // buffers this is 262144 - 32768 = 229376. The subtraction is done in double, so it can go
    // below zero without wrapping.
    const double freeKB = double(m_Caps.videoMemoryMB) * 1024.0 -
                          double(m_Stats.GetScreenBuffers().bytes + GetRenderTextureBytes()) / 1024.0;
    const TextureUploadPlan plan = PlanTextureUpload2D(width, height, uploadFormat, compressed, mipCount, skipMipLevels,
                                                       m_Caps.maxTextureSize, freeKB);

    // Steps over the dropped levels in the source format, since data has not been converted yet.
    // With a 256 x 64 texture and two levels skipped, this passes 256 x 64 and 128 x 32 and stops
    // at 64 x 16.
    for (int level = 0; level < plan.skipLevels; ++level)
        data += ComputeImageSize(std::max(width >> level, 1), std::max(height >> level, 1), format);

    // Sub-image calls can only fill storage that exists, so a texture not yet known has to be
    // defined in full.
    if (!IsTexture(texture))
        allocateStorage = true;
    // The image calls below act on the texture bound to the active unit, so unit 0 is selected and
    // bound first.
    SetTexture(0, texture, kTexDim2D, false);
    // Prepared rows follow each other without gaps. Under OpenGL's default alignment of 4, a row
    // of three RGB byte pixels would be read as 12 bytes instead of 9, and the picture would
    // shear.
    m_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    LevelConverter converter(format, uploadFormat);
    int levelWidth = plan.levelWidth;
    int levelHeight = plan.levelHeight;
    int targetWidth = plan.targetWidth;
    int targetHeight = plan.targetHeight;
    // level counts source levels and glLevel device levels, which must start at 0. With five
    // levels and two skipped, source levels 2, 3 and 4 become device levels 0, 1 and 2.
    for (int level = plan.skipLevels, glLevel = 0; level < mipCount; ++level, ++glLevel)
    {
        const uint8_t* pixels = converter.Prepare(data, levelWidth, levelHeight, targetWidth, targetHeight);
        // Compressed sub-image updates work on whole 4 x 4 blocks, so a smaller level is defined
        // anew. The flag stays set for the rest of the chain, which is right because the later
        // levels are no larger.
        if (compressed && (targetWidth < 4 || targetHeight < 4))
            allocateStorage = true;
        if (compressed)
        {
            // The driver checks this count against the size and format, so it is computed from the
            // target size, not from the source level.
            const GLsizei bytes = GLsizei(ComputeImageSize(targetWidth, targetHeight, uploadFormat));
            if (allocateStorage)
                m_GL.CompressedTexImage2DARB(GL_TEXTURE_2D, glLevel, gl.internalFormat, targetWidth, targetHeight, 0,
                                             bytes, pixels);
            else
                m_GL.CompressedTexSubImage2DARB(GL_TEXTURE_2D, glLevel, 0, 0, targetWidth, targetHeight,
                                                gl.internalFormat, bytes, pixels);
        }
        else if (allocateStorage)
            m_GL.TexImage2D(GL_TEXTURE_2D, glLevel, GLint(gl.internalFormat), targetWidth, targetHeight, 0,
                            gl.pixelFormat, gl.pixelType, pixels);
        else
            m_GL.TexSubImage2D(GL_TEXTURE_2D, glLevel, 0, 0, targetWidth, targetHeight, gl.pixelFormat, gl.pixelType,
                               pixels);
        // The source pointer moves by the stored size in the source format, whatever size or
        // format was uploaded.
        data += ComputeImageSize(levelWidth, levelHeight, format);
        levelWidth = Half(levelWidth);
        levelHeight = Half(levelHeight);
        // The target size is halved on its own, so the device gets a complete chain even where the
        // first level was scaled to a size unrelated to the source.
        targetWidth = Half(targetWidth);
        targetHeight = Half(targetHeight);
    }
}

// Replaces a rectangle of one level. The storage of that level must already exist, because
// TexSubImage2D cannot create it. The data holds just the rectangle, in rows without gaps.
void GfxDeviceGL::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                         int height, TextureFormat format)
{
    TouchPassState();
    // ChooseUploadFormat is not used here: a compressed format stays compressed, and the test for
    // pixel format 0 below turns it away.
    const TextureFormat uploadFormat = m_Caps.hasPackedPixelFormats ? format : GetGLTextureFormat(format).fallback;
    const GLTextureFormat gl = GetGLTextureFormat(uploadFormat);
    if (gl.pixelFormat == 0 || data == nullptr || width < 1 || height < 1)
    {
        ErrorString(FormatString("Texture format %d cannot be updated in part", int(format)));
        return;
    }
    SetTexture(0, texture, kTexDim2D, false);
    m_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    LevelConverter converter(format, uploadFormat);
    // Source and target size are the same, so this can convert the pixel format but never scales.
    const uint8_t* pixels = converter.Prepare(data, width, height, width, height);
    m_GL.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, gl.pixelFormat, gl.pixelType, pixels);
}

// Uploads six faces of equal size, each with its full mip chain, one face after the other. There
// is no size planning as in UploadTexture2D: every level is defined anew at its own size.
void GfxDeviceGL::UploadTextureCube(TextureID texture, const uint8_t* data, int bytesPerFace, int faceSize,
                                    TextureFormat format, int mipCount)
{
    TouchPassState();
    const TextureFormat uploadFormat = ChooseUploadFormat(format, m_Caps);
    const GLTextureFormat gl = GetGLTextureFormat(uploadFormat);
    if (gl.internalFormat == 0 || data == nullptr || faceSize < 1 || !m_Caps.hasCubeMaps)
    {
        ErrorString(FormatString("Cube texture format %d cannot be uploaded", int(format)));
        return;
    }
    const bool compressed = IsCompressedTextureFormat(uploadFormat);
    SetTexture(0, texture, kTexDimCube, false);
    m_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One converter serves all six faces, so the buffers grown for the first face are reused by
    // the others.
    LevelConverter converter(format, uploadFormat);
    for (int face = 0; face < 6; ++face)
    {
        // Faces are found by the given stride and not by adding up level sizes. The 64-bit product
        // keeps the offset of the last faces from overflowing int.
        const uint8_t* levelData = data + int64_t(face) * bytesPerFace;
        int size = faceSize;
        for (int level = 0; level < mipCount; ++level)
        {
            const uint8_t* pixels = converter.Prepare(levelData, size, size, size, size);
            if (compressed)
                m_GL.CompressedTexImage2DARB(kCubeFaces[face], level, gl.internalFormat, size, size, 0,
                                             GLsizei(ComputeImageSize(size, size, uploadFormat)), pixels);
            else
                m_GL.TexImage2D(kCubeFaces[face], level, GLint(gl.internalFormat), size, size, 0, gl.pixelFormat,
                                gl.pixelType, pixels);
            levelData += ComputeImageSize(size, size, format);
            size = Half(size);
        }
    }
}

// Sends the levels in their own format, without LevelConverter.
void GfxDeviceGL::UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                                  TextureFormat format, int mipCount)
{
    TouchPassState();
    const GLTextureFormat gl = GetGLTextureFormat(format);
    // Pixel format 0 rules out compressed and unknown formats. The entry point is tested as well
    // as the capability because it is called through a pointer.
    if (gl.pixelFormat == 0 || data == nullptr || !m_Caps.has3DTextures || m_GL.TexImage3D == nullptr)
    {
        ErrorString(FormatString("Volume texture format %d cannot be uploaded", int(format)));
        return;
    }
    SetTexture(0, texture, kTexDim3D, false);
    m_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int level = 0; level < mipCount; ++level)
    {
        m_GL.TexImage3D(GL_TEXTURE_3D, level, GLint(gl.internalFormat), width, height, depth, 0, gl.pixelFormat,
                        gl.pixelType, data);
        // A level is a stack of depth slices, so the step includes the depth, and all three sizes
        // are halved: 8 x 8 x 2 is followed by 4 x 4 x 1 and then 2 x 2 x 1.
        data += ComputeImageSize(width, height, format, depth);
        width = Half(width);
        height = Half(height);
        depth = Half(depth);
    }
}

void GfxDeviceGL::UploadTextureRect(TextureID texture, const uint8_t* data, int width, int height, TextureFormat format)
{
    TouchPassState();
    const GLTextureFormat gl = GetGLTextureFormat(format);
    if (gl.pixelFormat == 0 || data == nullptr || !m_Caps.hasRectTextures)
    {
        ErrorString(FormatString("Rectangle texture format %d cannot be uploaded", int(format)));
        return;
    }
    SetTexture(0, texture, kTexDimRect, false);
    m_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rectangle textures have no mip levels, so only level 0 is defined.
    m_GL.TexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GLint(gl.internalFormat), width, height, 0, gl.pixelFormat,
                    gl.pixelType, data);
}

// Copies a rectangle of the frame at x, y into the image at destX, destY. An unsupported format,
// an empty image or an empty rectangle returns false without a message; a rectangle that does not
// fit is also reported.
bool GfxDeviceGL::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    TouchPassState();
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatARGB32)
        return false;
    if (!image.HasData() || width < 1 || height < 1)
        return false;
    // The rectangle must lie inside the image: the driver writes whole rows.
    if (destX < 0 || destY < 0 || int64_t(destX) + width > image.GetWidth() ||
        int64_t(destY) + height > image.GetHeight())
    {
        ErrorString(FormatString("Read-back of %d x %d pixels at %d, %d does not fit a %d x %d image", width, height,
                                 destX, destY, image.GetWidth(), image.GetHeight()));
        return false;
    }
    const GLTextureFormat gl = GetGLTextureFormat(format);
    const int bytesPerPixel = GetBytesPerPixel(format);
    // The row length is counted in pixels, so the image's byte stride is divided by the pixel
    // size: rows of 400 bytes at 4 bytes per pixel give 100. This lets a narrow rectangle land in
    // a wider image without touching the pixels beside it.
    m_GL.PixelStorei(GL_PACK_ROW_LENGTH, image.GetRowBytes() / bytesPerPixel);
    m_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Writing starts at the rectangle's first pixel. The row length set above then leads from each
    // row to the same column in the next.
    m_GL.ReadPixels(x, y, width, height, gl.pixelFormat, gl.pixelType,
                    image.GetRowPtr(destY) + int64_t(destX) * bytesPerPixel);
    // Put back to 0 so that a later read-back into a buffer of another width does not inherit this
    // stride.
    m_GL.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}
