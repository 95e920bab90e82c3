#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <optional>

// A texture that cameras, image filters, shadows and scripts render into.
// Its device render target is made the first time the texture becomes the
// active target (or by Create) and released on demand: after a change of
// resolution, a level load, or when render textures are switched off. The
// size, formats and kind can only change while there is no target.
//
// The device texture is named by the instance id. A texture that is not a
// power of two is a rectangle texture, addressed in pixels on devices that
// say so (its UV scale is then its size). Failures are logged and leave the
// texture without a target; making such a texture active makes the screen
// the target instead. Main thread only.
class RenderTexture : public Texture
{
    KORVA_SERIALIZED_CLASS(RenderTexture, Texture)
public:
    explicit RenderTexture(ObjectCreationMode mode);
    // Releases the target and leaves the set of live render textures.
    ~RenderTexture() override;

    // Texture
    TextureDimension GetDimension() const override;
    bool ExtractImage(ImageReference& /*image*/, int /*imageIndex*/) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    // Targets are recreated on demand; there is nothing to upload.
    void Reload() override {}
    // Object
    void AfterLoad(AfterLoadMode mode) override;
    void ResetToDefaults() override;

    // True when the texture has a target afterwards. Any old target is
    // destroyed first.
    bool Create();
    // Destroys the target (logged when the texture is the active one).
    void Release();
    bool IsCreated() const { return m_RenderTarget.IsValid(); }
    RenderTextureHandle GetRenderTarget() const { return m_RenderTarget; }

    // Refused (logged) while the texture has a target.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetIsCubemap(bool cubeMap);
    // Stores false unless the device makes mips of render targets.
    void SetMipMap(bool mipMap);
    // Allowed on a created texture: its target is made again.
    void SetIsPowerOfTwo(bool powerOfTwo);

    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    bool GetIsCubemap() const { return m_IsCubemap; }
    bool GetIsPowerOfTwo() const { return m_IsPowerOfTwo; }

    // UV scale and texel size from the size and the device's addressing.
    void UpdateTexelSizes();

    // The device renders render textures and they are switched on.
    static bool IsSupported();
    // Switching off first makes the screen the target and releases every
    // render texture.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // Makes the texture (null: the screen) the device's target, creating its
    // target on first use; cubeFace -1 for anything but a cube map. Making
    // the active target active again changes nothing, not even the viewport.
    // The screen's viewport is the whole window, or the rectangle of a
    // ScopedScreenViewport while one lives.
    static void SetActive(RenderTexture* texture, int cubeFace = -1);
    // Null while the screen is the target.
    static RenderTexture* GetActive();
    static int GetActiveCubeFace();
    // Makes the screen the target, then releases every live render texture.
    static void ReleaseAll();

private:
    void DestroyRenderTarget();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_ColorFormat = kRTFormatARGB32;
    int32_t m_DepthFormat = kRTDepth24;
    bool m_IsPowerOfTwo = false;
    bool m_IsCubemap = false;
    bool m_MipMap = false;
    RenderTextureHandle m_RenderTarget;
    // Handed out by the device when the target is made, given back when it
    // is destroyed.
    int m_DeviceValue = 0;
    ListNode<RenderTexture> m_LiveNode{this};
};

// The size a temporary buffer asks for, from a size code and the current
// camera's size in pixels: -1 the camera's size, -2 half, -3 a third
// (rounded), -4 a quarter; anything else is a size of its own.
int GetCameraRelativeSize(int sizeCode, int pixels);

// While one lives, the screen made the target gets the given rectangle (in
// the device's window origin) as its viewport instead of the whole window:
// a camera's image filters drawing into the window keep to the camera's part
// of it, however they make the screen the target. Scopes nest; main thread
// only.
class ScopedScreenViewport
{
public:
    explicit ScopedScreenViewport(const RectInt& rect);
    ~ScopedScreenViewport();
    ScopedScreenViewport(const ScopedScreenViewport&) = delete;
    ScopedScreenViewport& operator=(const ScopedScreenViewport&) = delete;

private:
    std::optional<RectInt> m_Outer;
};

// The same for a render texture: while one lives, that texture made the
// target gets the given rectangle as its viewport instead of the whole
// texture, so a camera drawing into part of a texture keeps its image
// filters' picture there. Scopes nest; main thread only.
class ScopedTextureViewport
{
public:
    ScopedTextureViewport(const RenderTexture& texture, const RectInt& rect);
    ~ScopedTextureViewport();
    ScopedTextureViewport(const ScopedTextureViewport&) = delete;
    ScopedTextureViewport& operator=(const ScopedTextureViewport&) = delete;

    struct Viewport
    {
        InstanceID texture;
        RectInt rect;
    };

private:
    std::optional<Viewport> m_Outer;
};
