/*
 * Keeps each video texture's picture in a main-memory buffer and copies it into a larger
 * power-of-two device texture. InitVideoMemory must come first: until it has sized the buffer,
 * GetMovieFrameBuffer returns null pixels, and UploadFrame and ExtractImage do nothing. After
 * that, a subclass's Update has the buffer filled and calls UploadFrame. The constructor enters
 * each texture in one shared list, which the static functions walk to update, pause or stop them.
 */
#include "Runtime/Video/VideoTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Utilities/BitUtility.h"

#include <algorithm>

namespace
{
IntrusiveList<VideoTexture>& LiveVideoTextures()
{
    static IntrusiveList<VideoTexture> s_Live;
    return s_Live;
}

// Opaque black in ARGB32 (bytes A, R, G, B in memory).
constexpr uint32_t kOpaqueBlack = 255;
} // namespace

VideoTexture::VideoTexture(ObjectCreationMode mode)
    : Texture(mode)
{
    LiveVideoTextures().PushBack(m_ListNode);
}

VideoTexture::~VideoTexture()
{
    DeleteDeviceTexture();
}

void VideoTexture::DeleteDeviceTexture()
{
    // Without a device there is nothing to delete, but the flag is still cleared.
    if (m_HasDeviceTexture && IsGfxDevice())
        GetGfxDevice().DeleteTexture(TextureID{GetInstanceID()});
    m_HasDeviceTexture = false;
}

void VideoTexture::InitVideoMemory(int width, int height)
{
    m_Width = width;
    m_Height = height;
    m_TextureWidth = NextPowerOfTwo(width);
    m_TextureHeight = NextPowerOfTwo(height);
    // A 320 x 240 picture gets a 512 x 256 texture and a 321 x 241 buffer; a 256-wide one fills
    // its texture, so it has no spare column.
    m_BufferWidth = std::min(width + 1, m_TextureWidth);
    m_BufferHeight = std::min(height + 1, m_TextureHeight);
    m_Pixels.assign(size_t(m_BufferWidth) * size_t(m_BufferHeight + 1), kOpaqueBlack);

    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        const TextureID id{GetInstanceID()};
        // Storage only: the first picture fills it.
        const std::vector<uint8_t> scratch(size_t(m_TextureWidth) * size_t(m_TextureHeight) * 4);
        device.UploadTexture2D(id, kTexDim2D, scratch.data(), m_TextureWidth, m_TextureHeight, kTexFormatARGB32, 1,
                               true, 0);
        device.SetTextureParams(id, kTexDim2D, kTexFilterBilinear, kTexWrapPlainClamp, 1, false);
        m_HasDeviceTexture = true;
    }
    // Only the picture's part of the texture is shown: for 320 x 240 the scale is 0.625 by 0.9375.
    SetUVScale(float(width) / float(m_TextureWidth), float(height) / float(m_TextureHeight));
    SetTexelSize(1.0f / float(m_TextureWidth), 1.0f / float(m_TextureHeight));
    NotifyUVScaleChanged();
}

MovieFrameBuffer VideoTexture::GetMovieFrameBuffer()
{
    if (m_Pixels.empty())
        return {};
    // Skips the extra row allocated before the picture; UploadFrame and ExtractImage apply the
    // same offset.
    return {reinterpret_cast<uint8_t*>(m_Pixels.data() + m_BufferWidth), m_BufferWidth, m_BufferHeight};
}

void VideoTexture::UploadFrame()
{
    if (m_Pixels.empty() || !m_HasDeviceTexture || !IsGfxDevice())
        return;
    GetGfxDevice().UploadTextureSubData2D(TextureID{GetInstanceID()},
                                          reinterpret_cast<const uint8_t*>(m_Pixels.data() + m_BufferWidth), 0, 0, 0,
                                          m_BufferWidth, m_BufferHeight, kTexFormatARGB32);
}

bool VideoTexture::ExtractImage(ImageReference& image, int /*imageIndex*/) const
{
    if (m_Pixels.empty())
        return false;
    uint8_t* pixels = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(m_Pixels.data() + m_BufferWidth));
    // The stride is the buffer's width, not the picture's, so the spare column is stepped over.
    const ImageReference picture(m_Width, m_Height, m_BufferWidth * 4, kTexFormatARGB32, pixels);
    image.BlitImage(picture, kBlitScaleNone);
    return true;
}

void VideoTexture::UpdateAllVideoTextures()
{
    LiveVideoTextures().ForEach(
        [](VideoTexture& texture)
        {
            // This reads the base flag, not the virtual IsPlaying, so an overriding Play has to
            // call VideoTexture::Play to get updates.
            if (texture.m_IsPlaying)
                texture.Update();
        });
}

void VideoTexture::PauseAllVideoTextures()
{
    LiveVideoTextures().ForEach([](VideoTexture& texture) { texture.Pause(); });
}

void VideoTexture::StopAllVideoTextures()
{
    LiveVideoTextures().ForEach([](VideoTexture& texture) { texture.Stop(); });
}
