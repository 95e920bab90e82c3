#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class Light;
class Material;
class Texture;
class Texture2D;

// A level's fog, ambient light, skybox material, halo and flare strengths,
// halo texture and default spot cookie, and the set of lights that are on.
// Fog and ambient are published as global shader properties whenever they
// change. Main thread only.
class RenderSettings : public LevelGameManager
{
    KORVA_SERIALIZED_CLASS(RenderSettings, LevelGameManager)
public:
    // Fog modes as the device takes them.
    enum FogMode : int32_t
    {
        kFogDisabled = 0,
        kFogExp2 = 3,
    };
    // One light that is on, with its world bounds as of its last change.
    struct LightEntry
    {
        Light* light;
        InstanceID id;
        AABB bounds;
    };
    using LightSet = std::vector<LightEntry>;

    static void InitClass();
    explicit RenderSettings(ObjectCreationMode mode);
    // Lights still in the set find no settings to leave later.
    ~RenderSettings() override;

    void ResetToDefaults() override;
    // Fog density and halo strength within 0..1.
    void CheckConsistency() override;
    // Publishes fog, ambient and the effect textures and switches device
    // light 0 off.
    void AfterLoad(AfterLoadMode mode) override;

    // Setters as scripts use them: stored unclamped, then published.
    void SetUseFog(bool fog);
    void SetFogColor(const ColorRGBA& color);
    void SetFogDensity(float density);
    void SetAmbientLight(const ColorRGBA& color);
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetSkyboxMaterial(InstanceID material);

    bool GetUseFog() const { return m_Fog; }
    int32_t GetFogMode() const { return m_FogMode; }
    const ColorRGBA& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetFogStart() const { return m_FogStart; }
    float GetFogEnd() const { return m_FogEnd; }
    const ColorRGBA& GetAmbientLight() const { return m_AmbientLight; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    InstanceID GetSkyboxMaterialID() const { return m_SkyboxMaterial.GetInstanceID(); }
    // The material when it resolves (loading it when needed), else null.
    Material* GetSkyboxMaterial() const;
    InstanceID GetHaloTextureID() const { return m_HaloTexture.GetInstanceID(); }
    InstanceID GetSpotCookieID() const { return m_SpotCookie.GetInstanceID(); }

    // "_SceneAmbient" and the fog values into the engine-wide sheet.
    void ApplyFog() const;
    // "_HaloFalloff": the halo texture, else the built-in radial falloff.
    void ApplyHaloTexture() const;
    // The spot cookie when it resolves, else the built-in "Soft.psd".
    Texture* GetSpotCookie() const;
    // How much fog covers something at that distance: 0 without fog.
    float CalcFogFactor(float distance) const;

    // The light set, ordered by the lights' instance ids; a light is in it
    // at most once.
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // New bounds for a light in the set.
    void UpdateLight(Light& light);
    const LightSet& GetLights() const { return m_Lights; }

private:
    bool m_Fog = false;
    int32_t m_FogMode = kFogDisabled;
    ColorRGBA m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float m_FogStart = 0.0f;
    float m_FogEnd = 1000.0f;
    float m_FogDensity = 0.01f;
    ColorRGBA m_AmbientLight{0.2f, 0.2f, 0.2f, 1.0f};
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
    LightSet m_Lights;
};

// The loaded level's settings; null while none is loaded.
RenderSettings* GetRenderSettings();
