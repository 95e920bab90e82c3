/*
 * Drives OpenGL through the loaded function table and keeps redundant calls away from the driver.
 * Most state setters compare the request with m_State, send what differs and then record it, so
 * the cache and the driver must change together. Engine-wide blend factors, depth writes and depth
 * bias are folded in before that comparison, so the cache holds resolved values. Matrix calls, by
 * contrast, go straight to the driver and rely on model-view being the current matrix mode between
 * calls. Immediate drawing detaches buffers and client arrays, uploads the built-in program
 * parameters and then opens the primitive. A GL context must be current throughout.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLCapsDetection.h"
#include "Runtime/GfxDevice/opengl/GLContextActivation.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Runtime/GfxDevice/opengl/VBOGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Indexed by CompareFunction, so the order must match that enum. SetDepthState and SetAlphaTest
// both handle kFuncDisabled before the lookup, so the entry for it is a filler that is not sent.
constexpr GLenum kCompareFunctions[kFuncCount] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// Indexed by GfxPrimitiveType in enum order; ImmediateBegin looks up its argument without a range
// check.
constexpr GLenum kPrimitiveTypes[kGfxPrimitiveTypeCount] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS,
                                                            GL_LINES,     GL_LINE_STRIP,     GL_POINTS};
} // namespace

// Returns a device the caller owns, or null. Once the context exists, each failure path destroys
// it again before returning; after success that duty passes to the device's destructor.
GfxDevice* CreateGfxDeviceGL()
{
    if (!CreateMasterGLContext())
        return nullptr;

    GLContextRecord* master = GetMainGraphicsContext();
    // The context has to be current before extensions are loaded and capabilities detected, since
    // both need a live context to ask.
    SetCurrentGLContext(master);
    ActivateGraphicsContext(*master);

    if (!LoadGLExtensions())
    {
        DestroyMainGraphicsContext();
        return nullptr;
    }
    GraphicsCaps& caps = GetGraphicsCaps();
    InitializeGLCaps(caps);
    if (caps.openGLBroken)
    {
        PrintToConsole("GL: OpenGL implementation totally broken, disable\n");
        DestroyMainGraphicsContext();
        return nullptr;
    }
    return new GfxDeviceGL(GetGLFunctions(), caps);
}

// The order of the blend table must follow BlendFactor. The table is a member rather than a
// constant because SetEngineBlendFactors rewrites its two engine entries; the starting values
// GL_ONE and GL_ZERO make an engine-blended pass opaque until then.
GfxDeviceGL::GfxDeviceGL(GLFunctions& gl, const GraphicsCaps& caps)
    : GfxDevice(kGfxRendererOpenGL)
    , m_GL(gl)
    , m_Caps(caps)
    , m_BlendFactors{GL_ZERO,
                     GL_ONE,
                     GL_DST_COLOR,
                     GL_SRC_COLOR,
                     GL_ONE_MINUS_DST_COLOR,
                     GL_SRC_ALPHA,
                     GL_ONE_MINUS_SRC_COLOR,
                     GL_DST_ALPHA,
                     GL_ONE_MINUS_DST_ALPHA,
                     GL_SRC_ALPHA_SATURATE,
                     GL_ONE_MINUS_SRC_ALPHA,
                     GL_CONSTANT_COLOR,
                     GL_ONE_MINUS_CONSTANT_COLOR,
                     GL_CONSTANT_ALPHA,
                     GL_ONE_MINUS_CONSTANT_ALPHA,
                     GL_ONE,
                     GL_ZERO}
    , m_FrameFences(gl, caps.hasFenceSync)
{
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_UsesTexelRectangleCoords = true;
    // Sends GL calls and reads m_Caps, so it depends on the initialisers above and on a current
    // context.
    ResetStateCache();
    m_TexEnvUnitCache.ClearAll();
    m_LightCache.ClearAll();
    m_Stats.ResetFrame();
}

GfxDeviceGL::~GfxDeviceGL()
{
    // Fences go first: their GL objects belong to the context that the next call destroys.
    m_FrameFences.Release();
    DestroyMainGraphicsContext();
}

// Puts the cache back to unset and brings the driver in line with those defaults that are not
// "unknown". The cache starts with no program kind bound and fog off, so programs and fog are
// really switched off here; otherwise a later request for "none" or "off" could be skipped while
// the driver still had them on.
void GfxDeviceGL::ResetStateCache()
{
    m_State = GLStateCache{};

    if (m_Caps.hasGLSL && m_GL.UseProgramObjectARB != nullptr)
        m_GL.UseProgramObjectARB(0);
    if (m_Caps.hasVertexPrograms)
        m_GL.Disable(GL_VERTEX_PROGRAM_ARB);
    if (m_Caps.hasATIFragmentShader)
        m_GL.Disable(GL_TEXT_FRAGMENT_SHADER_ATI);
    if (m_Caps.hasFragmentPrograms)
        m_GL.Disable(GL_FRAGMENT_PROGRAM_ARB);

    m_GL.Hint(GL_FOG_HINT, GL_NICEST);
    m_GL.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    m_GL.Fogf(GL_FOG_DENSITY, 0.0f);
    m_GL.Disable(GL_FOG);

    // In eye-linear generation the coordinate is the dot product with this plane, so (0, 0, 1, 0)
    // picks out z alone.
    static const GLfloat kEyePlaneR[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    for (int unit = 0; unit < m_Caps.maxTexUnits; ++unit)
    {
        ActivateUnit(unit);
        m_GL.TexGenfv(GL_R, GL_EYE_PLANE, kEyePlaneR);
    }
    // The loop leaves the last unit active, so unit 0 is selected again for the code that follows.
    ActivateUnit(0);

    // Winding has no entry in GLStateCache. The three flags behind it outlive a reset, so it is
    // sent again from them.
    ApplyFrontFace();

    // Both targets now hold buffer 0, yet the cache keeps -1 for them, meaning unknown.
    if (m_Caps.hasVBO && m_GL.BindBufferARB != nullptr)
    {
        m_GL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        m_GL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
}

// For use when the driver's state may no longer match the cache. It drops the main, combiner and
// light caches together, as the constructor does, but keeps the device's own settings: winding
// flags, engine blend factors and engine depth write.
void GfxDeviceGL::InvalidateState()
{
    TouchPassState();
    TouchLightState();
    ResetStateCache();
    m_TexEnvUnitCache.ClearAll();
    m_LightCache.ClearAll();
}

// glClear obeys the colour and depth write masks, so a mask left closed by an earlier pass would
// block the clear. The masks are opened through the normal setters to keep the cache right, and
// they stay open afterwards, with the depth test at less-or-equal. An enabled scissor rectangle
// still limits the area cleared.
void GfxDeviceGL::Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth)
{
    GLbitfield bits = 0;
    if (clearColor)
    {
        SetColorMask(kColorWriteAll);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth)
    {
        SetDepthState(kFuncLEqual, kDepthWriteOn);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    m_GL.ClearColor(color.r, color.g, color.b, color.a);
    m_GL.ClearDepth(depth);
    m_GL.Clear(bits);
}

void GfxDeviceGL::SetCullMode(CullMode mode)
{
    TouchPassState();
    if (m_State.culling == mode)
        return;
    if (mode == kCullOff)
    {
        m_GL.Disable(GL_CULL_FACE);
    }
    else
    {
        // The face stays with the driver while culling is off, and culling
        // stays on across a front/back switch: each is sent only on change.
        if (m_State.cullFace != mode)
        {
            m_GL.CullFace(mode == kCullFront ? GL_FRONT : GL_BACK);
            m_State.cullFace = mode;
        }
        // After a reset (-1) it is not known whether culling is on, so that case is treated like
        // off and the enable is sent.
        if (m_State.culling == -1 || m_State.culling == kCullOff)
            m_GL.Enable(GL_CULL_FACE);
    }
    m_State.culling = mode;
}

// Works out the winding from all three flags together. Each of the setters below must call it
// after changing its flag, and they compare against the flag itself because m_State does not
// record the winding.
void GfxDeviceGL::ApplyFrontFace()
{
    m_GL.FrontFace(IsFrontFaceCounterClockwise(m_InvertProjection, m_OddNegativeScale, m_UserBackface) ? GL_CCW
                                                                                                       : GL_CW);
}

void GfxDeviceGL::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackface == enable)
        return;
    m_UserBackface = enable;
    ApplyFrontFace();
}

void GfxDeviceGL::SetOddNegativeScale(bool enable)
{
    if (m_OddNegativeScale == enable)
        return;
    m_OddNegativeScale = enable;
    ApplyFrontFace();
}

// Changes the winding at once, but the projection already loaded stays as it is: the flip reaches
// it at the next SetProjectionMatrix.
void GfxDeviceGL::SetInvertProjectionMatrix(bool enable)
{
    if (m_InvertProjection == enable)
        return;
    m_InvertProjection = enable;
    ApplyFrontFace();
}

void GfxDeviceGL::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_GL.MatrixMode(GL_PROJECTION);
    if (m_InvertProjection)
    {
        // The flip is made on a copy because the caller's matrix is const.
        Matrix4x4f flipped = matrix;
        flipped.data[5] = -flipped.data[5];
        flipped.data[13] = -flipped.data[13];
        m_GL.LoadMatrixf(flipped.data);
    }
    else
    {
        m_GL.LoadMatrixf(matrix.data);
    }
    // The world matrix methods below do not set a matrix mode, so leaving projection selected
    // would make them overwrite the wrong matrix.
    m_GL.MatrixMode(GL_MODELVIEW);
}

void GfxDeviceGL::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_GL.LoadMatrixf(matrix.data);
}

// Reads the matrix back from the driver, as no copy is kept here; outMatrix receives 16 floats in
// column-major order.
void GfxDeviceGL::GetWorldMatrix(float outMatrix[16]) const
{
    m_GL.GetFloatv(GL_MODELVIEW_MATRIX, outMatrix);
}

void GfxDeviceGL::MultWorldMatrix(const Matrix4x4f& matrix)
{
    m_GL.MultMatrixf(matrix.data);
}

void GfxDeviceGL::PushWorldMatrix()
{
    m_GL.PushMatrix();
}

void GfxDeviceGL::PopWorldMatrix()
{
    m_GL.PopMatrix();
}

void GfxDeviceGL::PushMatrices()
{
    m_GL.MatrixMode(GL_PROJECTION);
    m_GL.PushMatrix();
    m_GL.MatrixMode(GL_MODELVIEW);
    m_GL.PushMatrix();
}

// Begins with the model-view stack because that is the mode PushMatrices and the other matrix
// methods leave selected, and ends in the same mode.
void GfxDeviceGL::PopMatrices()
{
    m_GL.PopMatrix();
    m_GL.MatrixMode(GL_PROJECTION);
    m_GL.PopMatrix();
    m_GL.MatrixMode(GL_MODELVIEW);
}

void GfxDeviceGL::LoadIdentityWorld()
{
    m_GL.LoadIdentity();
}

// Each case sets both switches whatever the previous mode was, so it is also right after a reset.
// GL_RESCALE_NORMAL is touched only where supported.
void GfxDeviceGL::SetNormalizationMode(NormalizationMode mode)
{
    if (m_State.normalization == mode)
        return;
    switch (mode)
    {
    case kNormalizationNone:
        m_GL.Disable(GL_NORMALIZE);
        if (m_Caps.hasRescaleNormal)
            m_GL.Disable(GL_RESCALE_NORMAL);
        break;
    case kNormalizationRescale:
        if (m_Caps.hasRescaleNormal)
        {
            m_GL.Enable(GL_RESCALE_NORMAL);
            m_GL.Disable(GL_NORMALIZE);
        }
        else
        {
            // Full normalisation stands in for rescaling: it also gives unit normals under uniform
            // scale, at a higher cost.
            m_GL.Enable(GL_NORMALIZE);
        }
        break;
    case kNormalizationNormalize:
        m_GL.Enable(GL_NORMALIZE);
        if (m_Caps.hasRescaleNormal)
            m_GL.Disable(GL_RESCALE_NORMAL);
        break;
    }
    m_State.normalization = mode;
}

void GfxDeviceGL::SetDepthState(CompareFunction test, DepthWriteMode write)
{
    TouchPassState();
    if (m_State.depthFunc != test)
    {
        if (test == kFuncDisabled)
        {
            m_GL.Disable(GL_DEPTH_TEST);
        }
        else
        {
            m_GL.DepthFunc(kCompareFunctions[test]);
            m_GL.Enable(GL_DEPTH_TEST);
        }
        m_State.depthFunc = test;
    }
    // The table turns kDepthWriteEngine into the current engine setting, and the cache stores the
    // resolved 0 or 1. The same mode can therefore send a new mask after SetEngineDepthWrite has
    // changed.
    const int depthWrite = m_DepthWrites[write] ? 1 : 0;
    if (m_State.depthWrite != depthWrite)
    {
        m_GL.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        m_State.depthWrite = depthWrite;
    }
}

void GfxDeviceGL::SetAlphaTest(CompareFunction function, float reference, bool alphaToCoverage)
{
    TouchPassState();
    // Turning the test off overwrites the cached function. Going from greater 0.5 to disabled and
    // back to greater 0.5 therefore sends the function and reference again along with the enable.
    if (m_State.alphaFunc != function || m_State.alphaValue != reference)
    {
        if (function == kFuncDisabled)
        {
            m_GL.Disable(GL_ALPHA_TEST);
        }
        else
        {
            m_GL.AlphaFunc(kCompareFunctions[function], reference);
            m_GL.Enable(GL_ALPHA_TEST);
        }
        m_State.alphaFunc = function;
        m_State.alphaValue = reference;
    }
    // Compared apart from the alpha test, so either can change without resending the other. The
    // cached -1 equals neither 0 or 1, which makes the first request after a reset go through.
    if (m_Caps.hasMultisample && m_State.alphaToCoverage != int32_t(alphaToCoverage))
    {
        SetEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB, alphaToCoverage);
        m_State.alphaToCoverage = alphaToCoverage;
    }
}

void GfxDeviceGL::SetBlendFactors(BlendFactor source, BlendFactor destination)
{
    TouchPassState();
    if (source < 0 || source >= kBlendFactorCount || destination < 0 || destination >= kBlendFactorCount)
    {
        ErrorString(FormatString("SetBlendFactors: the blend factors %d and %d must both lie in 0 to %d", int(source),
                                 int(destination), int(kBlendFactorCount) - 1));
        return;
    }
    const GLenum src = m_BlendFactors[source];
    const GLenum dst = m_BlendFactors[destination];
    // The test is on the translated GL values, so engine factors that resolve to one and zero also
    // turn blending off.
    if (src == GL_ONE && dst == GL_ZERO)
    {
        if (m_State.blending != 0)
        {
            m_GL.Disable(GL_BLEND);
            m_State.blending = 0;
        }
        return;
    }
    // The driver keeps its factors while blending is off, and so does the cache. Source-alpha
    // blending, then opaque, then the same blending again costs one disable and one enable, with
    // no second BlendFunc.
    if (m_State.srcBlend != int32_t(src) || m_State.destBlend != int32_t(dst))
    {
        m_GL.BlendFunc(src, dst);
        m_State.srcBlend = int32_t(src);
        m_State.destBlend = int32_t(dst);
    }
    if (m_State.blending != 1)
    {
        m_GL.Enable(GL_BLEND);
        m_State.blending = 1;
    }
}

void GfxDeviceGL::SetColorMask(int mask)
{
    TouchPassState();
    if (m_State.colorMask == mask)
        return;
    m_GL.ColorMask((mask & kColorWriteR) ? GL_TRUE : GL_FALSE, (mask & kColorWriteG) ? GL_TRUE : GL_FALSE,
                   (mask & kColorWriteB) ? GL_TRUE : GL_FALSE, (mask & kColorWriteA) ? GL_TRUE : GL_FALSE);
    m_State.colorMask = mask;
}

void GfxDeviceGL::SetDepthBias(float factor, float units)
{
    TouchPassState();
    // The cache holds the sum of pass and engine bias. A pass asking for -1, -1 under an engine
    // bias of 1, 1 gives 0, 0, which turns the offset off.
    factor += m_EngineDepthBiasFactor;
    units += m_EngineDepthBiasUnits;
    if (m_State.depthBiasFactor == factor && m_State.depthBiasUnits == units)
        return;
    m_GL.PolygonOffset(factor, units);
    if (factor == 0.0f && units == 0.0f)
        m_GL.Disable(GL_POLYGON_OFFSET_FILL);
    else
        m_GL.Enable(GL_POLYGON_OFFSET_FILL);
    m_State.depthBiasFactor = factor;
    m_State.depthBiasUnits = units;
}

// The current colour is not cached, so it is sent on each call; the same goes for SetColorBytes.
void GfxDeviceGL::SetColor(const float color[4])
{
    TouchPassState();
    m_GL.Color4fv(color);
}

void GfxDeviceGL::SetColorBytes(const uint8_t color[4])
{
    TouchPassState();
    m_GL.Color4ubv(color);
}

void GfxDeviceGL::SetBlendConstantColor(const ColorRGBA& color)
{
    TouchPassState();
    if (!m_Caps.hasBlendConstantColor || m_GL.BlendColor == nullptr || m_State.blendColor == color)
        return;
    m_GL.BlendColor(color.r, color.g, color.b, color.a);
    m_State.blendColor = color;
}

void GfxDeviceGL::SetViewport(int x, int y, int width, int height)
{
    m_Viewport = {x, y, width, height};
    m_GL.Viewport(x, y, width, height);
}

void GfxDeviceGL::SetScissorEnabled(bool enable)
{
    if (m_State.scissor == int32_t(enable))
        return;
    SetEnabled(GL_SCISSOR_TEST, enable);
    m_State.scissor = enable;
}

void GfxDeviceGL::SetScissorRect(int x, int y, int width, int height)
{
    m_ScissorRect = {x, y, width, height};
    m_GL.Scissor(x, y, width, height);
}

// Sends nothing to the driver. The new factors take effect when SetBlendFactors is next called
// with an engine factor.
void GfxDeviceGL::SetEngineBlendFactors(BlendFactor source, BlendFactor destination)
{
    if (source < 0 || destination < 0 || source >= kBlendFactorCount || destination >= kBlendFactorCount)
    {
        ErrorString(FormatString("SetEngineBlendFactors: the blend factors %d and %d must both lie in 0 to %d",
                                 int(source), int(destination), int(kBlendFactorCount) - 1));
        return;
    }
    // Refusing the engine entries as input also keeps the two assignments below independent: the
    // first cannot alter the value the second reads.
    if (source >= kBlendEngineSource || destination >= kBlendEngineSource)
    {
        ErrorString("SetEngineBlendFactors: the engine factors cannot refer to themselves");
        return;
    }
    if (m_BlendFactors[kBlendEngineSource] == m_BlendFactors[source] &&
        m_BlendFactors[kBlendEngineDestination] == m_BlendFactors[destination])
        return;
    m_BlendFactors[kBlendEngineSource] = m_BlendFactors[source];
    m_BlendFactors[kBlendEngineDestination] = m_BlendFactors[destination];
    TouchPassState();
}

// Only updates the table; the depth mask itself follows at the next SetDepthState that asks for
// kDepthWriteEngine.
void GfxDeviceGL::SetEngineDepthWrite(bool enable)
{
    if (m_DepthWrites[kDepthWriteEngine] == enable)
        return;
    m_DepthWrites[kDepthWriteEngine] = enable;
    TouchPassState();
}

// Stages count from 1 here but from 0 in the cache: 1 reads the vertex entry, 2 the fragment
// entry, and other numbers give false. The answer comes from the cache, not the driver.
bool GfxDeviceGL::IsShaderActive(int stage) const
{
    if (stage < 1 || stage > 2)
        return false;
    return m_State.programKind[stage - 1] != kGpuProgramNone;
}

bool GfxDeviceGL::IsTexture(TextureID texture) const
{
    return m_GL.IsTexture(GLuint(texture.m_ID)) == GL_TRUE;
}

void GfxDeviceGL::DeleteTexture(TextureID texture)
{
    TouchPassState();
    const GLuint name = GLuint(texture.m_ID);
    m_GL.DeleteTextures(1, &name);
    // GL unbinds a deleted texture and may hand its name out again. A unit still recording the old
    // name could then take a new texture with that name for already bound. Clearing the whole
    // record also makes the unit's other state unset.
    for (GLTextureUnitState& unit : m_State.units)
    {
        if (unit.texture == texture.m_ID)
            unit = GLTextureUnitState{};
    }
}

void GfxDeviceGL::PresentFrame()
{
    const GLContextRecord* current = GetCurrentGLContext();
    if (current != nullptr)
        SwapGLContextBuffers(*current);
    // Runs even when no context was current and the swap was skipped.
    m_FrameFences.EndFrame();
}

void GfxDeviceGL::FinishRendering()
{
    m_GL.Finish();
}

void GfxDeviceGL::ImmediateVertex(float x, float y, float z)
{
    m_GL.Vertex3f(x, y, z);
}

void GfxDeviceGL::ImmediateNormal(float x, float y, float z)
{
    m_GL.Normal3f(x, y, z);
}

void GfxDeviceGL::ImmediateColor(float r, float g, float b, float a)
{
    TouchPassState();
    m_GL.Color4f(r, g, b, a);
}

void GfxDeviceGL::ImmediateTexCoordAll(float x, float y, float z)
{
    // Without multitexturing there is one coordinate set, and the plain call fills it.
    if (!m_Caps.hasMultiTexCoords || m_GL.MultiTexCoord3f == nullptr)
    {
        m_GL.TexCoord3f(x, y, z);
        return;
    }
    // The limit keeps unit inside the cache's per-unit records: with 8 coordinate sets and a
    // maximum of 4, units 3 down to 0 are visited. Units with active texture generation are passed
    // over.
    const int count = std::min(m_Caps.maxTexCoords, kMaxSupportedTextureUnits);
    for (int unit = count - 1; unit >= 0; --unit)
    {
        if (!IsTexGenActive(unit))
            m_GL.MultiTexCoord3f(GL_TEXTURE0 + unit, x, y, z);
    }
}

void GfxDeviceGL::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_Caps.hasMultiTexCoords && m_GL.MultiTexCoord3f != nullptr)
        m_GL.MultiTexCoord3f(GL_TEXTURE0 + unit, x, y, z);
}

void GfxDeviceGL::ImmediateBegin(GfxPrimitiveType type)
{
    // Immediate vertices must not read from buffers or client arrays.
    UnbindGLBuffers();
    ApplyClientArrays(0);
    // Must come before Begin, because GL rejects program parameter and uniform calls between Begin
    // and End.
    BeforeDrawCall();
    m_GL.Begin(kPrimitiveTypes[type]);
}

void GfxDeviceGL::ImmediateEnd()
{
    m_GL.End();
}

// Writes four bytes per pixel, so with default pack settings a 640 by 480 read needs 1,228,800
// bytes in outPixels.
bool GfxDeviceGL::ReadPixels(int x, int y, int width, int height, void* outPixels)
{
    m_GL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outPixels);
    return true;
}

// Uploads each recorded built-in parameter again for every draw, without comparing values. The
// calls act on whichever program is bound, so the records must describe the programs bound at this
// moment.
void GfxDeviceGL::BeforeDrawCall()
{
    for (int i = 0; i < m_BuiltinParams.GetCount(); ++i)
    {
        const ProgramParamRecord& record = m_BuiltinParams.Get(i);
        switch (record.kind)
        {
        case kGpuProgramArbVertex:
            m_GL.ProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(record.index), record.value);
            break;
        case kGpuProgramAtiTextFragment:
            m_GL.ProgramLocalParameter4fvARB(GL_TEXT_FRAGMENT_SHADER_ATI, GLuint(record.index), record.value);
            break;
        case kGpuProgramArbFragment:
            m_GL.ProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(record.index), record.value);
            break;
        case kGpuProgramGLSL:
            // For GLSL the index is a uniform location, where for the other kinds it is a local
            // parameter number.
            m_GL.Uniform4fvARB(record.index, 1, record.value);
            break;
        default:
            break;
        }
    }
}
