// Render textures of the OpenGL device: framebuffer objects with the texture
// attached as colour or depth, switching the render target between them and
// the window, and the bytes each one takes.
//
// There are no pbuffers here: rendering into textures needs framebuffer
// objects, and without them the capabilities offer no render textures.
#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/GfxDevice/opengl/GLContextActivation.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Runtime/GfxDevice/opengl/RenderTextureGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{
// Creates, switches, copies into and destroys render textures, and keeps their total size in
// m_RenderTextureBytes. CreateRenderTexture checks the capabilities, then CreateFramebuffer
// allocates storage and tries formats through AttachDepthTexture or AttachColorTexture until the
// driver reports a complete framebuffer. The handle owns the resulting RenderTextureGL until
// DestroyRenderTexture frees it. SetActiveRenderTexture binds a framebuffer, or the window for an
// empty handle, and refreshes the mip maps of the target it leaves. Framebuffer calls must follow
// ActivateWindowContextIfMasterCurrent, because framebuffers belong to the window's context.
struct BufferFormat
{
    GLenum format;
    int bytesPerPixel;
};

// A depth texture is tried with each colour buffer in turn (none first),
// and each of those with every depth precision, until the driver takes one.
constexpr BufferFormat kShadowColorBuffers[] = {{GL_NONE, 0}, {GL_RGBA4, 2}, {GL_RGB5, 2}, {GL_RGBA8, 4}};
// The 24-bit format is counted as four bytes, the same as the 32-bit one, so sizes built from this
// table are estimates of what the driver uses.
constexpr BufferFormat kDepthTextureFormats[] = {
    {GL_DEPTH_COMPONENT16, 2}, {GL_DEPTH_COMPONENT24, 4}, {GL_DEPTH_COMPONENT32, 4}};
constexpr BufferFormat kDepthBuffer16 = {GL_DEPTH_COMPONENT16, 2};
constexpr BufferFormat kDepthBuffer24 = {GL_DEPTH_COMPONENT24, 4};
constexpr BufferFormat kDepthBuffer32 = {GL_DEPTH_COMPONENT32, 4};

// The GL cube face constants are consecutive, so GL_TEXTURE_CUBE_MAP_POSITIVE_X plus 0 to 5 names
// each face.
constexpr int kCubeFaceCount = 6;

const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_COMPLETE_EXT:
        return "GL_FRAMEBUFFER_COMPLETE";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_FORMATS";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    default:
        return "unknown error";
    }
}

// Sizes are added up in 64 bits and cut off here: 16384 x 16384 pixels at 8 bytes make 2147483648,
// one more than an int holds, and come back as 2147483647.
int ClampToInt(int64_t bytes)
{
    return int(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max()));
}
} // namespace

// Estimates the size from the parameters alone, without touching GL, so it can differ from the
// size CreateRenderTexture reports once the driver has settled on formats. A 256 x 256 ARGB32
// texture with 16-bit depth gives 262144 + 131072 = 393216 bytes. A colour format handled by
// neither branch gives 0.
int GfxDeviceGL::GetRenderTextureMemorySize(int width, int height, int depthFormat, bool cubeMap, bool mipMaps,
                                            int colorFormat) const
{
    // Widening before the multiplication matters: 50000 x 50000 pixels already overflow 32 bits.
    const int64_t pixels = int64_t(width) * height;
    int64_t bytes = 0;
    if (colorFormat == kRTFormatARGB32)
    {
        // A cube map has six faces of 4 bytes per pixel, hence 24.
        bytes = (cubeMap ? 24 : 4) * pixels;
        if (depthFormat == kRTDepth16)
            bytes += 2 * pixels;
        else if (depthFormat == kRTDepth24)
            bytes += 4 * pixels;
    }
    else if (colorFormat == kRTFormatDepth)
    {
        // A fixed middle figure: the combinations AttachDepthTexture tries take from 2 to 8 bytes
        // per pixel.
        bytes = 6 * pixels;
    }
    // Each mip level has a quarter of the pixels of the one above, and 1/4 + 1/16 + ... approaches
    // a third.
    if (m_Caps.hasAutoMipMapGeneration && mipMaps)
        bytes += bytes / 3;
    return ClampToInt(bytes);
}

bool GfxDeviceGL::CanRenderToTexture(int depthFormat, bool powerOfTwo, bool cubeMap, int colorFormat) const
{
    // The range test has to come first, since colorFormat indexes the capability table at the end.
    if (colorFormat < 0 || colorFormat >= kRTFormatCount || depthFormat < 0 || depthFormat >= kRTDepthFormatCount)
        return false;
    if (!m_Caps.hasRenderToTexture || !m_Caps.hasFBO)
        return false;
    // Sizes that are not powers of two are placed in rectangle textures, so both rectangle
    // capabilities are needed.
    if (!powerOfTwo && !(m_Caps.hasRectTextures && m_Caps.hasRenderToRectTexture))
        return false;
    if (cubeMap && (!m_Caps.hasRenderToCubeMap || !m_Caps.hasCubeMaps || colorFormat == kRTFormatDepth))
        return false;
    return m_Caps.supportsRenderTextureFormat[colorFormat];
}

void GfxDeviceGL::ActivateWindowContextIfMasterCurrent()
{
    // Framebuffer objects are not shared between contexts: they are made and
    // bound in the window's context, never in the master's.
    const GLContextRecord* master = GetMainGraphicsContext();
    const GLContextRecord* window = GetCurrentGLContext();
    if (master != nullptr && window != nullptr && window != master && IsGLContextCurrent(*master))
        ActivateGraphicsContext(*window);
}

// Null selects framebuffer 0, which is the window.
void GfxDeviceGL::BindFramebufferOf(const RenderTextureGL* renderTexture)
{
    m_GL.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, renderTexture != nullptr ? renderTexture->framebuffer : 0);
}

// Returns an empty handle and a size of 0 on failure. The texture name must already exist; its
// storage is allocated here, so earlier contents are lost.
RenderTextureHandle GfxDeviceGL::CreateRenderTexture(TextureID texture, int width, int height, int depthFormat,
                                                     bool powerOfTwo, bool cubeMap, bool mipMaps, int colorFormat,
                                                     int& outByteSize)
{
    outByteSize = 0;
    if (!CanRenderToTexture(depthFormat, powerOfTwo, cubeMap, colorFormat))
        return RenderTextureHandle{};

    auto renderTexture = std::make_unique<RenderTextureGL>();
    renderTexture->width = width;
    renderTexture->height = height;
    renderTexture->depthFormat = depthFormat;
    renderTexture->texture = texture;
    renderTexture->colorFormat = colorFormat;
    renderTexture->cubeMap = cubeMap;
    renderTexture->powerOfTwo = powerOfTwo;
    // Rectangle textures have no mip levels.
    renderTexture->mipMaps = mipMaps && powerOfTwo && m_Caps.hasAutoMipMapGeneration;

    ActivateWindowContextIfMasterCurrent();
    GLenum status = GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    int64_t byteSize = 0;
    const bool created = CreateFramebuffer(*renderTexture, status, byteSize);
    // Making the framebuffer bound it; the target in use stays the one drawn to.
    BindFramebufferOf(RenderTextureGL::FromHandle(m_ActiveRenderTexture));
    if (!created)
    {
        ErrorString(FormatString("Failed creating FBO [%s]!", FramebufferStatusName(status)));
        return RenderTextureHandle{};
    }
    outByteSize = ClampToInt(byteSize);
    // The total grows by the clamped size, so the caller has to pass this same outByteSize to
    // DestroyRenderTexture for the total to come out even.
    m_RenderTextureBytes += outByteSize;
    // Ownership passes from the unique_ptr to the handle; on the failure path above the unique_ptr
    // frees the object.
    return RenderTextureHandle{renderTexture.release()};
}

bool GfxDeviceGL::CreateFramebuffer(RenderTextureGL& renderTexture, GLenum& outStatus, int64_t& outByteSize)
{
    // A cube map is attached by its first face, which is enough for the completeness check;
    // SetActiveRenderTexture attaches the wanted face later.
    GLenum target = GL_TEXTURE_2D;
    if (renderTexture.cubeMap)
        target = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    else if (!renderTexture.powerOfTwo)
        target = GL_TEXTURE_RECTANGLE_ARB;

    m_GL.GenFramebuffersEXT(1, &renderTexture.framebuffer);
    m_GL.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, renderTexture.framebuffer);
    // TexImage2D in the attach methods works on the bound texture, so the binding has to come
    // before them.
    SetTexture(0, renderTexture.texture, renderTexture.GetDimension(), false);

    const bool complete = renderTexture.colorFormat == kRTFormatDepth
                              ? AttachDepthTexture(renderTexture, target, outStatus, outByteSize)
                              : AttachColorTexture(renderTexture, target, outStatus, outByteSize);
    if (complete)
        return true;

    // Failure takes the caller's texture with it, so its TextureID must not be used afterwards.
    // The renderbuffer is tested because a build can fail before one was generated.
    DeleteTexture(renderTexture.texture);
    m_GL.DeleteFramebuffersEXT(1, &renderTexture.framebuffer);
    if (renderTexture.renderbuffer != 0)
        m_GL.DeleteRenderbuffersEXT(1, &renderTexture.renderbuffer);
    renderTexture.framebuffer = 0;
    renderTexture.renderbuffer = 0;
    outByteSize = 0;
    return false;
}

// Tries up to twelve pairs, four colour choices times three depth precisions, and keeps the first
// complete one. When all are refused, outStatus holds the last status for the error message.
bool GfxDeviceGL::AttachDepthTexture(RenderTextureGL& renderTexture, GLenum target, GLenum& outStatus,
                                     int64_t& outByteSize)
{
    const int64_t pixels = int64_t(renderTexture.width) * renderTexture.height;
    for (const BufferFormat& color : kShadowColorBuffers)
    {
        if (color.format == GL_NONE)
        {
            // Without a colour attachment, drawing and reading must both be set to none, or the
            // framebuffer counts as incomplete.
            m_GL.DrawBuffer(GL_NONE);
            m_GL.ReadBuffer(GL_NONE);
        }
        else
        {
            // One renderbuffer serves all the colour formats: later rounds give it new storage
            // rather than generating another.
            if (renderTexture.renderbuffer == 0)
                m_GL.GenRenderbuffersEXT(1, &renderTexture.renderbuffer);
            m_GL.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderTexture.renderbuffer);
            m_GL.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, color.format, renderTexture.width, renderTexture.height);
            m_GL.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                            renderTexture.renderbuffer);
            m_GL.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
            m_GL.ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        }
        for (const BufferFormat& depth : kDepthTextureFormats)
        {
            // The null pointer means that storage is allocated and nothing uploaded.
            m_GL.TexImage2D(target, 0, GLint(depth.format), renderTexture.width, renderTexture.height, 0,
                            GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
            m_GL.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, target,
                                         GLuint(renderTexture.texture.m_ID), 0);
            outStatus = m_GL.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
            if (outStatus == GL_FRAMEBUFFER_COMPLETE_EXT)
            {
                // RGBA4 with 24-bit depth counts 2 + 4 = 6 bytes per pixel, so 512 x 512 gives
                // 1572864.
                outByteSize = (color.bytesPerPixel + depth.bytesPerPixel) * pixels;
                return true;
            }
            // Unsupported means that this mix of formats was refused, so another is worth trying.
            // Any other status ends the search at once.
            if (outStatus != GL_FRAMEBUFFER_UNSUPPORTED_EXT)
                return false;
        }
    }
    return false;
}

bool GfxDeviceGL::AttachColorTexture(RenderTextureGL& renderTexture, GLenum target, GLenum& outStatus,
                                     int64_t& outByteSize)
{
    const int64_t pixels = int64_t(renderTexture.width) * renderTexture.height;
    if (renderTexture.cubeMap)
    {
        // All six faces need storage of the same size and format before the cube map can be used
        // as a whole.
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            m_GL.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, renderTexture.width,
                            renderTexture.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        }
        outByteSize = 24 * pixels;
    }
    else
    {
        m_GL.TexImage2D(target, 0, GL_RGBA, renderTexture.width, renderTexture.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                        nullptr);
        outByteSize = 4 * pixels;
        if (renderTexture.mipMaps)
        {
            // This creates the lower levels straight away, so the third added to the size stands
            // for real storage. The target is GL_TEXTURE_2D here, since mipMaps requires a power
            // of two.
            m_GL.GenerateMipmapEXT(target);
            outByteSize += outByteSize / 3;
        }
    }
    m_GL.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target,
                                 GLuint(renderTexture.texture.m_ID), 0);

    // With no depth buffer there are no formats to vary, so a single check decides.
    if (renderTexture.depthFormat == kRTDepthNone)
    {
        outStatus = m_GL.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        return outStatus == GL_FRAMEBUFFER_COMPLETE_EXT;
    }

    // The asked precision first, then every precision from the lowest.
    const BufferFormat depthBuffers[] = {renderTexture.depthFormat == kRTDepth16 ? kDepthBuffer16 : kDepthBuffer24,
                                         kDepthBuffer16, kDepthBuffer24, kDepthBuffer32};
    // As with the colour buffers of a depth texture, one renderbuffer is given new storage on each
    // round.
    m_GL.GenRenderbuffersEXT(1, &renderTexture.renderbuffer);
    m_GL.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderTexture.renderbuffer);
    for (const BufferFormat& depth : depthBuffers)
    {
        m_GL.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, depth.format, renderTexture.width, renderTexture.height);
        m_GL.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                        renderTexture.renderbuffer);
        outStatus = m_GL.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (outStatus == GL_FRAMEBUFFER_COMPLETE_EXT)
        {
            // The precision obtained is counted, not the one asked for: a 24-bit request that ends
            // with 16 bits adds 2 bytes per pixel.
            outByteSize += depth.bytesPerPixel * pixels;
            return true;
        }
        if (outStatus != GL_FRAMEBUFFER_UNSUPPORTED_EXT)
            return false;
    }
    return false;
}

// Does nothing for an empty handle. byteSize is taken off the total unchecked, so it must be the
// size reported at creation.
void GfxDeviceGL::DestroyRenderTexture(RenderTextureHandle& handle, int byteSize)
{
    TouchPassState();
    RenderTextureGL* renderTexture = RenderTextureGL::FromHandle(handle);
    if (renderTexture == nullptr)
        return;
    ActivateWindowContextIfMasterCurrent();
    // The window becomes the target before the texture goes: leaving a
    // target regenerates its mip maps, which would bring a deleted texture
    // name back to life.
    if (handle == m_ActiveRenderTexture)
    {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetActiveRenderTexture(RenderTextureHandle{}, -1);
    }
    DeleteTexture(renderTexture->texture);
    m_GL.DeleteFramebuffersEXT(1, &renderTexture->framebuffer);
    if (renderTexture->renderbuffer != 0)
        m_GL.DeleteRenderbuffersEXT(1, &renderTexture->renderbuffer);
    // The GL names are read from this object, so it goes after them. The caller's handle is
    // emptied next; any other copy of it is left pointing at freed memory.
    delete renderTexture;
    handle = RenderTextureHandle{};
    m_RenderTextureBytes -= byteSize;

    ActivateCurrentGLContext();
    InvalidateState();
}

void GfxDeviceGL::SetActiveRenderTexture(RenderTextureHandle handle, int cubeFace)
{
    TouchPassState();
    RenderTextureGL* renderTexture = RenderTextureGL::FromHandle(handle);
    // The face is checked before anything changes, so a bad one leaves the current target in
    // place. For other textures cubeFace is merely stored and compared.
    if (renderTexture != nullptr && renderTexture->cubeMap && (cubeFace < 0 || cubeFace >= kCubeFaceCount))
    {
        ErrorString(FormatString("Graphics device: cube face %d is out of range [0, %d)", cubeFace, kCubeFaceCount));
        return;
    }
    m_LightCache.ClearAll();

    if (!m_Caps.hasFBO)
    {
        // No render texture exists without framebuffer objects: the window is
        // the only target, drawn to in its own context.
        const GLContextRecord* window = GetCurrentGLContext();
        if (window != nullptr && !IsGLContextCurrent(*window))
        {
            m_Stats.AddRenderTargetChange();
            ActivateGraphicsContext(*window);
            m_GL.Flush();
        }
        m_ActiveRenderTexture = RenderTextureHandle{};
        m_ActiveCubeFace = cubeFace;
        return;
    }

    ActivateWindowContextIfMasterCurrent();
    // Selecting the current target again also leaves its mip maps as they are; they are rebuilt
    // when the target or face changes.
    if (handle == m_ActiveRenderTexture && cubeFace == m_ActiveCubeFace)
        return;

    m_Stats.AddRenderTargetChange();
    BindFramebufferOf(renderTexture);
    if (renderTexture != nullptr && renderTexture->cubeMap)
    {
        // One framebuffer serves all six faces, so the wanted one is attached at each switch: face
        // 2 attaches GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
        m_GL.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_X + cubeFace, GLuint(renderTexture->texture.m_ID), 0);
    }

    // What was drawn into the previous target is sampled next: its mip levels
    // follow its new contents.
    const RenderTextureGL* previous = RenderTextureGL::FromHandle(m_ActiveRenderTexture);
    // Moving between faces of one cube map passes here too, with previous being that same texture.
    if (previous != nullptr && previous->mipMaps)
    {
        SetTexture(0, previous->texture, previous->GetDimension(), false);
        // Two targets are enough because CreateRenderTexture never sets mipMaps for a rectangle
        // texture.
        m_GL.GenerateMipmapEXT(previous->cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }

    // The new target is recorded last, because previous is looked up through the old value.
    m_ActiveRenderTexture = handle;
    m_ActiveCubeFace = cubeFace;
}

bool GfxDeviceGL::CopyWindowToRenderTexture(RenderTextureHandle destination, int x, int y, int width, int height)
{
    TouchPassState();
    const RenderTextureGL* renderTexture = RenderTextureGL::FromHandle(destination);
    if (renderTexture == nullptr || renderTexture->cubeMap || renderTexture->colorFormat != kRTFormatARGB32)
    {
        ErrorString("Graphics device: the window can only be copied into a two-dimensional colour render texture");
        return false;
    }
    // CopyTexSubImage2D reads from the bound framebuffer, so with a render texture active its
    // pixels would be copied in place of the window's.
    if (m_ActiveRenderTexture.IsValid())
    {
        ErrorString("Graphics device: the window is copied while it is the target");
        return false;
    }
    // Copying does not scale: 800 x 600 pixels into a 512 x 512 texture are refused, not shrunk.
    if (width < 1 || height < 1 || width > renderTexture->width || height > renderTexture->height)
    {
        ErrorString(FormatString("Graphics device: a copy of %d x %d window pixels does not fit a %d x %d texture",
                                 width, height, renderTexture->width, renderTexture->height));
        return false;
    }
    SetTexture(0, renderTexture->texture, renderTexture->GetDimension(), false);
    // The pixels from (x, y) in the window land at the texture's origin in level 0; a copy smaller
    // than the texture leaves the remaining texels unchanged.
    m_GL.CopyTexSubImage2D(renderTexture->powerOfTwo ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, x, y, width,
                           height);
    return true;
}
