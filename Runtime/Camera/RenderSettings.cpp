/*
 * Keeps a level's look settings and pushes the fog and ambient values into the engine-wide
 * property sheet, both after a load and from each fog or ambient setter, so shaders see them
 * without asking for this object. The fog mode is not stored but derived from the fog switch.
 * Lights that are on sit in a vector sorted by instance id, which the add, remove and update calls
 * search by bisection. The halo and flare setters walk that vector so that the lights rebuild what
 * depends on the strength.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(RenderSettings, &RenderSettings::InitClass);

namespace
{
struct FogNames
{
    FastPropertyName sceneAmbient{"_SceneAmbient"};
    FastPropertyName fogColor{"_FogColor"};
    FastPropertyName fogStart{"_FogStart"};
    FastPropertyName fogEnd{"_FogEnd"};
    FastPropertyName fogMode{"_FogMode"};
    FastPropertyName fogDensity{"_FogDensity"};
    FastPropertyName haloFalloff{"_HaloFalloff"};
    FastPropertyName effectTexture{"_EffectTexture"};
};

// Built on the first call rather than at program start, then shared by every later one.
const FogNames& GetFogNames()
{
    static const FogNames names;
    return names;
}

Vector4f ToVector(const ColorRGBA& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Ordering for std::lower_bound, which passes the stored entry on the left and the id searched for
// on the right.
bool ByInstanceID(const RenderSettings::LightEntry& entry, InstanceID id)
{
    return entry.id < id;
}
} // namespace

// Every stored value is a setting except the effect strengths and textures.
template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kFieldFlagSetting);
    // The flag before this takes one byte, so the stream is padded before the four-byte floats of
    // the colour.
    transfer.AlignTo4();
    transfer.Transfer(m_FogColor, "m_FogColor", kFieldFlagSetting);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kFieldFlagSetting);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kFieldFlagSetting);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kFieldFlagSetting);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    // The mode has no stored field, so reading rebuilds it by the same rule as SetUseFog. Writing
    // leaves it alone.
    if constexpr (TransferFunction::IsReading())
        m_FogMode = m_Fog ? kFogExp2 : kFogDisabled;
}
KORVA_IMPLEMENT_TRANSFER(RenderSettings);

RenderSettings* GetRenderSettings()
{
    return ObjectCast<RenderSettings>(GetManager(kRenderSettingsSlot));
}

// Data that names the field m_Ambient is read as m_AmbientLight.
void RenderSettings::InitClass()
{
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
}

RenderSettings::RenderSettings(ObjectCreationMode mode)
    : Super(mode)
{
}

RenderSettings::~RenderSettings() = default;

// Publishes nothing: the shader globals keep their old values until AfterLoad or a setter runs.
// Fog start, fog end and the light set are not touched.
void RenderSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Fog = false;
    m_FogMode = kFogDisabled;
    m_FogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    m_FogDensity = 0.01f;
    m_AmbientLight = {0.2f, 0.2f, 0.2f, 1.0f};
    m_SkyboxMaterial.SetInstanceID(0);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_HaloTexture.SetInstanceID(0);
    m_SpotCookie.SetInstanceID(0);
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A density of 1.5 becomes 1 here. The flare strength has no limit in this step.
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ApplyFog();
    ApplyHaloTexture();
    if (PropertySheet* globals = GetGlobalPropertySheet(0))
        globals->SetTexture(GetFogNames().effectTexture, GetWhiteTexture());
    // There may be no device when settings load, so it is asked for only after this test.
    if (IsGfxDevice())
        GetGfxDevice().DisableLight(0);
}

// Flag and mode must change together, because CalcFogFactor tests the flag while ApplyFog
// publishes the mode.
void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    m_FogMode = fog ? kFogExp2 : kFogDisabled;
    SetDirty();
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBA& color)
{
    m_FogColor = color;
    SetDirty();
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    SetDirty();
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBA& color)
{
    m_AmbientLight = color;
    SetDirty();
    ApplyFog();
}

// The strength is stored before the loop because the lights read it back. SetupHalo must not add
// or remove lights of this set, which would invalidate the loop's iterators.
void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    SetDirty();
    // Every light's halo takes its size and colour from the strength.
    for (const LightEntry& entry : m_Lights)
        entry.light->SetupHalo();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    SetDirty();
    for (const LightEntry& entry : m_Lights)
        entry.light->SetupFlare();
}

void RenderSettings::SetSkyboxMaterial(InstanceID material)
{
    m_SkyboxMaterial.SetInstanceID(material);
    SetDirty();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Dereference();
}

void RenderSettings::ApplyFog() const
{
    PropertySheet* globals = GetGlobalPropertySheet(0);
    if (globals == nullptr)
        return;
    const FogNames& names = GetFogNames();
    globals->SetVector(names.sceneAmbient, ToVector(m_AmbientLight));
    globals->SetVector(names.fogColor, ToVector(m_FogColor));
    globals->SetFloat(names.fogStart, m_FogStart);
    globals->SetFloat(names.fogEnd, m_FogEnd);
    globals->SetFloat(names.fogMode, static_cast<float>(m_FogMode));
    globals->SetFloat(names.fogDensity, m_FogDensity);
}

void RenderSettings::ApplyHaloTexture() const
{
    PropertySheet* globals = GetGlobalPropertySheet(0);
    if (globals == nullptr)
        return;
    Texture* halo = m_HaloTexture.Dereference();
    globals->SetTexture(GetFogNames().haloFalloff, halo != nullptr ? halo : GetBuiltinTextureB(1));
}

Texture* RenderSettings::GetSpotCookie() const
{
    if (Texture* cookie = m_SpotCookie.Dereference())
        return cookie;
    // Looked up once: the built-in resources do not change while the
    // player runs.
    static InstanceID s_BuiltinCookie = 0;
    // Zero means not found yet: while the hook or the texture is missing the result is null and
    // the next call looks again. An id is cached, not a pointer, so later calls resolve it anew.
    if (s_BuiltinCookie == 0)
    {
        const LightingHooks& hooks = GetLightingHooks();
        Texture* builtin = hooks.getBuiltinTexture != nullptr ? hooks.getBuiltinTexture("Soft.psd") : nullptr;
        s_BuiltinCookie = builtin != nullptr ? builtin->GetInstanceID() : 0;
        return builtin;
    }
    return PPtr<Texture>(s_BuiltinCookie).Dereference();
}

// Squared exponential fog: with density 0.01 at distance 100 the exponent is -1 and the factor
// about 0.63. At distance 0 it is 0, and it nears 1 far away.
float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

// Inserting at the lower bound keeps the ids ascending: with 3, 7 and 9 present, 8 goes in before
// 9. A light already in the set only gets new bounds. The entry holds a plain pointer, so a light
// must be removed before it is destroyed.
void RenderSettings::AddLight(Light& light)
{
    const InstanceID id = light.GetInstanceID();
    auto it = std::lower_bound(m_Lights.begin(), m_Lights.end(), id, ByInstanceID);
    if (it != m_Lights.end() && it->id == id)
    {
        it->bounds = light.GetBounds();
        return;
    }
    m_Lights.insert(it, LightEntry{&light, id, light.GetBounds()});
}

void RenderSettings::RemoveLight(Light& light)
{
    const InstanceID id = light.GetInstanceID();
    auto it = std::lower_bound(m_Lights.begin(), m_Lights.end(), id, ByInstanceID);
    if (it != m_Lights.end() && it->id == id)
        m_Lights.erase(it);
}

// A light that is not in the set is ignored, not added.
void RenderSettings::UpdateLight(Light& light)
{
    const InstanceID id = light.GetInstanceID();
    auto it = std::lower_bound(m_Lights.begin(), m_Lights.end(), id, ByInstanceID);
    if (it != m_Lights.end() && it->id == id)
        it->bounds = light.GetBounds();
}
