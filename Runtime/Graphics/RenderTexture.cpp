/*
 * Manages the device target behind each render texture and which one is being drawn into.
 * SetActive creates a missing target through Create, switches the device, then sets the viewport
 * and projection flip; when no target can be had, the screen takes the texture's place. Release
 * and DestroyRenderTarget undo Create, and ReleaseAll does so for the whole list that constructors
 * and destructors maintain. The active texture, the enabled flag, the host and the viewport
 * overrides are shared file-wide, so the order in which targets are switched and scopes opened
 * matters.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(RenderTexture);

namespace
{
// The largest side AfterLoad rounds to; larger stored sizes would overflow
// the rounding and no device takes them anyway.
constexpr int64_t kMaxPowerOfTwoSide = int64_t(1) << 30;

// Not owned; null for the screen. SetActive sets it and Release clears it, so it does not outlive
// the texture.
RenderTexture* s_ActiveTexture = nullptr;
bool s_RenderTexturesEnabled = true;
RenderTextureHost* s_Host = nullptr;
// Set by the innermost living scope of each kind and read when SetActive changes the target; empty
// means the default viewport.
std::optional<RectInt> s_ScreenViewport;
std::optional<ScopedTextureViewport::Viewport> s_TextureViewport;

IntrusiveList<RenderTexture>& LiveTextures()
{
    // Made on first use, so it exists before the first texture links itself in, whatever the order
    // of static initialisation.
    static IntrusiveList<RenderTexture> s_Live;
    return s_Live;
}

// The nearer of the two powers of two around value; ties go up.
int NearestPowerOfTwo(int value)
{
    // Ends as the smallest power of two not below value. For 90 that is 128, with 64 below it; 26
    // is less than 38, so 64 wins. For 96 both are 32 away and 128 is taken. For 1 the lower one
    // is 0 and is passed over.
    int64_t upper = 1;
    while (upper < value && upper < kMaxPowerOfTwoSide)
        upper <<= 1;
    const int64_t lower = upper / 2;
    if (lower > 0 && value - lower < upper - value)
        return int(lower);
    return int(upper);
}
} // namespace

void SetRenderTextureHost(RenderTextureHost* host)
{
    s_Host = host;
}

RenderTextureHost* GetRenderTextureHost()
{
    return s_Host;
}

int GetCameraRelativeSize(int sizeCode, int pixels)
{
    // Halves and quarters round down, thirds go to the nearest: 101 pixels give 50, 25 and 34.
    switch (sizeCode)
    {
    case -1:
        return pixels;
    case -2:
        return pixels >> 1;
    case -3:
        return int(std::lround(double(float(pixels) * 0.33333334f)));
    case -4:
        return pixels >> 2;
    default:
        return sizeCode;
    }
}

// Stored after the name, with the depth format before the colour format.
template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeName(m_Width, "m_Width", "int");
    transfer.TransferWithTypeName(m_Height, "m_Height", "int");
    transfer.TransferWithTypeName(m_DepthFormat, "m_DepthFormat", "int");
    transfer.TransferWithTypeName(m_ColorFormat, "m_ColorFormat", "int");
    transfer.Transfer(m_IsPowerOfTwo, "m_IsPowerOfTwo");
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    // The three flags before this would leave the settings off a 4-byte boundary.
    transfer.AlignTo4();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
KORVA_IMPLEMENT_TRANSFER(RenderTexture);

RenderTexture::RenderTexture(ObjectCreationMode mode)
    : Texture(mode)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    LiveTextures().PushBack(m_LiveNode);
}

RenderTexture::~RenderTexture()
{
    // Also clears s_ActiveTexture when it points here, so no pointer to a destroyed texture stays
    // behind.
    Release();
    m_LiveNode.RemoveFromList();
}

void RenderTexture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Width = 256;
    m_Height = 256;
    m_ColorFormat = kRTFormatARGB32;
    m_DepthFormat = kRTDepth24;
    m_IsPowerOfTwo = false;
    m_IsCubemap = false;
    m_MipMap = false;
    m_TextureSettings = GLTextureSettings();
    // The fresh settings above have replaced the constructor's clamp mode, so it is set again.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

TextureDimension RenderTexture::GetDimension() const
{
    if (m_IsCubemap)
        return kTexDimCube;
    return m_IsPowerOfTwo ? kTexDim2D : kTexDimRect;
}

void RenderTexture::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Stored sizes may be zero or negative; at least 1 keeps the divisions in UpdateTexelSizes
    // finite.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    if (m_IsPowerOfTwo)
    {
        m_Width = NearestPowerOfTwo(m_Width);
        m_Height = NearestPowerOfTwo(m_Height);
    }
    if (m_ColorFormat == kRTFormatDepth)
        m_MipMap = false;
    // After the rounding, so the height takes the rounded width: a power-of-two cube map stored as
    // 100 by 60 becomes 128 by 64, then 128 by 128.
    if (m_IsCubemap)
        m_Height = m_Width;
    // Only repeat is replaced for a texture that is not a power of two; a depth texture gets clamp
    // whatever mode was stored.
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == kTexWrapRepeat) || m_ColorFormat == kRTFormatDepth)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    UpdateTexelSizes();
}

void RenderTexture::UpdateTexelSizes()
{
    // Without a device the normalised form is used; Create works the values out again once a
    // target is made.
    const bool texelAddressed = IsGfxDevice() && GetGfxDevice().UsesTexelRectangleCoords();
    if (m_IsPowerOfTwo || !texelAddressed)
    {
        SetUVScale(1.0f, 1.0f);
        // A 200 by 100 texture gets a texel size of 0.005 by 0.01 here; addressed in texels, it
        // gets a UV scale of 200 by 100 and a texel size of 1.
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    }
    else
    {
        SetUVScale(float(m_Width), float(m_Height));
        SetTexelSize(1.0f, 1.0f);
    }
    NotifyUVScaleChanged();
}

void RenderTexture::ApplySettings()
{
    // Depth textures are compared, not filtered: no anisotropy. Nor for a
    // texture addressed in texels: it has no mip levels and is read texel
    // for texel by screen-space passes (screen shadows, grabbed screens),
    // where a forced anisotropy only costs; the software rasterizer took
    // minutes for one full-screen blur with it.
    const bool texelAddressed = !m_IsPowerOfTwo && IsGfxDevice() && GetGfxDevice().UsesTexelRectangleCoords();
    m_TextureSettings.Apply(TextureID{GetInstanceID()}, GetDimension(), m_MipMap,
                            m_ColorFormat == kRTFormatDepth || texelAddressed);
    const float mipBias = m_TextureSettings.m_MipBias;
    GetTextureUsers().ForEach([mipBias](TextureUser& user) { user.OnTextureMipBiasChanged(mipBias); });
}

bool RenderTexture::IsSupported()
{
    return s_RenderTexturesEnabled && IsGfxDevice() && GetGraphicsCaps().hasRenderToTexture;
}

bool RenderTexture::IsEnabled()
{
    return s_RenderTexturesEnabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
    {
        // The screen becomes the target first, so that releasing the textures does not hit the
        // active one. Switching on again creates nothing: targets come back as textures are next
        // made active.
        SetActive(nullptr, -1);
        ReleaseAll();
    }
    s_RenderTexturesEnabled = enabled;
}

void RenderTexture::DestroyRenderTarget()
{
    if (m_RenderTarget.IsValid() && IsGfxDevice())
        GetGfxDevice().DestroyRenderTexture(m_RenderTarget, m_DeviceValue);
    // Cleared even when there is no device left to call, so that IsCreated turns false in either
    // case.
    m_RenderTarget = RenderTextureHandle{};
    m_DeviceValue = 0;
}

bool RenderTexture::Create()
{
    if (!IsSupported())
        return false;
    // Comes before the checks, so a Create that fails on a bad size leaves no old target behind.
    DestroyRenderTarget();

    if (m_IsPowerOfTwo && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)))
    {
        ErrorStringObject("RenderTexture.Create failed: width or height is not a power of two", this);
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_IsCubemap && (!m_IsPowerOfTwo || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          this);
        return false;
    }
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    if (m_IsPowerOfTwo)
    {
        // Halving stops at 4 on both sides, so a device that reports a tiny
        // limit cannot keep this loop running.
        while ((maxSize < m_Width || maxSize < m_Height) && (m_Width > 4 || m_Height > 4))
        {
            // Both sides shrink together: with a limit of 2048, 8192 by 1024 becomes 4096 by 512,
            // then 2048 by 256. The members themselves change, so GetDataWidth and GetDataHeight
            // report the reduced size from then on.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    else if (m_Width > maxSize || m_Height > maxSize)
    {
        ErrorStringObject("RenderTexture.Create failed: width and height must be smaller than max Render Texture Size",
                          this);
        return false;
    }

    m_RenderTarget =
        GetGfxDevice().CreateRenderTexture(TextureID{GetInstanceID()}, m_Width, m_Height, m_DepthFormat, m_IsPowerOfTwo,
                                           m_IsCubemap, m_MipMap, m_ColorFormat, m_DeviceValue);
    if (!m_RenderTarget.IsValid())
    {
        m_DeviceValue = 0;
        ErrorStringObject("RenderTexture.Create failed", this);
        return false;
    }
    // Needs the device texture just made, which is named by this object's instance id.
    ApplySettings();
    // The size may have been halved above, which makes the earlier texel size stale.
    UpdateTexelSizes();
    return true;
}

void RenderTexture::Release()
{
    if (s_ActiveTexture == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", this);
        s_ActiveTexture = nullptr;
    }
    DestroyRenderTarget();
}

void RenderTexture::SetActive(RenderTexture* texture, int cubeFace)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!IsSupported())
        texture = nullptr;
    else if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    // Create may have failed; the screen is then used, through the default, invalid handle.
    if (texture != nullptr && !texture->IsCreated())
        texture = nullptr;

    const RenderTextureHandle handle = texture != nullptr ? texture->m_RenderTarget : RenderTextureHandle{};
    // Read before the switch, since afterwards the device could no longer tell whether the target
    // changed.
    const RenderTextureHandle previous = device.GetActiveRenderTexture();
    device.SetActiveRenderTexture(handle, cubeFace);
    // A new cube face has already reached the device by now; the viewport the caller may have set
    // is kept.
    if (handle == previous)
        return;
    // Follows the device only when it has really switched to the requested target.
    if (device.GetActiveRenderTexture() == handle)
        s_ActiveTexture = texture;

    if (texture != nullptr)
    {
        // The override holds for the one texture its scope names; other textures still get their
        // full size.
        const RectInt viewport = s_TextureViewport.has_value() && s_TextureViewport->texture == texture->GetInstanceID()
                                     ? s_TextureViewport->rect
                                     : RectInt{0, 0, texture->m_Width, texture->m_Height};
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        device.SetInvertProjectionMatrix(!device.UsesOpenGLTextureCoords());
    }
    else
    {
        // A living scope comes first, then the host's window rectangle, and an empty one when
        // there is neither.
        const RectInt viewport = s_ScreenViewport.has_value() ? *s_ScreenViewport
                                 : s_Host != nullptr          ? s_Host->GetScreenViewport()
                                                              : RectInt{0, 0, 0, 0};
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        device.SetInvertProjectionMatrix(s_Host != nullptr && s_Host->GetScreenInvertProjection());
    }
}

RenderTexture* RenderTexture::GetActive()
{
    return s_ActiveTexture;
}

ScopedScreenViewport::ScopedScreenViewport(const RectInt& rect)
    : m_Outer(s_ScreenViewport)
{
    // Nothing changes on the device yet: the rectangle is used the next time SetActive switches to
    // the screen.
    s_ScreenViewport = rect;
}

ScopedScreenViewport::~ScopedScreenViewport()
{
    // Puts back the outer scope's rectangle, or none, so scopes must end in the reverse order of
    // their start.
    s_ScreenViewport = m_Outer;
}

ScopedTextureViewport::ScopedTextureViewport(const RenderTexture& texture, const RectInt& rect)
    : m_Outer(s_TextureViewport)
{
    // Keeps the id and not the address, so the scope never follows a pointer to the texture.
    s_TextureViewport = Viewport{texture.GetInstanceID(), rect};
}

ScopedTextureViewport::~ScopedTextureViewport()
{
    s_TextureViewport = m_Outer;
}

int RenderTexture::GetActiveCubeFace()
{
    return IsGfxDevice() ? GetGfxDevice().GetActiveCubeFace() : -1;
}

void RenderTexture::ReleaseAll()
{
    SetActive(nullptr, -1);
    // Release leaves the textures linked, so the list does not change while it is walked.
    LiveTextures().ForEach([](RenderTexture& texture) { texture.Release(); });
}

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", this);
        return;
    }
    // The range is not checked here; Create refuses a size of zero or less.
    m_Width = width;
    UpdateTexelSizes();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", this);
        return;
    }
    m_Height = height;
    UpdateTexelSizes();
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting depth of render texture that is loaded not supported!", this);
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing format of render texture that is loaded not supported!", this);
        return;
    }
    m_ColorFormat = format;
}

void RenderTexture::SetIsCubemap(bool cubeMap)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting cubemap mode of render texture that is loaded not supported!", this);
        return;
    }
    // Size and power-of-two rules for cube maps are checked in Create, so the setters can be
    // called in any order.
    m_IsCubemap = cubeMap;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting mipmap mode of render texture that is loaded not supported!", this);
        return;
    }
    m_MipMap = mipMap && GetGraphicsCaps().hasAutoMipMapGeneration;
}

void RenderTexture::SetIsPowerOfTwo(bool powerOfTwo)
{
    if (m_IsPowerOfTwo == powerOfTwo)
        return;
    SetDirty();
    m_IsPowerOfTwo = powerOfTwo;
    if (IsCreated())
    {
        // The kind is fixed when the target is made, so it must be made anew. Release also clears
        // s_ActiveTexture, which the clean-up inside Create does not.
        Release();
        Create();
    }
}
