// Fixed-function lighting, material and fog of the OpenGL device.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"

#include <algorithm>

namespace
{
// Turns lighting, material, ambient and fog settings into fixed-function OpenGL calls. Settings
// that have a copy in m_State are compared with it first, and the driver is called and the copy
// updated when they differ; a light's position and colours have no copy here and go out on each
// SetLight call. Code that changes this driver state by another route must also correct m_State,
// or a later call is skipped wrongly. SetLight fills in a light's values without switching it on,
// which is left to EnableLight and DisableLight.
constexpr GLenum kColorMaterialModes[kColorMaterialCount] = {0,           GL_AMBIENT,  GL_DIFFUSE,
                                                             GL_SPECULAR, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE};
constexpr GLenum kFogModes[kFogModeCount] = {0, GL_LINEAR, GL_EXP, GL_EXP2};

// The GL vector calls read four consecutive floats from this address, so r must be followed
// directly by the other three components. The pointer is good for as long as the colour itself
// lives.
const GLfloat* ColorData(const ColorRGBA& color)
{
    return &color.r;
}
} // namespace

void GfxDeviceGL::SetColorMaterial(ColorMaterialMode mode)
{
    TouchPassState();
    if (m_State.colorMaterial == mode)
        return;
    if (mode == kColorMaterialOff)
    {
        m_GL.Disable(GL_COLOR_MATERIAL);
    }
    else
    {
        // The tracked property is chosen before tracking is enabled; the other way round, the
        // current vertex colour would at once overwrite whichever property was selected before.
        m_GL.ColorMaterial(GL_FRONT, kColorMaterialModes[mode]);
        m_GL.Enable(GL_COLOR_MATERIAL);
    }
    m_State.colorMaterial = mode;
}

void GfxDeviceGL::SetLighting(bool lighting, bool separateSpecular)
{
    TouchPassState();
    // The copy is an integer, so a value other than 0 and 1 matches neither setting and forces the
    // call.
    if (m_State.lighting != int32_t(lighting))
    {
        SetEnabled(GL_LIGHTING, lighting);
        m_State.lighting = lighting;
    }
    if (m_Caps.hasSeparateSpecular && m_State.separateSpecular != int32_t(separateSpecular))
    {
        if (separateSpecular)
        {
            m_GL.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            m_GL.Enable(GL_COLOR_SUM);
        }
        else
        {
            m_GL.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            m_GL.Disable(GL_COLOR_SUM);
        }
        m_State.separateSpecular = separateSpecular;
    }
}

void GfxDeviceGL::SetMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                              const ColorRGBA& emissive, float shininess)
{
    TouchPassState();
    struct MaterialColor
    {
        GLenum name;
        const ColorRGBA& value;
        ColorRGBA& cached;
    };
    const MaterialColor colors[] = {{GL_AMBIENT, ambient, m_State.matAmbient},
                                    {GL_DIFFUSE, diffuse, m_State.matDiffuse},
                                    {GL_SPECULAR, specular, m_State.matSpecular},
                                    {GL_EMISSION, emissive, m_State.matEmissive}};
    for (const MaterialColor& color : colors)
    {
        if (color.cached == color.value)
            continue;
        m_GL.Materialfv(GL_FRONT, color.name, ColorData(color.value));
        color.cached = color.value;
    }
    if (m_State.matShininess != shininess)
    {
        // GL takes exponents from 0 to 128, so 0.5 is sent as 64 and anything above 1 as 128. The
        // cache keeps the unclamped argument.
        m_GL.Materialf(GL_FRONT, GL_SHININESS, std::clamp(shininess, 0.0f, 1.0f) * 128.0f);
        m_State.matShininess = shininess;
    }

    // The driver overwrites the colour that colour material tracks from the
    // vertex colours, so our copy of it no longer says what the driver holds.
    switch (m_State.colorMaterial)
    {
    case kColorMaterialAmbient:
        m_State.matAmbient = GLStateCache::kUnsetColor;
        break;
    case kColorMaterialDiffuse:
        m_State.matDiffuse = GLStateCache::kUnsetColor;
        break;
    case kColorMaterialSpecular:
        m_State.matSpecular = GLStateCache::kUnsetColor;
        break;
    case kColorMaterialEmission:
        m_State.matEmissive = GLStateCache::kUnsetColor;
        break;
    case kColorMaterialAmbientAndDiffuse:
        m_State.matAmbient = GLStateCache::kUnsetColor;
        m_State.matDiffuse = GLStateCache::kUnsetColor;
        break;
    default:
        break;
    }
}

void GfxDeviceGL::EnableLight(int light)
{
    GLLightState& state = m_State.lights[light];
    // A cached value that is neither 0 nor 1 passes this test and the one in DisableLight, so the
    // driver is called either way.
    if (state.enabled == 1)
    {
        m_Stats.AddRedundantLightSet();
        return;
    }
    m_GL.Enable(GL_LIGHT0 + light);
    state.enabled = 1;
    TouchLightState();
    m_LightCache.Clear(light);
    m_Stats.AddLightChange();
}

void GfxDeviceGL::DisableLight(int light)
{
    GLLightState& state = m_State.lights[light];
    if (state.enabled == 0)
    {
        m_Stats.AddRedundantLightSet();
        return;
    }
    static const GLfloat kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The diffuse colour needs no cache entry because SetLight sends it unconditionally. A light
    // enabled again keeps a black diffuse colour until SetLight runs.
    m_GL.Lightfv(GL_LIGHT0 + light, GL_DIFFUSE, kBlack);
    m_GL.Disable(GL_LIGHT0 + light);
    state.enabled = 0;
    TouchLightState();
    m_LightCache.Clear(light);
    m_Stats.AddLightChange();
}

// The range excludes end: 2 and 8 cover lights 2 to 7, and first equal to end does nothing.
void GfxDeviceGL::DisableLights(int first, int end)
{
    // Called for every object drawn without vertex lights: a light known to
    // be off costs one comparison here, not a call each.
    for (int light = first; light < end; ++light)
    {
        if (m_State.lights[light].enabled != 0)
            DisableLight(light);
    }
}

void GfxDeviceGL::SetLight(int light, const GfxVertexLight& data, bool keepClientCache)
{
    TouchLightState();
    if (!keepClientCache)
        m_LightCache.Clear(light);
    const GLenum name = GL_LIGHT0 + light;
    GLLightState& state = m_State.lights[light];

    // Position and spot direction are taken into eye space by the model-view
    // matrix current at this call.
    if (data.position[3] == 0.0f)
    {
        // With w at 0 the light is directional, and GL expects the vector pointing towards the
        // light. The data holds the opposite, so (0, -1, 0, 0), shining down, is sent as (0, 1, 0,
        // 0).
        const GLfloat direction[4] = {-data.position[0], -data.position[1], -data.position[2], 0.0f};
        m_GL.Lightfv(name, GL_POSITION, direction);
    }
    else
    {
        m_GL.Lightfv(name, GL_POSITION, data.position);
    }
    // Exactly -1 marks a light that is not a spot.
    const bool isSpot = data.spotAngle != -1.0f;
    if (isSpot)
        m_GL.Lightfv(name, GL_SPOT_DIRECTION, data.spotDirection);
    m_GL.Lightfv(name, GL_DIFFUSE, ColorData(data.color));
    m_GL.Lightfv(name, GL_SPECULAR, ColorData(data.color));
    static const GLfloat kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_GL.Lightfv(name, GL_AMBIENT, kBlack);

    if (state.quadAtten != data.quadAtten)
    {
        // The constant factor never varies, so it shares the quadratic factor's cache test. With a
        // linear factor of zero, a quadAtten of 0.04 at distance 5 gives 1 / (1 + 0.04 * 25), half
        // the brightness.
        m_GL.Lightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        m_GL.Lightf(name, GL_QUADRATIC_ATTENUATION, data.quadAtten);
        state.quadAtten = data.quadAtten;
    }
    if (state.spotAngle != data.spotAngle)
    {
        if (isSpot)
        {
            // GL measures the cutoff from the axis to the edge of the cone, hence half the full
            // angle. A 60 degree spot gets cutoff 30 and exponent 12; wider cones get a lower
            // exponent and so a softer falloff.
            m_GL.Lightf(name, GL_SPOT_CUTOFF, data.spotAngle * 0.5f);
            m_GL.Lightf(name, GL_SPOT_EXPONENT, 18.0f - data.spotAngle * 0.1f);
        }
        else
        {
            // GL reads 180 as no cone at all and then ignores the exponent, which can keep its old
            // value.
            m_GL.Lightf(name, GL_SPOT_CUTOFF, 180.0f);
        }
        state.spotAngle = data.spotAngle;
    }
}

void GfxDeviceGL::SetAmbient(const ColorRGBA& color)
{
    if (m_State.ambient == color)
        return;
    m_GL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ColorData(color));
    m_State.ambient = color;
    TouchLightState();
}

void GfxDeviceGL::EnableFog(FogMode mode, float start, float end, float density, const ColorRGBA& color)
{
    TouchPassState();
    if (mode <= kFogOff || mode >= kFogModeCount)
    {
        DisableFog();
        return;
    }
    // Enabling fog under the mode test is enough because DisableFog stores kFogOff, which differs
    // from any mode that gets this far.
    if (m_State.fogMode != mode)
    {
        m_GL.Fogi(GL_FOG_MODE, GLint(kFogModes[mode]));
        m_GL.Enable(GL_FOG);
        m_State.fogMode = mode;
    }
    if (m_State.fogStart != start)
    {
        m_GL.Fogf(GL_FOG_START, start);
        m_State.fogStart = start;
    }
    if (m_State.fogEnd != end)
    {
        m_GL.Fogf(GL_FOG_END, end);
        m_State.fogEnd = end;
    }
    if (m_State.fogDensity != density)
    {
        m_GL.Fogf(GL_FOG_DENSITY, density);
        m_State.fogDensity = density;
    }
    if (m_State.fogColor != color)
    {
        m_GL.Fogfv(GL_FOG_COLOR, ColorData(color));
        m_State.fogColor = color;
    }
}

void GfxDeviceGL::DisableFog()
{
    TouchPassState();
    if (m_State.fogMode == kFogOff)
        return;
    // Zero goes to the driver and the cache alike, so the next EnableFog with a density of, say,
    // 0.02 sees a difference and sends it again.
    m_GL.Fogf(GL_FOG_DENSITY, 0.0f);
    m_GL.Disable(GL_FOG);
    m_State.fogDensity = 0.0f;
    m_State.fogMode = kFogOff;
}
