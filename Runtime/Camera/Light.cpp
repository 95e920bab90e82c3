/*
 * Turns a light's settings and transform into the state that rendering reads: a shader keyword,
 * two light textures with their matrices, colour vectors, a halo record, a flare record and a
 * device light slot. Precalc rebuilds the derived state and ends by refreshing halo and flare, so
 * setters that affect it store the value, count the change and then call it. The change count
 * doubles as the version in the device's light cache, which lets SetupVertexLight skip programming
 * a slot that is still current. Adding the light to the manager registers it with the render
 * settings, and removal undoes that and deletes both records.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(Light, &Light::InitClass);

namespace
{
// Half the edge of a directional light's bounds, large enough to stand for everywhere without
// using infinity.
constexpr float kDirectionalExtent = 1000000.0f;

// Indexed by LightKeyword, so the order here must follow the enum.
const char* const kLightKeywordNames[kLightKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "POINT_NOATT",
};

struct LightSheetNames
{
    FastPropertyName texture0{"_LightTexture0"};
    FastPropertyName textureB0{"_LightTextureB0"};
    FastPropertyName worldToLight{"_World2Light0"};
    FastPropertyName lightToWorld{"_Light2World0"};
};

// Built on the first call and then shared by all lights, so the strings are not turned into names
// again on each Precalc.
const LightSheetNames& GetLightSheetNames()
{
    static const LightSheetNames names;
    return names;
}

// Alpha is scaled along with the colour, so intensity also changes the fourth component of the
// vectors built from it.
ColorRGBA Scale(const ColorRGBA& c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate({x, y, z});
    return m;
}

Matrix4x4f Scaling(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale({x, y, z});
    return m;
}

// The identity with its first row taken from the third: the texture's x
// coordinate reads the light-space z.
Matrix4x4f ZToX()
{
    // Only x changes: the point (1, 2, 3) comes out as (3, 2, 3).
    Matrix4x4f m = kIdentityMatrix4x4f;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

// In the products below the right-hand factor acts first, which is why objectToLight stands last:
// points enter light space before they are mapped to the texture.
Matrix4x4f Mul(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return MultiplyMatrices4x4(a, b);
}
} // namespace

template <class TransferFunction> void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(m_Type, "m_Type", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_Resolution, "m_Resolution", "int");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.TransferWithTypeName(m_Projection, "m_Projection", "int");
    transfer.Transfer(m_ConstantBias, "m_ConstantBias");
    transfer.Transfer(m_ObjectSizeBias, "m_ObjectSizeBias");
}

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.TransferWithTypeName(m_Type, "m_Type", "int", kFieldFlagSetting);
    transfer.Transfer(m_Color, "m_Color", kFieldFlagSetting);
    transfer.Transfer(m_Attenuate, "m_Attenuate");
    // The padding after a bool, here and after m_DrawHalo, puts the next field back on a four-byte
    // boundary. It is part of the stored layout, so removing it would shift what follows.
    transfer.AlignTo4();
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kFieldFlagSetting);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kFieldFlagSetting);
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kFieldFlagSetting);
    transfer.AlignTo4();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.TransferWithTypeName(m_RenderMode, "m_RenderMode", "int");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
}
KORVA_IMPLEMENT_TRANSFER(Light);

// The quadratic factor q in 1 / (1 + q * d * d). Range 10 gives 0.25, so at distance 10 the light
// is down to 1/26 of its strength. The range must not be 0; ProgramVertexLight checks that before
// calling.
float DistanceAttenuation(float range)
{
    return 25.0f / (range * range);
}

int GetLightKeywordIndex(LightKeyword keyword)
{
    // A negative entry means not looked up yet. A new keyword needs its own -1 here, because an
    // entry left out would start at 0 and pass for an index already found.
    static int indices[kLightKeywordCount] = {-1, -1, -1, -1, -1, -1};
    if (keyword < 0 || keyword >= kLightKeywordCount)
        return -1;
    if (indices[keyword] < 0)
        indices[keyword] = GetShaderKeywordIndex(kLightKeywordNames[keyword]);
    return indices[keyword];
}

void Light::InitClass()
{
    RegisterMessage<&Light::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

Light::Light(ObjectCreationMode mode)
    : Super(mode)
    , m_Properties(std::make_unique<PropertySheet>())
{
    // Precalc writes colour vectors through GetCachedLightVector, so their slots are set up once
    // here, before any call to it.
    for (int slot :
         {kLightVectorLightColor0, kLightVectorLightHackedDiffuse0, kLightVectorModelLightColor0,
          kLightVectorSpecularLightColor0, kLightVectorObjectSpaceLightPos0, kLightVectorObjectCenterModelLightColor0})
        m_Properties->CacheLightVectors(slot);
    for (int slot : {kLightMatrixObject2Light0, kLightMatrixSpotlightProjection0, kLightMatrixSpotlightProjectionB0})
        m_Properties->CacheLightTextures(slot);
}

Light::~Light()
{
    if (IsAddedToManager())
        RemoveFromManager();
    // The global sheet is a plain pointer to this light's properties, which are freed right after
    // this body, so it has to be cleared first.
    if (GetGlobalPropertySheet(1) == m_Properties.get())
        SetGlobalPropertySheet(1, nullptr);
}

void Light::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Type = kPoint;
    m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Attenuate = true;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_Shadows = ShadowSettings{};
    m_Cookie.SetInstanceID(0);
    m_DrawHalo = false;
    m_Flare.SetInstanceID(0);
    m_RenderMode = kRenderModeByImportance;
    // All 32 bits set: the light affects objects on every layer.
    m_CullingMask.m_Bits = ~0u;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = m_Cookie.Dereference())
    {
        const bool cube = ObjectCast<Cubemap>(cookie) != nullptr;
        // A point light needs a cubemap and the other types need a texture that is not one. On a
        // mismatch the cookie is dropped without a message.
        if (cube != (m_Type == kPoint))
        {
            m_Cookie.SetInstanceID(0);
        }
        else if (m_Type == kSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", this);
            m_Cookie.SetInstanceID(0);
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    // Limits the full cone angle to 1 to 179 degrees, so 200 becomes 179 and 0 becomes 1. The spot
    // projection in GetLightTextureMatrix takes this angle, and a perspective breaks down at 0 and
    // at 180.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_Shadows.m_ConstantBias = std::clamp(m_Shadows.m_ConstantBias, 0.0f, 10.0f);
    m_Shadows.m_ObjectSizeBias = std::clamp(m_Shadows.m_ObjectSizeBias, 0.0f, 1.0f);
}

void Light::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // A light loaded from a file entered the light set with its loaded
    // transform; one changed in memory refreshes its bounds.
    if ((mode & kAfterLoadFromFile) == 0 && IsAddedToManager())
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->UpdateLight(*this);
    }
    // Loaded values may differ from those a device slot was programmed with; the new count makes
    // IsVertexLightSetUp reject that slot.
    ++m_ChangeCount;
    Precalc();
}

void Light::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    Precalc();
    ++m_ChangeCount;
}

void Light::AddToManager()
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->AddLight(*this);
    // Both setup calls create a record only if IsAddedToManager() already holds at this point;
    // otherwise they drop whatever they have.
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->RemoveLight(*this);
    DeleteHaloAndFlare();
}

// Can be called repeatedly: both handles end at 0, and a handle of 0 is skipped. The halo handle
// is cleared even when there is no halo manager left to tell.
void Light::DeleteHaloAndFlare()
{
    HaloManager* haloManager = GetHaloManager();
    if (haloManager != nullptr && m_HaloHandle != 0)
        haloManager->DeleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
    if (m_FlareHandle != 0)
        GetFlareManager().DeleteFlare(m_FlareHandle);
    m_FlareHandle = 0;
}

// Brings the record in line with the current settings: deletes it when no halo is wanted or
// possible, creates it when it is missing, and otherwise just refreshes it. That makes it fit to
// call after any change.
void Light::SetupHalo()
{
    HaloManager* manager = GetHaloManager();
    GameObject* gameObject = GetGameObjectOrNull();
    if (!m_DrawHalo || !IsAddedToManager() || manager == nullptr || gameObject == nullptr)
    {
        if (manager != nullptr && m_HaloHandle != 0)
            manager->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
        return;
    }
    if (m_HaloHandle == 0)
        m_HaloHandle = manager->AddHalo();
    const RenderSettings* settings = GetRenderSettings();
    // Without render settings the strength is 0, so the record stays but has no colour and no
    // size.
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.0f;
    // Colour alpha acts as a further dimmer. With strength 0.5, intensity 2 and alpha 0.5 the
    // factor is 0.5, and a range of 10 gives a halo size of 5.
    const ColorRGBA32 color = ColorRGBA32::FromColorRGBA(Scale(m_Color, strength * m_Intensity * m_Color.a));
    manager->UpdateHalo(m_HaloHandle, GetWorldPosition(), color, m_Range * strength,
                        1u << (gameObject->GetLayer() & 31));
}

// Follows the same pattern as SetupHalo, with a missing flare asset in the role of the
// switched-off halo.
void Light::SetupFlare()
{
    FlareManager& manager = GetFlareManager();
    GameObject* gameObject = GetGameObjectOrNull();
    Flare* flare = m_Flare.Dereference();
    if (flare == nullptr || !IsAddedToManager() || gameObject == nullptr)
    {
        if (m_FlareHandle != 0)
            manager.DeleteFlare(m_FlareHandle);
        m_FlareHandle = 0;
        return;
    }
    if (m_FlareHandle == 0)
        m_FlareHandle = manager.AddFlare();
    const bool directional = m_Type == kDirectional;
    const RenderSettings* settings = GetRenderSettings();
    // Here missing render settings mean full brightness, unlike the halo, whose strength falls to
    // 0.
    const float brightness = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
    // The record takes the light's colour as the device would see it.
    const ColorRGBA color = ColorRGBA32::FromColorRGBA(Scale(m_Color, m_Intensity)).ToColorRGBA();
    // The third argument is a direction for a directional light and a world position otherwise;
    // the flag after it tells the manager which.
    manager.UpdateFlare(m_FlareHandle, flare, directional ? GetForward() : GetWorldPosition(), directional, brightness,
                        1u << (gameObject->GetLayer() & 31), color);
}

void Light::OnTransformChanged(int /*changeFlags*/)
{
    if (IsAddedToManager())
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->UpdateLight(*this);
        // The world-to-light matrices, halo and flare all depend on the transform. A light outside
        // the manager skips this, and Activate runs Precalc for it later.
        Precalc();
    }
    ++m_ChangeCount;
}

Transform* Light::FindTransform() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

// A light without a game object or transform counts as standing at the origin, and GetForward then
// answers the unrotated z axis.
Vector3f Light::GetWorldPosition() const
{
    Transform* transform = FindTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f{0.0f, 0.0f, 0.0f};
}

Vector3f Light::GetForward() const
{
    Transform* transform = FindTransform();
    if (transform == nullptr)
        return {0.0f, 0.0f, 1.0f};
    // Using the matrix without scale keeps the direction at unit length when the object is scaled.
    return transform->GetLocalToWorldMatrixNoScale().TransformDirection({0.0f, 0.0f, 1.0f});
}

Texture* Light::GetCookie() const
{
    return m_Cookie.Dereference();
}

void Light::SetLightTextures(Texture* texture0, LightTextureKind kind0, Texture* textureB, LightTextureKind kindB)
{
    const LightSheetNames& names = GetLightSheetNames();
    // The kinds are stored with the textures because GetLightTextureCount reads them, and they
    // name the matrix each texture needs. Changing one without the other would sample a texture
    // with the wrong mapping.
    m_TextureKind = kind0;
    m_TextureBKind = kindB;
    m_Properties->SetTexture(names.texture0, texture0);
    m_Properties->SetTexture(names.textureB0, textureB);
    // Texture coordinates are generated from object-space positions, which is why
    // GetLightTextureMatrix starts from an object-to-light matrix.
    m_Properties->GetOrCreateTexEnv(names.texture0).SetTexGenMode(kTexGenObject);
    m_Properties->GetOrCreateTexEnv(names.textureB0).SetTexGenMode(kTexGenObject);
}

void Light::Precalc()
{
    Texture* cookie = m_Cookie.Dereference();
    Texture* white = GetWhiteTexture();
    const bool attenuate = m_Attenuate;
    m_FixedFunctionAttenuation = 1;
    switch (m_Type)
    {
    case kSpot:
    {
        Texture* spotCookie = cookie;
        // A spot light without a cookie of its own borrows the one from the render settings. It
        // still does not count as having a cookie, since m_HasCookie looks at the light's own.
        if (spotCookie == nullptr)
        {
            const RenderSettings* settings = GetRenderSettings();
            spotCookie = settings != nullptr ? settings->GetSpotCookie() : nullptr;
        }
        // Switching attenuation off only selects another built-in texture for the second slot; the
        // keyword and the matrices stay the same.
        SetLightTextures(spotCookie, kLightTextureSpotCookie, GetBuiltinTextureA(attenuate ? 0 : 1),
                         kLightTextureSpotRamp);
        m_Keyword = kLightKeywordSpot;
        break;
    }
    case kDirectional:
        if (cookie != nullptr)
        {
            SetLightTextures(cookie, kLightTextureDirectionalCookie, white, kLightTextureNone);
            m_Keyword = kLightKeywordDirectionalCookie;
        }
        else
        {
            // White multiplies as one, so a shader that samples these slots anyway is unaffected,
            // and the kind None keeps them out of the texture count.
            SetLightTextures(white, kLightTextureNone, white, kLightTextureNone);
            m_Keyword = kLightKeywordDirectional;
        }
        break;
    case kPoint:
    {
        // Stays null on devices without 3D textures, which sends an attenuated point light to the
        // two-texture branch below.
        Texture* volume = GetGraphicsCaps().has3DTextures ? GetBuiltinTextureB(2) : nullptr;
        if (cookie != nullptr)
        {
            SetLightTextures(cookie, kLightTexturePointCookie, white, kLightTextureNone);
            m_Keyword = kLightKeywordPointCookie;
            // Neither slot holds a falloff texture in this branch, so an attenuated cookie light
            // is the one case that turns the flag to 0.
            m_FixedFunctionAttenuation = attenuate ? 0 : 1;
        }
        else if (attenuate && volume != nullptr)
        {
            SetLightTextures(volume, kLightTexturePointAttenuationVolume, white, kLightTextureNone);
            m_Keyword = kLightKeywordPoint;
        }
        else if (attenuate)
        {
            // The falloff is split over two lookups: the first depends on light-space x and y, the
            // second on light-space z. The keyword is the same as with the volume texture.
            SetLightTextures(GetBuiltinTextureB(1), kLightTexturePointAttenuationRadial, GetBuiltinTextureB(0),
                             kLightTexturePointAttenuationLinear);
            m_Keyword = kLightKeywordPoint;
        }
        else
        {
            SetLightTextures(white, kLightTextureNone, white, kLightTextureNone);
            m_Keyword = kLightKeywordPointNoAttenuation;
        }
        break;
    }
    default:
        // A stored type this engine does not know lights nothing; it keeps
        // no keyword so no shader variant is chosen for it.
        SetLightTextures(white, kLightTextureNone, white, kLightTextureNone);
        m_Keyword = kLightKeywordNone;
        break;
    }

    const ColorRGBA color = Scale(m_Color, m_Intensity);
    m_Properties->GetCachedLightVector(kLightVectorLightColor0) = {color.r, color.g, color.b, color.a};
    const RenderSettings* settings = GetRenderSettings();
    const ColorRGBA ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f};
    // The brightness of the ambient light, with weights that add up to 1. It goes into the fourth
    // component, and only the tint is added to the colour. Ambient (0.5, 0, 0) gives y = 0.15 and
    // adds (0.35, -0.15, -0.15), while a grey ambient adds nothing.
    const float y = 0.3f * ambient.r + 0.59f * ambient.g + 0.11f * ambient.b;
    m_Properties->GetCachedLightVector(kLightVectorLightHackedDiffuse0) = {
        color.r + ambient.r - y, color.g + ambient.g - y, color.b + ambient.b - y, y};

    Transform* transform = FindTransform();
    // Scale is left out so that light space keeps world units; the texture matrices divide by
    // m_Range and would otherwise stretch the light with its object.
    m_WorldToLight = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : kIdentityMatrix4x4f;
    const LightSheetNames& names = GetLightSheetNames();
    m_Properties->SetMatrix(names.worldToLight, m_WorldToLight);
    m_Properties->SetMatrix(names.lightToWorld,
                            transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : kIdentityMatrix4x4f);
    m_HasCookie = cookie != nullptr;
    // Position, colour, intensity and range feed both records, so setters that go through Precalc
    // need no refresh of their own.
    SetupHalo();
    SetupFlare();
}

void Light::Changed()
{
    SetDirty();
    // Any device slot programmed under the old count no longer matches and is programmed again at
    // its next use.
    ++m_ChangeCount;
}

void Light::ChangedAndPrecalc()
{
    Changed();
    // Type and range decide the bounds objects are tested against.
    if (IsAddedToManager())
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->UpdateLight(*this);
    }
    Precalc();
}

void Light::SetType(int32_t type)
{
    m_Type = type;
    ChangedAndPrecalc();
}

void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    ChangedAndPrecalc();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    ChangedAndPrecalc();
}

void Light::SetAttenuate(bool attenuate)
{
    m_Attenuate = attenuate;
    ChangedAndPrecalc();
}

void Light::SetRange(float range)
{
    m_Range = std::max(range, 0.0f);
    ChangedAndPrecalc();
}

void Light::SetSpotAngle(float degrees)
{
    m_SpotAngle = degrees;
    // Called for its clamping of the angle, so Precalc and the device see a value from 1 to 179.
    CheckConsistency();
    ChangedAndPrecalc();
}

void Light::SetShadows(const ShadowSettings& shadows)
{
    m_Shadows = shadows;
    // Precalc reads neither the shadow settings nor the render mode or culling mask, so these
    // three setters only record the change.
    Changed();
}

void Light::SetRenderMode(int32_t mode)
{
    m_RenderMode = mode;
    Changed();
}

void Light::SetCullingMask(uint32_t mask)
{
    m_CullingMask.m_Bits = mask;
    Changed();
}

void Light::SetDrawHalo(bool drawHalo)
{
    m_DrawHalo = drawHalo;
    Changed();
    // The switch affects nothing but the halo record, so the rest of Precalc is not needed.
    SetupHalo();
}

void Light::SetCookie(Texture* cookie)
{
    const InstanceID id = cookie != nullptr ? cookie->GetInstanceID() : 0;
    if (m_Cookie.GetInstanceID() == id)
        return;
    m_Cookie.SetInstanceID(id);
    Changed();
    // Has to come before Precalc: a cookie of the wrong shape for this light type is removed here,
    // and the textures and keyword are then chosen as if none had been set.
    CheckConsistency();
    Precalc();
}

void Light::SetFlare(InstanceID flare)
{
    if (m_Flare.GetInstanceID() == flare)
        return;
    m_Flare.SetInstanceID(flare);
    // The flare is not part of what a device slot holds, so the change count stays as it is and
    // programmed slots remain valid.
    SetDirty();
    SetupFlare();
}

AABB Light::GetBounds() const
{
    if (m_Type == kDirectional)
        return {{0.0f, 0.0f, 0.0f}, {kDirectionalExtent, kDirectionalExtent, kDirectionalExtent}};
    // A cube with the range as half its edge, so range 10 spans 20 units. A spot light gets the
    // whole cube too, not just the box around its cone.
    return {GetWorldPosition(), {m_Range, m_Range, m_Range}};
}

ColorRGBA Light::GetAttenuatedColor(const Vector3f& worldPoint) const
{
    const ColorRGBA color = Scale(m_Color, m_Intensity);
    switch (m_Type)
    {
    case kDirectional:
        return color;
    case kSpot:
    case kPoint:
    {
        // Spot and point lights are treated alike: the cone is not considered, so a point behind a
        // spot light gets the same colour as one in front.
        if (!m_Attenuate)
            return color;
        const float distanceSquared = SqrMagnitude(worldPoint - GetWorldPosition());
        // A light of range 0 reaches only its own position.
        if (m_Range <= 0.0f)
            return distanceSquared > 0.0f ? ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f} : color;
        // The same curve as DistanceAttenuation. With range 10, distance 2 gives 25 * 4 / 100 = 1
        // and so half the colour; at the full range 1/26 is left, not zero.
        return Scale(color, 1.0f / (1.0f + 25.0f * distanceSquared / (m_Range * m_Range)));
    }
    default:
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

// A cookie raises a directional or point light to the weight of a spot light. Without one, a
// directional light still outweighs a point light. The cookie state is the one from the last
// Precalc.
float Light::GetImportanceWeight() const
{
    switch (m_Type)
    {
    case kSpot:
        return 2.0f;
    case kDirectional:
        return m_HasCookie ? 2.0f : 1.4f;
    case kPoint:
        return m_HasCookie ? 2.0f : 1.0f;
    default:
        return 1.0f;
    }
}

int Light::GetLightTextureCount() const
{
    // Counts by kind, not by pointer, since unused slots hold the white texture. A plain
    // directional light gives 0, a cookie on a point light 1, and a spot light 2.
    if (m_TextureKind == kLightTextureNone)
        return 0;
    return m_TextureBKind == kLightTextureNone ? 1 : 2;
}

Matrix4x4f Light::GetLightTextureMatrix(LightTextureKind kind, const Matrix4x4f& objectToLight) const
{
    // Range 0 gives a factor of 0, which collapses all points onto one texture coordinate instead
    // of dividing by zero.
    const float inverseRange = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    switch (kind)
    {
    case kLightTexturePointCookie:
        // A cubemap is looked up by direction, so the light-space position serves as it is.
        return objectToLight;
    case kLightTextureSpotCookie:
    {
        Matrix4x4f projection;
        projection.SetPerspective(m_SpotAngle, 1.0f, 0.0f, m_Range);
        // The factors of a half and the shift by 0.5 bring the projected -1 to 1 into the 0 to 1
        // of a texture. The projection has aspect 1, which suits the square cookies
        // CheckConsistency insists on.
        return Mul(Mul(Translation(0.5f, 0.5f, 0.0f), projection), Mul(Scaling(-0.5f, -0.5f, 1.0f), objectToLight));
    }
    case kLightTexturePointAttenuationVolume:
    {
        // Maps -range to range onto 0 to 1 on each axis. With range 10, s is 0.05, so -10 becomes
        // 0, the light's centre 0.5 and 10 becomes 1.
        const float s = 0.5f * inverseRange;
        return Mul(Mul(Translation(0.5f, 0.5f, 0.5f), Scaling(s, s, s)), objectToLight);
    }
    case kLightTexturePointAttenuationRadial:
    {
        const float s = 0.5f * inverseRange;
        // The zero z scale removes depth: this lookup depends only on the offset sideways from the
        // light's z axis.
        return Mul(Mul(Translation(0.5f, 0.5f, 0.0f), Scaling(s, s, 0.0f)), objectToLight);
    }
    case kLightTexturePointAttenuationLinear:
    {
        const float s = 0.5f * inverseRange;
        // Supplies the depth that the radial lookup leaves out. With range 10, a light-space z of
        // 4 becomes 0.2 + 0.5 = 0.7 and is moved into the texture's x.
        return Mul(Mul(ZToX(), Translation(0.5f, 0.5f, 0.5f)), Mul(Scaling(s, s, s), objectToLight));
    }
    case kLightTextureSpotRamp:
        // There is no centring here: x runs from 0 at the light to 1 at the full range along its
        // forward axis.
        return Mul(Mul(ZToX(), Scaling(inverseRange, inverseRange, inverseRange)), objectToLight);
    case kLightTextureDirectionalCookie:
    {
        // For a directional cookie the spot angle serves as half the width of the picture in world
        // units: 30 gives s = 1/60, so -30 to 30 covers the texture once.
        const float s = m_SpotAngle > 0.0f ? 0.5f / m_SpotAngle : 0.0f;
        return Mul(Mul(Translation(0.5f, 0.5f, 0.0f), Scaling(s, s, 0.0f)), objectToLight);
    }
    default:
        return kIdentityMatrix4x4f;
    }
}

bool Light::IsVertexLightSetUp(int deviceLight, float weight) const
{
    const LightCacheEntry& cached = GetGfxDevice().GetLightCache().Get(deviceLight);
    // The key tells whether this light was the last to program the slot, and the version whether
    // its settings have changed since.
    return cached.key == static_cast<uintptr_t>(GetInstanceID()) && cached.version == m_ChangeCount &&
           weight == m_LastVertexWeight;
}

void Light::SetupVertexLight(int deviceLight, float weight)
{
    // A slot that still holds this light's data only has to be switched on.
    if (IsVertexLightSetUp(deviceLight, weight))
        GetGfxDevice().EnableLight(deviceLight);
    else
        ProgramVertexLight(deviceLight, weight);
}

void Light::ProgramVertexLight(int deviceLight, float weight)
{
    GfxDevice& device = GetGfxDevice();
    LightCacheEntry& cached = device.GetLightCache().Get(deviceLight);
    const auto key = static_cast<uintptr_t>(GetInstanceID());
    // Checked before the cache entry is claimed, so an unknown type leaves the slot's record to
    // its previous owner and enables nothing.
    if (!IsKnownType())
    {
        ErrorStringObject("Unsupported light type", this);
        return;
    }
    cached.key = key;
    cached.version = m_ChangeCount;

    const Vector3f position = GetWorldPosition();
    const Vector3f forward = GetForward();
    // A factor of 0 means no falloff with distance, and the range test keeps DistanceAttenuation
    // from dividing by 0.
    const float attenuation = m_Attenuate && m_Range > 0.0f ? DistanceAttenuation(m_Range) : 0.0f;
    GfxVertexLight data{};
    // These two values remain for lights without a cone; the spot case replaces the whole
    // structure, including them.
    data.spotDirection[0] = 1.0f;
    data.spotAngle = -1.0f;
    switch (m_Type)
    {
    case kSpot:
        // The list is positional and depends on the field order of GfxVertexLight. The empty
        // colour and the zero range are filled in after the switch.
        data = {{position.x, position.y, position.z, 1.0f},
                {forward.x, forward.y, forward.z, 0.0f},
                {},
                0.0f,
                attenuation,
                m_SpotAngle};
        break;
    case kDirectional:
        data.position[0] = forward.x;
        data.position[1] = forward.y;
        data.position[2] = forward.z;
        // A fourth component of 0 marks the first three as a direction, and 1 marks them as a
        // position.
        data.position[3] = 0.0f;
        break;
    // Only point lights arrive here, because unknown types have already returned.
    default:
        data.position[0] = position.x;
        data.position[1] = position.y;
        data.position[2] = position.z;
        data.position[3] = 1.0f;
        data.quadAtten = attenuation;
        break;
    }
    // The weight is baked into the colour, so intensity 2 at weight 0.25 gives half the light's
    // colour. That is why the weight is also remembered below and compared before a slot is
    // reused.
    data.color = Scale(m_Color, weight * m_Intensity);
    data.range = m_Range;
    device.SetLight(deviceLight, data, true);
    device.EnableLight(deviceLight);
    m_LastVertexWeight = weight;
}
