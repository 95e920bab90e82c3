// Texture units, texture parameters and texture coordinate generation of the
// OpenGL device.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Indexed by TextureDimension; 0 (none) has no target.
constexpr GLenum kTextureTargets[] = {
    0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_RECTANGLE_ARB};

// Indexed by TextureFilterMode. The first two take the nearest mip level, with point or linear
// sampling inside it; the last also blends between two levels.
constexpr GLenum kMipFilters[kTexFilterCount] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                                 GL_LINEAR_MIPMAP_LINEAR};

// Enabling or disabling a target the driver does not support raises an OpenGL error, so callers
// that walk over all targets ask here first.
bool IsTargetPresent(const GraphicsCaps& caps, int dimension)
{
    switch (dimension)
    {
    case kTexDim1D:
    case kTexDim2D:
        return true;
    case kTexDim3D:
        return caps.has3DTextures;
    case kTexDimCube:
        return caps.hasCubeMaps;
    case kTexDimRect:
        return caps.hasRectTextures;
    default:
        return false;
    }
}
} // namespace

bool GfxDeviceGL::IsTextureUnitInRange(int unit, const char* function)
{
    // The unit indexes the state cache; the driver would only flag an error.
    if (unit >= 0 && unit < kMaxSupportedTextureUnits)
        return true;
    ErrorString(
        FormatString("%s: the texture unit %d must lie in 0 to %d", function, unit, kMaxSupportedTextureUnits - 1));
    return false;
}

void GfxDeviceGL::ActivateUnit(int unit)
{
    // With a single unit there is nothing to select, and the entry point may be absent on such a
    // device.
    if (m_Caps.maxTexUnits > 1 && m_GL.ActiveTexture != nullptr)
        m_GL.ActiveTexture(GL_TEXTURE0 + unit);
}

// Switches off every supported target except the given one; kTexDimNone keeps none. The loop needs
// the dimension values to run without gaps in the order of kTextureTargets.
void GfxDeviceGL::DisableTextureTargets(int keepDimension)
{
    for (int dimension = kTexDim1D; dimension <= kTexDimRect; ++dimension)
    {
        if (dimension != keepDimension && IsTargetPresent(m_Caps, dimension))
            m_GL.Disable(kTextureTargets[dimension]);
    }
}

// Binds a texture to a unit and makes its target the enabled one, skipping driver calls that the
// recorded unit state shows to be needless. The unit is left active, which the upload and
// parameter methods depend on.
void GfxDeviceGL::SetTexture(int unit, TextureID texture, TextureDimension dimension, bool keepClientCache)
{
    TouchPassState();
    if (!IsTextureUnitInRange(unit, "SetTexture") || dimension <= kTexDimNone || dimension > kTexDimRect)
        return;
    GLTextureUnitState& state = m_State.units[unit];
    // Done even when the texture turns out to be bound already, because the caller's next calls go
    // to whatever unit is active.
    ActivateUnit(unit);
    if (!keepClientCache)
        m_TexEnvUnitCache.Clear(unit);

    // Fixed-function texturing picks one target by a set priority when several are enabled, so the
    // old target has to go off before the new one counts.
    if (state.dimension != dimension)
    {
        // -1 means the enabled target is not known, so all others are switched off instead of a
        // recorded one.
        if (state.dimension == -1)
            DisableTextureTargets(dimension);
        else if (state.dimension != kTexDimNone)
            m_GL.Disable(kTextureTargets[state.dimension]);
        m_GL.Enable(kTextureTargets[dimension]);
        state.dimension = dimension;
    }

    if (state.texture == texture.m_ID)
    {
        m_Stats.AddRedundantTextureSet();
        return;
    }
    m_GL.BindTexture(kTextureTargets[dimension], GLuint(texture.m_ID));
    state.texture = texture.m_ID;
    m_Stats.AddTextureBind();
}

void GfxDeviceGL::DisableTextureUnit(int unit)
{
    TouchPassState();
    if (!IsTextureUnitInRange(unit, "DisableTextureUnit"))
        return;
    GLTextureUnitState& state = m_State.units[unit];
    // -1 does not match here, so a unit in an unknown state is really switched off.
    if (state.dimension == kTexDimNone)
    {
        m_Stats.AddRedundantTextureSet();
        return;
    }
    ActivateUnit(unit);
    if (state.dimension == -1)
        DisableTextureTargets(kTexDimNone);
    else
        m_GL.Disable(kTextureTargets[state.dimension]);
    // Only the target is recorded as off. The texture stays bound and on record, so setting the
    // same one again just enables its target.
    state.dimension = kTexDimNone;
    m_TexEnvUnitCache.Clear(unit);
    m_Stats.AddTextureBind();
}

void GfxDeviceGL::ActivateTextureUnit(int unit)
{
    ActivateUnit(unit);
}

// Sets sampling parameters, which OpenGL stores with the texture object. The texture is bound to
// unit 0 for this and stays bound there.
void GfxDeviceGL::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                   TextureWrapMode wrap, int anisoLevel, bool hasMipMaps)
{
    TouchPassState();
    if (dimension <= kTexDimNone || dimension > kTexDimRect)
        return;
    SetTexture(0, texture, dimension, false);
    const GLenum target = kTextureTargets[dimension];

    // Must come before the lookup below, since it replaces the table entry that the clamp mode
    // reads.
    if (m_Caps.hasClampToEdge)
        m_WrapModes[kTexWrapClamp] = GL_CLAMP_TO_EDGE;
    // A request above the device's limit is lowered to it: 16 on a device that allows 8 gives 8.
    if (m_Caps.hasAnisoFilter && target != GL_TEXTURE_3D)
        m_GL.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::min(m_Caps.maxAnisoLevel, anisoLevel)));

    const GLint wrapMode = GLint(m_WrapModes[wrap]);
    m_GL.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    m_GL.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    // Only volume and cube textures have a third coordinate to wrap.
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP_ARB)
        m_GL.TexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);

    // Without mip levels there is nothing to blend between, so trilinear falls back to bilinear.
    if (!hasMipMaps && filter == kTexFilterTrilinear)
        filter = kTexFilterBilinear;
    const GLint magFilter = filter == kTexFilterPoint ? GL_NEAREST : GL_LINEAR;
    m_GL.TexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    // A texture without mip levels must get a filter that uses none. With a mipmap filter OpenGL
    // would treat it as incomplete and not sample it.
    m_GL.TexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMaps ? GLint(kMipFilters[filter]) : magFilter);
}

void GfxDeviceGL::SetTextureBias(int unit, float bias)
{
    TouchPassState();
    if (!IsTextureUnitInRange(unit, "SetTextureBias"))
        return;
    GLTextureUnitState& state = m_State.units[unit];
    if (state.bias == bias)
        return;
    if (m_Caps.hasMipLevelBias)
        m_GL.TexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    state.bias = bias;
}

// Switches S and T to border clamping along with setting the colour. This replaces the wrap modes
// from SetTextureParams, and a later call to that method replaces them in turn.
void GfxDeviceGL::SetTextureBorderColor(TextureID texture, TextureDimension dimension, const ColorRGBA& color)
{
    TouchPassState();
    if (!m_Caps.hasBorderClamp || dimension <= kTexDimNone || dimension > kTexDimRect)
        return;
    SetTexture(0, texture, dimension, false);
    const GLenum target = kTextureTargets[dimension];
    const GLfloat border[4] = {color.r, color.g, color.b, color.a};
    m_GL.TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
    m_GL.TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    m_GL.TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
}

void GfxDeviceGL::SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                                      const Matrix4x4f& matrix, int builtinID, const float value[4])
{
    TouchPassState();
    (void)dimension;
    (void)identity;
    if (!IsTextureUnitInRange(unit, "SetTextureTransform"))
        return;
    m_BuiltinParams.SetVector(builtinID, value);

    m_GL.MatrixMode(GL_TEXTURE);
    m_GL.LoadMatrixf(matrix.data);
    // The matrix mode goes back to modelview so that later matrix calls do not change the texture
    // matrix.
    m_GL.MatrixMode(GL_MODELVIEW);

    // A vertex program computes its own texture coordinates.
    if (m_State.programKind[0] != kGpuProgramNone)
        texGen = kTexGenNone;

    GLTextureUnitState& state = m_State.units[unit];
    // Compared after the vertex program override, so the record holds the mode really in force and
    // not the one asked for.
    if (state.texGen == texGen)
        return;

    // S and T are always generated together. R is switched off when unused, because an earlier
    // mode may have left it on.
    auto generate = [this](GLenum mode, bool withR)
    {
        m_GL.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GLint(mode));
        m_GL.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GLint(mode));
        m_GL.Enable(GL_TEXTURE_GEN_S);
        m_GL.Enable(GL_TEXTURE_GEN_T);
        if (withR)
        {
            m_GL.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, GLint(mode));
            m_GL.Enable(GL_TEXTURE_GEN_R);
        }
        else
        {
            m_GL.Disable(GL_TEXTURE_GEN_R);
        }
    };

    switch (texGen)
    {
    case kTexGenNone:
        m_GL.Disable(GL_TEXTURE_GEN_S);
        m_GL.Disable(GL_TEXTURE_GEN_T);
        m_GL.Disable(GL_TEXTURE_GEN_R);
        break;
    case kTexGenSphereMap:
        generate(GL_SPHERE_MAP, false);
        break;
    case kTexGenObject:
    {
        // OpenGL's initial object plane for R is all zeros, which would give a constant 0. This
        // plane makes R the object-space z, while S and T keep their own planes.
        static const GLfloat kObjectPlaneR[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        generate(GL_OBJECT_LINEAR, true);
        m_GL.TexGenfv(GL_R, GL_OBJECT_PLANE, kObjectPlaneR);
        break;
    }
    case kTexGenEyeLinear:
        generate(GL_EYE_LINEAR, true);
        break;
    case kTexGenCubeReflect:
        generate(GL_REFLECTION_MAP_ARB, true);
        break;
    case kTexGenCubeNormal:
        generate(GL_NORMAL_MAP_ARB, true);
        break;
    }
    state.texGen = texGen;
}
