/*
 * Keeps the pixels of a 2D texture in memory, gives access to them and uploads them to the
 * graphics device. m_ImageData holds the images one after another, each with its mip chain, and is
 * the source for the rest. When a side is not a power of two, two power-of-two pictures are
 * derived from it: a stretched one, uploaded under the instance id, and an unscaled, padded one,
 * uploaded under the next id. Pixel writes change memory only; Apply rebuilds the mips, refreshes
 * the derived pictures and uploads, in that order. Loading fills the storage in Transfer and
 * uploads in AfterLoad.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/ImageUtilities.h"
#include "Runtime/Graphics/PNGEncoding.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

KORVA_IMPLEMENT_CLASS(Texture2D);

namespace
{
constexpr int kMaxTextureSide = 10000;
const ColorRGBA kWhite = {1, 1, 1, 1};

// The log names the texture it reports on; it never changes it.
Texture2D* Mutable(const Texture2D* texture)
{
    return const_cast<Texture2D*>(texture);
}

int Log2(int powerOfTwo)
{
    return HighestBit(uint32_t(powerOfTwo));
}

bool IsPixelAccessFormat(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatARGB32;
}

uint8_t ToByte(float value)
{
    // Clamping first keeps the cast from wrapping for values outside 0 to 1. Rounding to nearest
    // turns 0.5, which is 127.5 after scaling, into 128.
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

ColorRGBA ReadPixel(const uint8_t* pixel, int format)
{
    // A format other than the first two falls to the ARGB32 case, so callers check
    // IsPixelAccessFormat beforehand. Channels that a format lacks read as 1.
    switch (format)
    {
    case kTexFormatAlpha8:
        return {1, 1, 1, pixel[0] / 255.0f};
    case kTexFormatRGB24:
        return {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, 1};
    default: // ARGB32: bytes A, R, G, B
        return {pixel[1] / 255.0f, pixel[2] / 255.0f, pixel[3] / 255.0f, pixel[0] / 255.0f};
    }
}

void WritePixel(uint8_t* pixel, int format, const ColorRGBA& color)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        pixel[0] = ToByte(color.a);
        break;
    case kTexFormatRGB24:
        pixel[0] = ToByte(color.r);
        pixel[1] = ToByte(color.g);
        pixel[2] = ToByte(color.b);
        break;
    default:
        pixel[0] = ToByte(color.a);
        pixel[1] = ToByte(color.r);
        pixel[2] = ToByte(color.g);
        pixel[3] = ToByte(color.b);
        break;
    }
}

int64_t ImageSizeOf(int width, int height, TextureFormat format, bool mipMaps)
{
    return mipMaps ? ComputeImageSizeWithMips(width, height, format) : ComputeImageSize(width, height, format);
}
} // namespace

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields travel through locals, so a stored layout that CheckStoredLayout refuses leaves
    // the size, format, pixels and settings of this texture as they were.
    int32_t width = m_Width;
    int32_t height = m_Height;
    int32_t completeImageSize = m_CompleteImageSize;
    int32_t format = m_TextureFormat;
    bool mipMap = m_MipMap;
    int32_t imageCount = m_ImageCount;
    int32_t dimension = m_TextureDimension;
    transfer.TransferWithTypeName(width, "m_Width", "int", kFieldFlagHidden);
    transfer.TransferWithTypeName(height, "m_Height", "int", kFieldFlagHidden);
    transfer.TransferWithTypeName(completeImageSize, "m_CompleteImageSize", "int", kFieldFlagHidden);
    transfer.TransferWithTypeName(format, "m_TextureFormat", "int", kFieldFlagHidden);
    transfer.Transfer(mipMap, "m_MipMap", kFieldFlagHidden);
    transfer.AlignTo4();
    transfer.TransferWithTypeName(imageCount, "m_ImageCount", "int", kFieldFlagHidden);
    transfer.TransferWithTypeName(dimension, "m_TextureDimension", "int", kFieldFlagHidden);
    GLTextureSettings settings = m_TextureSettings;
    transfer.Transfer(settings, "m_TextureSettings");

    // Counted from the image size rather than from m_ImageData.size(), which also includes the
    // guard bytes added by ReplaceStorage.
    int32_t byteCount = int32_t(m_ImageData.empty() ? 0 : int64_t(m_CompleteImageSize) * m_ImageCount);
    int32_t dataPosition = 0;
    transfer.TransferTypelessHeader(byteCount, dataPosition, "image data", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
    {
        // This has to pass before anything is allocated. It ties byteCount to the image size times
        // the image count, so the body read below fits the storage that ReplaceStorage makes.
        if (!CheckStoredLayout(width, height, format, mipMap, imageCount, dimension, completeImageSize, byteCount))
            return;
        m_TextureSettings = settings;
        ReplaceStorage(width, height, TextureFormat(format), mipMap, imageCount,
                       dimension == kTexDim1D ? kTexDim2D : dimension);
        if (byteCount > 0)
        {
            transfer.TransferTypelessBody(dataPosition, 0, byteCount, m_ImageData.data());
            // Formats with 16-bit pixels are swapped in pairs of bytes and float channels in
            // fours; the other formats are taken as stored.
            if (transfer.ReversesByteOrder())
            {
                if (format == kTexFormatARGB4444 || format == kTexFormatRGB565)
                    SwapEndianArray(m_ImageData.data(), 2, size_t(byteCount) / 2);
                else if (format == kTexFormatRGBAFloat)
                    SwapEndianArray(m_ImageData.data(), 4, size_t(byteCount) / 4);
            }
        }
        UpdatePaddedCopy();
    }
    else
    {
        transfer.TransferTypelessBody(dataPosition, 0, byteCount, m_ImageData.empty() ? nullptr : m_ImageData.data());
    }
}
KORVA_IMPLEMENT_TRANSFER(Texture2D);

Texture2D::Texture2D(ObjectCreationMode mode)
    : Texture(mode)
{
}

Texture2D::~Texture2D()
{
    FreeImageData();
    FreePaddedCopy();
}

bool Texture2D::CheckStoredLayout(int width, int height, int format, bool mipMap, int imageCount, int dimension,
                                  int completeImageSize, int storedBytes) const
{
    // A texture that never had pixels stores nothing.
    if (width == 0 && height == 0 && imageCount == 0 && completeImageSize == 0 && storedBytes == 0)
        return true;
    const char* problem = nullptr;
    // The order of the tests matters: the image size is computed only once the sides and the
    // format are known to be valid. It is compared in 64 bits, so a layout whose true size passes
    // the 32-bit range can never match the stored number.
    if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide)
        problem = "its size is out of range";
    else if (!IsValidTextureFormat(format))
        problem = "its format is invalid";
    else if (imageCount < 1 || imageCount > kMaxTextureSide)
        problem = "its image count is out of range";
    else if (dimension < kTexDim1D || dimension > kTexDimRect)
        problem = "its dimension is invalid";
    else if (completeImageSize != ImageSizeOf(width, height, TextureFormat(format), mipMap))
        problem = "its image size does not match its size and format";
    else if (int64_t(completeImageSize) * imageCount != storedBytes)
        problem = "its stored pixels do not match its image size";
    else
        problem = GetStoredSizeProblem(width, height, imageCount);
    if (problem == nullptr)
        return true;
    ErrorStringObject(FormatString("Texture '%s' was not read: %s (%d x %d, format %d, %d images, %d bytes)",
                                   GetName().c_str(), problem, width, height, format, imageCount, storedBytes),
                      Mutable(this));
    return false;
}

TextureID Texture2D::GetTextureID() const
{
    // The id after the instance id names the unscaled, padded picture. The instance id itself goes
    // on naming the stretched one, which the picture fills from edge to edge.
    return TextureID{GetInstanceID() + (m_IsPadded ? 1 : 0)};
}

int Texture2D::CountMipMaps() const
{
    // Counts the levels held in m_ImageData. The derived pictures can have larger sides, so
    // UpdatePaddedCopy and the upload count theirs from m_DeviceImage instead.
    return m_MipMap ? CalculateMipMapCount(m_Width, m_Height) : 1;
}

uint8_t* Texture2D::GetImageStart(int imageIndex)
{
    return m_ImageData.data() + int64_t(imageIndex) * m_CompleteImageSize;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, bool mipMaps, int imageCount)
{
    return InitTextureWithDimension(width, height, format, mipMaps, imageCount, kTexDim2D);
}

bool Texture2D::InitTextureWithDimension(int width, int height, TextureFormat format, bool mipMaps, int imageCount,
                                         TextureDimension dimension)
{
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails. A size
    // of 0 passes.
    if (uint32_t(width) > uint32_t(kMaxTextureSide) || uint32_t(height) > uint32_t(kMaxTextureSide))
    {
        ErrorStringObject("Texture has out of range widht / height", Mutable(this));
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", Mutable(this));
        return false;
    }
    // A float texture of the largest size with mips passes 2^31 bytes, which
    // the stored 32-bit sizes cannot describe.
    const int64_t imageSize = ImageSizeOf(width, height, format, mipMaps);
    // A 10000 x 10000 RGBA32 image without mips takes 400,000,000 bytes, so five images are
    // accepted and six, at 2,400,000,000, are refused. Each refusal comes before ReplaceStorage,
    // so the old pixels survive a failed call.
    if (imageCount < 1 || imageSize * imageCount > std::numeric_limits<int32_t>::max())
    {
        ErrorStringObject(FormatString("Texture of %d x %d with %d images is too large", width, height, imageCount),
                          Mutable(this));
        return false;
    }
    ReplaceStorage(width, height, format, mipMaps, imageCount, dimension);
    SetDirty();
    return true;
}

void Texture2D::ReplaceStorage(int width, int height, TextureFormat format, bool mipMaps, int imageCount, int dimension)
{
    // Both calls work on the old state: FreePaddedCopy reads the old m_IsPadded to know whether a
    // second device texture has to go. Moved below the assignments, they would miss that texture.
    FreeImageData();
    FreePaddedCopy();
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = mipMaps;
    m_ImageCount = imageCount;
    m_TextureDimension = dimension;
    m_UploadedImage = 0;
    m_CompleteImageSize = imageCount > 0 ? int32_t(ImageSizeOf(width, height, format, mipMaps)) : 0;
    m_IsPadded = false;
    if (imageCount > 0)
    {
        // The guard bytes follow the last image and are not part of m_CompleteImageSize, so images
        // stay exactly that far apart and the stored data leaves the guard out. The pixels start
        // at 0.
        m_ImageData.assign(size_t(int64_t(m_CompleteImageSize) * imageCount) + size_t(GetPixelGuardSize(format)), 0);
        m_IsPadded = !IsPowerOfTwo(width) || !IsPowerOfTwo(height);
    }
    AllocatePaddedCopy();
}

void Texture2D::FreeImageData()
{
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(TextureID{GetInstanceID()});
    // Clearing alone would keep the capacity, hence the request to shrink. The picture pointers
    // may point into this buffer, so they are reset together with it.
    m_ImageData.clear();
    m_ImageData.shrink_to_fit();
    m_DeviceImage.data = nullptr;
    m_PaddedImage.data = nullptr;
}

void Texture2D::FreePaddedCopy()
{
    if (!m_IsPadded)
        return;
    // Assigning empty pictures also releases their pixel storage. Without padding this is never
    // reached, because the pictures then only borrow m_ImageData.
    m_DeviceImage = DevicePicture();
    m_PaddedImage = DevicePicture();
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(TextureID{GetInstanceID() + 1});
}

void Texture2D::AllocatePaddedCopy()
{
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = GetTextureFormat();
    if (!m_IsPadded)
    {
        // Both pictures borrow m_ImageData instead of copying it, so pixel writes show up in them
        // at once. The pointers hold only until that vector is reallocated, which is why
        // ReplaceStorage ends with a call to this method.
        for (DevicePicture* picture : {&m_DeviceImage, &m_PaddedImage})
        {
            *picture = DevicePicture();
            picture->data = GetRawImageData();
            picture->width = m_Width;
            picture->height = m_Height;
            picture->format = format;
            picture->imageSize = m_CompleteImageSize;
        }
    }
    else
    {
        // A 100 x 60 texture gets 128 x 64 pictures. For a compressed texture the stretched one
        // becomes RGBA32, because scaling works on single pixels, while the padded one keeps the
        // block format so that CopyPaddedDXTMip can move whole blocks.
        const int width = NextPowerOfTwo(m_Width);
        const int height = NextPowerOfTwo(m_Height);
        const TextureFormat deviceFormat = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
        const TextureFormat formats[2] = {deviceFormat, format};
        DevicePicture* pictures[2] = {&m_DeviceImage, &m_PaddedImage};
        for (int i = 0; i < 2; ++i)
        {
            DevicePicture& picture = *pictures[i];
            picture.width = width;
            picture.height = height;
            picture.format = formats[i];
            picture.imageSize = int(ImageSizeOf(width, height, formats[i], m_MipMap));
            picture.storage.assign(
                size_t(int64_t(picture.imageSize) * m_ImageCount) + size_t(GetPixelGuardSize(formats[i])), 0);
            picture.data = picture.storage.data();
        }
    }
    // An empty texture has sides of 0, and the lower bound of 1 keeps the division defined. A
    // padded 100 x 60 texture gets 1/128 and 1/64.
    const int deviceWidth = std::max(m_DeviceImage.width, 1);
    const int deviceHeight = std::max(m_DeviceImage.height, 1);
    SetTexelSize(1.0f / float(deviceWidth), 1.0f / float(deviceHeight));
}

void Texture2D::UpdatePaddedCopy()
{
    if (!m_IsPadded || m_ImageData.empty())
        return;
    const int mipCount = m_MipMap ? CalculateMipMapCount(m_DeviceImage.width, m_DeviceImage.height) : 1;
    for (int image = 0; image < m_ImageCount; ++image)
    {
        for (int level = 0; level < mipCount; ++level)
        {
            // The shorter side reaches 1 first and stays there: at level 7 a 128 x 64 picture is 1
            // x 1, although 64 >> 7 is 0.
            const int width = std::max(m_DeviceImage.width >> level, 1);
            const int height = std::max(m_DeviceImage.height >> level, 1);
            const int64_t deviceOffset =
                int64_t(image) * m_DeviceImage.imageSize +
                ComputeMipChainSize(m_DeviceImage.width, m_DeviceImage.height, m_DeviceImage.format, level);
            const ImageReference deviceLevel(width, height, GetRowBytes(width, m_DeviceImage.format),
                                             m_DeviceImage.format, m_DeviceImage.data + deviceOffset);
            // Each level is drawn from a stored level of similar size, not from the device level
            // above it. For a 100 x 60 texture with mips, the 64 x 32 level comes from the 50 x 30
            // one.
            ExtractImageInternal(deviceLevel, true, image);

            if (IsCompressedTextureFormat(GetTextureFormat()))
            {
                CopyPaddedDXTMip(image, level);
                continue;
            }
            const int64_t paddedOffset =
                int64_t(image) * m_PaddedImage.imageSize +
                ComputeMipChainSize(m_PaddedImage.width, m_PaddedImage.height, m_PaddedImage.format, level);
            const ImageReference paddedLevel(width, height, GetRowBytes(width, m_PaddedImage.format),
                                             m_PaddedImage.format, m_PaddedImage.data + paddedOffset);
            ExtractImageInternal(paddedLevel, false, image);
        }
    }
}

void Texture2D::CopyPaddedDXTMip(int imageIndex, int level)
{
    // Source and destination share one block format, so the blocks are copied as they are and lose
    // no quality to a second compression.
    const TextureFormat format = GetTextureFormat();
    const int destinationWidth = std::max(m_PaddedImage.width >> level, 1);
    const int destinationHeight = std::max(m_PaddedImage.height >> level, 1);
    const int sourceLevel = ChooseMipLevelForSize(destinationWidth, destinationHeight);
    const int sourceWidth = std::max(m_Width >> sourceLevel, 1);
    const int sourceHeight = std::max(m_Height >> sourceLevel, 1);
    const uint8_t* source = GetRawImageData() + int64_t(imageIndex) * m_CompleteImageSize +
                            ComputeMipChainSize(m_Width, m_Height, format, sourceLevel);
    uint8_t* destination = m_PaddedImage.data + int64_t(imageIndex) * m_PaddedImage.imageSize +
                           ComputeMipChainSize(m_PaddedImage.width, m_PaddedImage.height, format, level);
    CopyDXTBlockRows(format, source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, true);
}

int Texture2D::ChooseMipLevelForSize(int width, int height) const
{
    // Each axis yields the number of halvings between texture and target, and the smaller one wins
    // so that the level is not too small for the other axis. A 256 x 256 texture with mips, drawn
    // at 64 x 128, gives 2 and 1, hence level 1. A larger target gives a negative number, which is
    // clamped to level 0; without mips the answer is always 0.
    const int levelX = Log2(NextPowerOfTwo(m_Width)) - Log2(NextPowerOfTwo(std::max(width, 1)));
    const int levelY = Log2(NextPowerOfTwo(m_Height)) - Log2(NextPowerOfTwo(std::max(height, 1)));
    return std::clamp(std::min(levelX, levelY), 0, CountMipMaps() - 1);
}

bool Texture2D::ExtractImageInternal(const ImageReference& destination, bool scaled, int imageIndex) const
{
    if (m_ImageData.empty() || imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    const TextureFormat format = GetTextureFormat();
    const int level = ChooseMipLevelForSize(destination.GetWidth(), destination.GetHeight());
    const int width = std::max(m_Width >> level, 1);
    const int height = std::max(m_Height >> level, 1);
    uint8_t* levelData = const_cast<uint8_t*>(GetRawImageData()) + int64_t(imageIndex) * m_CompleteImageSize +
                         ComputeMipChainSize(m_Width, m_Height, format, level);

    ImageReference source(width, height, GetRowBytes(width, format), format, levelData);
    // Declared outside the branch because source goes on pointing into its pixels until the blit.
    // A compressed level 50 pixels wide is decoded 52 wide and clipped back to 50.
    Image decoded;
    if (IsCompressedTextureFormat(format))
    {
        // Whole blocks are decoded; only the picture's part is used.
        decoded = Image((width + 3) / 4 * 4, (height + 3) / 4 * 4, kTexFormatRGBA32);
        DecompressDXTImage(format, width, height, levelData, decoded.GetWidth(), decoded.GetImageData());
        source = decoded.ClipImage(0, 0, width, height);
    }
    destination.BlitImage(source, scaled ? kBlitScaleBilinear : kBlitScaleNone);
    // Unscaled, a 100 x 60 picture covers only part of a 128 x 64 target, leaving columns 100 to
    // 127 and rows 60 to 63. Repeating the picture's edge there keeps filtering at its border from
    // blending in unrelated pixels.
    if (!scaled)
        ReplicateImageEdges(destination, std::min(width, destination.GetWidth()),
                            std::min(height, destination.GetHeight()));
    return true;
}

bool Texture2D::ExtractImage(ImageReference& image, int imageIndex) const
{
    return ExtractImageInternal(image, true, imageIndex);
}

// The result is a view into m_ImageData, not a copy. Writing through it changes the texture even
// though the method is const, and it must not be used once the storage is replaced. Failures are
// not logged here, so the callers report them.
bool Texture2D::GetImageReference(ImageReference& outImage, int imageIndex, int mipLevel) const
{
    const TextureFormat format = GetTextureFormat();
    if (m_ImageData.empty() || IsCompressedTextureFormat(format) || imageIndex < 0 || imageIndex >= m_ImageCount ||
        mipLevel < 0 || mipLevel >= CountMipMaps())
        return false;
    const int width = std::max(m_Width >> mipLevel, 1);
    const int height = std::max(m_Height >> mipLevel, 1);
    uint8_t* data = const_cast<uint8_t*>(GetRawImageData()) + int64_t(imageIndex) * m_CompleteImageSize +
                    ComputeMipChainSize(m_Width, m_Height, format, mipLevel);
    outImage = ImageReference(width, height, GetRowBytes(width, format), format, data);
    return outImage.HasData();
}

void Texture2D::RebuildMipMaps()
{
    if (m_ImageData.empty() || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", Mutable(this));
        return;
    }
    // The levels are made anew from level 0 of each image, overwriting what was written to them
    // before.
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMaps(GetImageStart(image), m_Width, m_Height, 1, GetTextureFormat());
}

void Texture2D::Apply()
{
    // The mip levels come first because UpdatePaddedCopy reads them. For a compressed texture with
    // mips the rebuild logs an error, and the upload still takes place.
    RebuildMipMaps();
    ApplyNoMipRebuild();
}

// Meant for pixels whose levels are already final, as at the end of Compress. The derived pictures
// have to be refreshed before the upload, which takes its pixels from them.
void Texture2D::ApplyNoMipRebuild()
{
    UpdatePaddedCopy();
    UploadToGfxDevice(m_UploadedImage, false);
    SetDirty();
}

void Texture2D::UploadToGfxDevice(int imageIndex, bool allocateStorage)
{
    // Missing pixels, no device or a bad image number end the call without a log entry, so a
    // texture can be loaded and edited without a graphics device.
    if (m_ImageData.empty() || !IsGfxDevice() || imageIndex < 0 || imageIndex >= m_ImageCount)
        return;
    GfxDevice& device = GetGfxDevice();
    const int mipCount = m_MipMap ? CalculateMipMapCount(m_DeviceImage.width, m_DeviceImage.height) : 1;
    const TextureID id{GetInstanceID()};
    device.UploadTexture2D(id, GetDimension(), m_DeviceImage.data + int64_t(imageIndex) * m_DeviceImage.imageSize,
                           m_DeviceImage.width, m_DeviceImage.height, m_DeviceImage.format, mipCount, allocateStorage,
                           GetMasterTextureLimit());
    m_TextureSettings.Apply(id, GetDimension(), m_MipMap, false);
    if (m_IsPadded)
    {
        device.UploadTexture2D(GetTextureID(), GetDimension(),
                               m_PaddedImage.data + int64_t(imageIndex) * m_PaddedImage.imageSize, m_PaddedImage.width,
                               m_PaddedImage.height, m_PaddedImage.format, mipCount, allocateStorage,
                               GetMasterTextureLimit());
        m_TextureSettings.Apply(GetTextureID(), GetDimension(), m_MipMap, false);
    }
}

void Texture2D::ApplySettings()
{
    // The base class reaches only the texture under the instance id, so the padded one needs a
    // call of its own.
    Texture::ApplySettings();
    if (m_IsPadded)
        m_TextureSettings.Apply(GetTextureID(), GetDimension(), m_MipMap, false);
}

void Texture2D::Reload()
{
    if (IsGfxDevice())
    {
        // The device textures are gone after this, so the upload below asks for storage to be
        // allocated. It uses the pictures as they stand: writes to a padded texture since the last
        // Apply are not in them.
        GetGfxDevice().DeleteTexture(TextureID{GetInstanceID()});
        if (m_IsPadded)
            GetGfxDevice().DeleteTexture(GetTextureID());
    }
    UploadToGfxDevice(m_UploadedImage, true);
}

void Texture2D::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    UploadToGfxDevice(m_UploadedImage, false);
}

void Texture2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings = GLTextureSettings();
}

int Texture2D::WrapCoordinate(int value, int size) const
{
    if (m_TextureSettings.m_WrapMode == kTexWrapRepeat)
    {
        // The remainder keeps the sign of value, so with a size of 4, -1 gives -1 and is lifted to
        // 3. In the clamping case below, -1 gives 0 and 5 gives 3. The size has to be at least 1.
        const int wrapped = value % size;
        return wrapped < 0 ? wrapped + size : wrapped;
    }
    return std::clamp(value, 0, size - 1);
}

bool Texture2D::GetPixelAccessView(int imageIndex, ImageReference& outImage) const
{
    // The image number and the format are tested before the view is taken, so that each failure
    // has its own message. What remains for the last test is missing pixel data.
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(
            FormatString("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
            Mutable(this));
        return false;
    }
    if (!IsPixelAccessFormat(m_TextureFormat))
    {
        ErrorStringObject("Unsupported image format - the texture needs to be either ARGB32, RGB24 or Alpha8",
                          Mutable(this));
        return false;
    }
    if (!GetImageReference(outImage, imageIndex, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", Mutable(this));
        return false;
    }
    return true;
}

ColorRGBA Texture2D::GetPixel(int imageIndex, int x, int y) const
{
    ImageReference image;
    if (!GetPixelAccessView(imageIndex, image))
        return kWhite;
    x = WrapCoordinate(x, image.GetWidth());
    y = WrapCoordinate(y, image.GetHeight());
    return ReadPixel(image.GetRowPtr(y) + x * GetBytesPerPixel(m_TextureFormat), m_TextureFormat);
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBA& color)
{
    ImageReference image;
    if (!GetPixelAccessView(imageIndex, image))
        return;
    x = WrapCoordinate(x, image.GetWidth());
    y = WrapCoordinate(y, image.GetHeight());
    // Changes memory only; the device shows the new colour after Apply or ApplyNoMipRebuild.
    WritePixel(image.GetRowPtr(y) + x * GetBytesPerPixel(m_TextureFormat), m_TextureFormat, color);
}

ColorRGBA Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    ImageReference image;
    if (!GetPixelAccessView(imageIndex, image))
        return kWhite;
    // No half-texel offset is taken off: on a width of 4, u = 0.5 gives 2.0 and reads texel 2
    // unblended along that axis.
    const float fx = float(image.GetWidth()) * u;
    const float fy = float(image.GetHeight()) * v;
    // Coordinates far outside the texture still land on a texel.
    const float x0f = std::floor(fx);
    const float y0f = std::floor(fy);
    // Converting a float outside the range of int is undefined, and x0 + 1 has to fit as well, so
    // such coordinates answer white.
    if (!std::isfinite(x0f) || !std::isfinite(y0f) || std::fabs(x0f) > 1e9f || std::fabs(y0f) > 1e9f)
        return kWhite;
    const int x0 = int(x0f);
    const int y0 = int(y0f);
    // Because x0f comes from floor and not from truncation, the weight stays between 0 and 1 for
    // negative coordinates too: -0.4 gives texel -1 and weight 0.6.
    const float tx = fx - x0f;
    const float ty = fy - y0f;
    const int bytesPerPixel = GetBytesPerPixel(m_TextureFormat);
    auto texel = [&](int x, int y)
    {
        x = WrapCoordinate(x, image.GetWidth());
        y = WrapCoordinate(y, image.GetHeight());
        return ReadPixel(image.GetRowPtr(y) + x * bytesPerPixel, m_TextureFormat);
    };
    return Lerp(Lerp(texel(x0, y0), texel(x0 + 1, y0), tx), Lerp(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx), ty);
}

namespace
{
// The checks GetPixels and SetPixels share, in their order.
bool CheckPixelRectangle(const Texture2D& texture, int x, int y, int width, int height, int mipLevel, int imageIndex,
                         bool reading, ImageReference& outImage)
{
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Width and height must be positive", Mutable(&texture));
        return false;
    }
    if (mipLevel < 0 || mipLevel >= texture.CountMipMaps())
    {
        ErrorStringObject("Invalid mip level", Mutable(&texture));
        return false;
    }
    if (!texture.GetImageReference(outImage, imageIndex, mipLevel))
    {
        ErrorStringObject(IsCompressedTextureFormat(texture.GetTextureFormat())
                              ? "Unsupported image format - the texture needs to be either ARGB32, RGB24 or Alpha8"
                              : "Unable to retrieve image reference",
                          Mutable(&texture));
        return false;
    }
    // The sums are 64-bit, so a huge x or width cannot wrap past the test. On a level 64 wide, x =
    // 60 allows a width of 4 but not 5.
    if (x < 0 || y < 0 || int64_t(x) + width > outImage.GetWidth() || int64_t(y) + height > outImage.GetHeight())
    {
        ErrorStringObject(
            reading ? FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, width, outImage.GetWidth())
                    : std::string("Texture rectangle is out of bounds"),
            Mutable(&texture));
        return false;
    }
    // Compressed formats have been turned away above; this stops the uncompressed ones that
    // ReadPixel and WritePixel do not handle, such as RGB565.
    if (!IsPixelAccessFormat(texture.GetTextureFormat()))
    {
        ErrorStringObject("Unsupported image format - the texture needs to be either ARGB32, RGB24 or Alpha8",
                          Mutable(&texture));
        return false;
    }
    return true;
}
} // namespace

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, std::vector<ColorRGBA>& outColors,
                          int imageIndex) const
{
    // An empty rectangle succeeds before the other arguments are checked, and outColors keeps its
    // old contents, as it also does on failure.
    if (width == 0 || height == 0)
        return true;
    ImageReference image;
    if (!CheckPixelRectangle(*this, x, y, width, height, mipLevel, imageIndex, true, image))
        return false;
    const int bytesPerPixel = GetBytesPerPixel(m_TextureFormat);
    outColors.resize(size_t(width) * size_t(height));
    ColorRGBA* out = outColors.data();
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* pixel = image.GetRowPtr(y + row) + x * bytesPerPixel;
        for (int column = 0; column < width; ++column, pixel += bytesPerPixel)
            *out++ = ReadPixel(pixel, m_TextureFormat);
    }
    return true;
}

bool Texture2D::SetPixels(int x, int y, int width, int height, const ColorRGBA* colors, int colorCount, int mipLevel,
                          int imageIndex)
{
    if (width == 0 || height == 0)
        return true;
    // Negative sizes are left to CheckPixelRectangle, which has the fitting message; two negative
    // ones would otherwise multiply to a positive count.
    if (width > 0 && height > 0 && int64_t(colorCount) < int64_t(width) * height)
    {
        ErrorStringObject("Array size must be at least width*height", Mutable(this));
        return false;
    }
    ImageReference image;
    if (!CheckPixelRectangle(*this, x, y, width, height, mipLevel, imageIndex, false, image))
        return false;
    const int bytesPerPixel = GetBytesPerPixel(m_TextureFormat);
    // The colours are read row by row without gaps: in a rectangle 3 wide, row 1, column 2 takes
    // element 5. Only the given level changes; the lower ones follow in RebuildMipMaps.
    for (int row = 0; row < height; ++row)
    {
        uint8_t* pixel = image.GetRowPtr(y + row) + x * bytesPerPixel;
        for (int column = 0; column < width; ++column, pixel += bytesPerPixel)
            WritePixel(pixel, m_TextureFormat, *colors++);
    }
    return true;
}

bool Texture2D::ReadPixels(int imageIndex, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMipMaps)
{
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex,
                                       m_ImageCount - 1),
                          Mutable(this));
        return false;
    }
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        ErrorStringObject("Unsupported image format - the texture needs to be ARGB32 or RGB24", Mutable(this));
        return false;
    }
    ImageReference image;
    if (!GetImageReference(image, imageIndex, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", Mutable(this));
        return false;
    }
    // A start before the source's edge shrinks the rectangle: x = -10 with a width of 50 becomes x
    // = 0 with a width of 40.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Limits the rectangle to the room beyond destX and destY: a texture 64 wide with destX 40
    // takes at most 24 columns. The 64-bit subtraction cannot overflow.
    width = int(std::min<int64_t>(width, int64_t(m_Width) - destX));
    height = int(std::min<int64_t>(height, int64_t(m_Height) - destY));
    if (width <= 0 || height <= 0 || !IsGfxDevice())
        return false;
    if (!GetGfxDevice().ReadbackImage(image, x, y, width, height, destX, destY))
        return false;
    if (flip)
        image.FlipVertical();
    if (rebuildMipMaps && m_MipMap)
        RebuildMipMaps();
    return true;
}

bool Texture2D::EncodeToPNG(std::vector<uint8_t>& outBuffer) const
{
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        ErrorStringObject("Unsupported image format - the texture needs to be ARGB32 or RGB24", Mutable(this));
        return false;
    }
    ImageReference image;
    if (!GetImageReference(image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", Mutable(this));
        return false;
    }
    if (!EncodeImageToPNG(image, outBuffer))
    {
        ErrorStringObject("Failed to encode to PNG", Mutable(this));
        return false;
    }
    return true;
}

bool Texture2D::ExtractImageRGBA32(int mipLevel, uint8_t* outBuffer) const
{
    // Reads image 0 only. The caller provides an outBuffer of width x height x 4 bytes, measured
    // at the requested level.
    if (m_ImageData.empty() || m_ImageCount < 1 || mipLevel < 0 || mipLevel >= CountMipMaps())
        return false;
    const int width = std::max(m_Width >> mipLevel, 1);
    const int height = std::max(m_Height >> mipLevel, 1);
    const ImageReference destination(width, height, width * 4, kTexFormatRGBA32, outBuffer);
    const TextureFormat format = GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        // Decoded whole blocks go to a scratch image; only the picture is copied.
        Image decoded((width + 3) / 4 * 4, (height + 3) / 4 * 4, kTexFormatRGBA32);
        const uint8_t* level = GetRawImageData() + ComputeMipChainSize(m_Width, m_Height, format, mipLevel);
        DecompressDXTImage(format, width, height, level, decoded.GetWidth(), decoded.GetImageData());
        destination.BlitImage(decoded, kBlitScaleNone);
        return true;
    }
    ImageReference source;
    if (!GetImageReference(source, 0, mipLevel))
        return false;
    destination.BlitImage(source, kBlitScaleNone);
    return true;
}

void Texture2D::Compress(bool highQuality)
{
    const TextureFormat format = GetTextureFormat();
    if (!GetGraphicsCaps().hasS3TC || IsCompressedTextureFormat(format) || m_ImageData.empty())
        return;
    const int width = m_Width;
    const int height = m_Height;
    const int mipCount = CountMipMaps();
    // ComputeMipChainSize gives the bytes of the levels before the one named, so it serves both as
    // an offset and as a total. For 4 x 4 RGBA32 the levels start at 0, 64 and 80, and the total
    // is 84.
    std::vector<uint8_t> pixels(size_t(ComputeMipChainSize(width, height, kTexFormatRGBA32, mipCount)));
    for (int level = 0; level < mipCount; ++level)
        ExtractImageRGBA32(level, pixels.data() + ComputeMipChainSize(width, height, kTexFormatRGBA32, level));

    const bool alpha = format != kTexFormatRGB24 && format != kTexFormatRGB565 && format != kTexFormatBGR24;
    const TextureFormat target = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
    // This frees m_ImageData, so the levels have to be extracted above first. One image is asked
    // for, so only image 0 is kept. If the call fails, the old pixels are still in place.
    if (!InitTexture(width, height, target, m_MipMap, 1))
        return;
    // RebuildMipMaps refuses compressed formats, so each level is compressed from its own
    // extracted pixels, and the upload goes through ApplyNoMipRebuild.
    for (int level = 0; level < mipCount; ++level)
        CompressImageDXT(std::max(width >> level, 1), std::max(height >> level, 1),
                         pixels.data() + ComputeMipChainSize(width, height, kTexFormatRGBA32, level),
                         GetRawImageData() + ComputeMipChainSize(width, height, target, level), alpha, highQuality);
    ApplyNoMipRebuild();
}
