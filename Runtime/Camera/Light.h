#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BitField.h"

#include <cstdint>
#include <memory>

class Flare;
class PropertySheet;
class Texture;
class Transform;

// How a light casts shadows; stored inside the light.
struct ShadowSettings
{
    enum Type : int32_t
    {
        kNoShadows = 0,
        kHardShadows = 1,
        kSoftShadows = 2,
    };

    int32_t m_Type = kNoShadows;
    // 0 to 2; -1 follows the quality level.
    int32_t m_Resolution = -1;
    float m_Strength = 0.8f;
    // Directional lights: 1 fits the cascades to the receivers.
    int32_t m_Projection = 1;
    float m_ConstantBias = 0.07f;
    float m_ObjectSizeBias = 0.01f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// What a light's pixel-pass textures are, which decides their texture
// matrices (GetLightTextureMatrix).
enum LightTextureKind : int32_t
{
    kLightTexturePointCookie = 0,
    kLightTextureSpotCookie = 2,
    kLightTexturePointAttenuationVolume = 3,
    kLightTexturePointAttenuationRadial = 4,
    kLightTexturePointAttenuationLinear = 5,
    kLightTextureSpotRamp = 6,
    kLightTextureDirectionalCookie = 7,
    kLightTextureNone = 8,
};

// The shader variant a light selects while it is the pixel light.
enum LightKeyword : int32_t
{
    kLightKeywordNone = -1,
    kLightKeywordSpot = 0,
    kLightKeywordDirectional,
    kLightKeywordDirectionalCookie,
    kLightKeywordPoint,
    kLightKeywordPointCookie,
    kLightKeywordPointNoAttenuation,
    kLightKeywordCount
};

// A light in the level. While enabled on an active game object it is in the
// render settings' light set, from which every drawn object chooses its
// lights. Whatever rendering needs from it (textures and their kinds, the
// shader keyword, colours and matrices in its own property sheet) is
// recomputed at once on every change, and a change counter lets the device
// skip reprogramming an unchanged vertex light. Main thread only.
class Light : public Behaviour
{
    KORVA_SERIALIZED_CLASS(Light, Behaviour)
public:
    enum Type : int32_t
    {
        kSpot = 0,
        kDirectional = 1,
        kPoint = 2,
    };
    // How the light is drawn, as stored.
    enum RenderMode : int32_t
    {
        kRenderModeByImportance = 0,
        kRenderModeForcePixel = 1,
        kRenderModeForceVertex = 2,
    };
    using FlarePPtr = PPtr<Flare>;

    static void InitClass();
    explicit Light(ObjectCreationMode mode);
    // Takes its sheet out of the global scope it may still be installed in.
    ~Light() override;

    void ResetToDefaults() override;
    // Drops cookies of the wrong kind (and non-square spot cookies, with an
    // error), clamps range, spot angle and biases.
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    void Activate(ActivationMode mode) override;

    // Recomputes every cached piece of render data.
    void Precalc();

    int32_t GetType() const { return m_Type; }
    void SetType(int32_t type);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    bool GetAttenuate() const { return m_Attenuate; }
    void SetAttenuate(bool attenuate);
    float GetRange() const { return m_Range; }
    // A negative range is stored as 0.
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    // Clamped to 1..179 like a loaded value.
    void SetSpotAngle(float degrees);
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    void SetShadows(const ShadowSettings& shadows);
    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask);
    bool GetDrawHalo() const { return m_DrawHalo; }
    // Adds or removes the halo at once.
    void SetDrawHalo(bool drawHalo);
    // The cookie when it resolves, else null.
    Texture* GetCookie() const;
    InstanceID GetCookieID() const { return m_Cookie.GetInstanceID(); }
    // Nothing when unchanged; otherwise checked like a loaded one.
    void SetCookie(Texture* cookie);
    InstanceID GetFlareID() const { return m_Flare.GetInstanceID(); }
    // Nothing when unchanged; otherwise the flare record follows at once.
    void SetFlare(InstanceID flare);

    // Bring the light's record in the level's halo manager in line: one
    // while the light draws a halo and is enabled on an active game object,
    // at its position, in its colour scaled by the level's halo strength,
    // as large as its range times that strength.
    void SetupHalo();
    // The same for the flare manager's record: one while the flare resolves,
    // at the light's position (or along its forward axis for a directional
    // light), as bright as the level's flare strength.
    void SetupFlare();
    // 0 while the light has no such record.
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // Directional lights reach everywhere; the others a box of their range
    // around their position.
    AABB GetBounds() const;
    // The light's colour times intensity times distance attenuation at a
    // world point (the spot cone is not taken into account).
    ColorRGBA GetAttenuatedColor(const Vector3f& worldPoint) const;
    // How much more a light of this kind matters than its brightness says.
    float GetImportanceWeight() const;
    // 0, 1 or 2 light textures, matched against a pass's texture counts.
    int GetLightTextureCount() const;
    // The texture matrix of a light texture of that kind for an
    // object-to-light matrix.
    Matrix4x4f GetLightTextureMatrix(LightTextureKind kind, const Matrix4x4f& objectToLight) const;
    // Programs one fixed-function device light; skipped when the device
    // light already holds this light, unchanged, with the same weight.
    void SetupVertexLight(int deviceLight, float weight);
    // Whether that skip applies: SetupVertexLight would only switch the
    // device light on, so the current world matrix does not matter.
    bool IsVertexLightSetUp(int deviceLight, float weight) const;
    // Programs the device light and switches it on without that check, for
    // callers that made it themselves.
    void ProgramVertexLight(int deviceLight, float weight);
    // What the receivers' lit passes read of the light's shadow: the map (or
    // the screen-space shadow texture), the world-to-map matrix of each
    // cascade, the cascades' split distances and the shadow distance d > 0;
    // then the light's sheet becomes global sheet 1.
    void SetShadowShaderProperties(Texture* shadowTexture, const Matrix4x4f (&worldToShadow)[4],
                                   const float (&splitDistances)[5], float shadowDistance);

    // A known type draws; any other stored value is no light at all.
    bool IsKnownType() const { return m_Type >= kSpot && m_Type <= kPoint; }
    Vector3f GetWorldPosition() const;
    // Local +z in world space.
    Vector3f GetForward() const;
    // World to the light's space, position and rotation only.
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    PropertySheet& GetProperties() const { return *m_Properties; }
    LightTextureKind GetTextureKind() const { return m_TextureKind; }
    LightTextureKind GetTextureBKind() const { return m_TextureBKind; }
    LightKeyword GetKeyword() const { return m_Keyword; }
    // 0 when device light 0 must attenuate by distance itself.
    int32_t GetFixedFunctionAttenuation() const { return m_FixedFunctionAttenuation; }
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    float GetLastVertexWeight() const { return m_LastVertexWeight; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void OnTransformChanged(int changeFlags);
    // Marks the light changed and counts a change.
    void Changed();
    // The same, then new bounds in the light set and Precalc.
    void ChangedAndPrecalc();
    Transform* FindTransform() const;
    void DeleteHaloAndFlare();
    void SetLightTextures(Texture* texture0, LightTextureKind kind0, Texture* textureB, LightTextureKind kindB);

    int32_t m_Type = kPoint;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_Attenuate = true;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo = false;
    FlarePPtr m_Flare;
    int32_t m_RenderMode = kRenderModeByImportance;
    BitField m_CullingMask{~0u};

    std::unique_ptr<PropertySheet> m_Properties;
    Matrix4x4f m_WorldToLight = kIdentityMatrix4x4f;
    LightTextureKind m_TextureKind = kLightTextureNone;
    LightTextureKind m_TextureBKind = kLightTextureNone;
    LightKeyword m_Keyword = kLightKeywordNone;
    int32_t m_FixedFunctionAttenuation = 1;
    uint32_t m_ChangeCount = 0;
    float m_LastVertexWeight = -1.0f;
    bool m_HasCookie = false;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = 0;
};

// The quadratic attenuation of fixed-function lights of that range; the
// built-in attenuation textures fall off the same way.
float DistanceAttenuation(float range);
// The shader keyword index of a light keyword.
int GetLightKeywordIndex(LightKeyword keyword);
