#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>

// One graphics quality level. The renderers, shadows, skinning and terrain
// read its values where they need them; only the texture values are applied
// when the level changes.
struct QualitySetting
{
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    // 1, 2 or 4.
    int32_t shadowCascades = 1;
    float shadowDistance = 0.0f;
    // Bones per vertex: 1, 2 or 4.
    int32_t blendWeights = 1;
    // Mip levels every texture skips.
    int32_t textureQuality = 0;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool syncToVBL = false;
    bool softVegetation = false;

    bool operator==(const QualitySetting&) const = default;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The game's graphics quality levels and the level in use (manager slot 13,
// stored in "mainData"). Levels 0 ("Fastest") to 5 ("Fantastic") can be
// chosen; a seventh record, "WebPlayer", is only stored. The level in use is
// remembered in the player preference "KorvaGraphicsQuality". Main thread
// only.
class QualitySettings : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(QualitySettings, GlobalGameManager)
public:
    enum
    {
        kFastest = 0,
        kFast,
        kSimple,
        kGood,
        kBeautiful,
        kFantastic,
        kWebPlayer,
        kLevelCount,
        kChoosableLevelCount = kWebPlayer,
    };

    explicit QualitySettings(ObjectCreationMode mode);

    // The default levels and level 3 for every kind of player.
    void ResetToDefaults() override;
    // Stored bone counts and cascade counts become the nearest allowed
    // value below them (1, 2 or 4; at least 1).
    void CheckConsistency() override;
    // LoadCurrentQuality.
    void AfterLoad(AfterLoadMode mode) override;

    // The stored preference (the current level when none), clamped to 0-5,
    // becomes the current level; its texture values are applied.
    void LoadCurrentQuality();
    // Clamped to 0-5. A change is stored in the preferences and the level's
    // texture values applied; the level already in use changes nothing.
    void SetCurrentQuality(int32_t level);
    int32_t GetCurrentQualityLevel() const { return m_CurrentQuality; }
    // Hands the current level's anisotropic mode and texture limit to the
    // textures.
    void ApplyTextureSettings() const;

    const QualitySetting& GetCurrent() const { return m_Levels[m_CurrentQuality]; }
    // level 0-6; the WebPlayer record is 6.
    const QualitySetting& GetLevel(int32_t level) const { return m_Levels[level]; }
    int32_t GetDefaultStandaloneQuality() const { return m_DefaultStandaloneQuality; }

    // Each stores the value unchecked into the current level and applies
    // nothing; the preferences are not touched.
    int32_t GetCurrentPixelLightCount() const { return GetCurrent().pixelLightCount; }
    void SetPixelLightCount(int32_t count);
    void SetShadowCascades(int32_t cascades);
    void SetShadowDistance(float distance);
    void SetSoftVegetation(bool soft);

private:
    QualitySetting& Current() { return m_Levels[m_CurrentQuality]; }

    int32_t m_DefaultStandaloneQuality = kGood;
    int32_t m_DefaultWebPlayerQuality = kGood;
    int32_t m_EditorQuality = kGood;
    QualitySetting m_Levels[kLevelCount];
    int32_t m_CurrentQuality = kGood;
};

// The loaded quality settings; null before "mainData" provides them.
QualitySettings* GetQualitySettings();
