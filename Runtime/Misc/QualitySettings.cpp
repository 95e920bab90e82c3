/*
 * Keeps a table of quality levels and the index of the current one. Loading fills the table, and
 * AfterLoad then takes the player's choice from the preferences; choosing another level writes it
 * back there. Both paths pass the level's two texture values on to Texture, which holds them for
 * all textures. The single-value setters edit the current level's entry and mark the object as
 * changed.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializedClass.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(QualitySettings);

namespace
{
constexpr const char* kQualityPreference = "KorvaGraphicsQuality";
// These are also the stored field names of the levels, so renaming one would cut it off from
// existing data. The order matches the default table below.
constexpr const char* kLevelNames[QualitySettings::kLevelCount] = {"Fastest",   "Fast",      "Simple",   "Good",
                                                                   "Beautiful", "Fantastic", "WebPlayer"};

// pixelLightCount, shadows, shadowResolution, shadowCascades, shadowDistance,
// blendWeights, textureQuality, anisotropicTextures, antiAliasing, syncToVBL,
// softVegetation.
constexpr QualitySetting kDefaultLevels[QualitySettings::kLevelCount] = {
    {0, 0, 0, 1, 30.0f, 1, 1, 0, 0, false, false}, {0, 0, 0, 1, 30.0f, 2, 0, 0, 0, false, false},
    {1, 1, 0, 1, 30.0f, 2, 0, 1, 0, false, false}, {2, 2, 1, 2, 100.0f, 2, 0, 1, 0, false, true},
    {3, 2, 2, 2, 150.0f, 4, 0, 2, 2, false, true}, {4, 2, 2, 4, 300.0f, 4, 0, 2, 2, false, true},
    {2, 1, 1, 1, 150.0f, 2, 0, 1, 2, false, true},
};

int32_t ClampToChoosableLevel(int32_t level)
{
    // Bounds both stored preferences and requested levels, so -1 becomes 0 and too high a level
    // becomes the last choosable one.
    return std::clamp<int32_t>(level, 0, QualitySettings::kChoosableLevelCount - 1);
}

// 1, 2 or 4: the largest of them not above count, and 1 below that.
int32_t ClampToOneTwoOrFour(int32_t count)
{
    // For example 9 gives 4, 3 gives 2, and 0 or a negative count gives 1.
    if (count >= 4)
        return 4;
    if (count >= 2)
        return 2;
    return 1;
}
} // namespace

// Integers are stored under the type name "int"; the two bools are stored
// in the opposite order to memory.
template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(pixelLightCount, "pixelLightCount", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(shadows, "shadows", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(shadowResolution, "shadowResolution", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(shadowCascades, "shadowCascades", "int", kFieldFlagSetting);
    transfer.Transfer(shadowDistance, "shadowDistance", kFieldFlagSetting);
    transfer.TransferWithTypeName(blendWeights, "blendWeights", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(textureQuality, "textureQuality", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(anisotropicTextures, "anisotropicTextures", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(antiAliasing, "antiAliasing", "int", kFieldFlagSetting);
    transfer.Transfer(softVegetation, "softVegetation", kFieldFlagSetting);
    transfer.Transfer(syncToVBL, "syncToVBL", kFieldFlagSetting);
    // Nine four-byte values and two bools make 38 bytes; the padding to 40 lets the next level
    // start on a multiple of four.
    transfer.AlignTo4();
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.TransferWithTypeName(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_EditorQuality, "m_EditorQuality", "int", kFieldFlagSetting);
    // Each level is a field of its own and not an array element, so data is matched by level name.
    for (int level = 0; level < kLevelCount; ++level)
    {
        // The web player level is stored like the others but carries the hidden flag as well.
        const FieldMetaFlags flags = level == kWebPlayer ? kFieldFlagSetting | kFieldFlagHidden : kFieldFlagSetting;
        transfer.Transfer(m_Levels[level], kLevelNames[level], flags);
    }
}
KORVA_IMPLEMENT_TRANSFER(QualitySettings);

QualitySettings::QualitySettings(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    ResetToDefaults();
}

void QualitySettings::ResetToDefaults()
{
    // Replaces the whole table, including edits made through the setters. The current level index
    // stays as it is, and nothing is passed on to Texture.
    std::copy(std::begin(kDefaultLevels), std::end(kDefaultLevels), std::begin(m_Levels));
    m_DefaultStandaloneQuality = kGood;
    m_DefaultWebPlayerQuality = kGood;
    m_EditorQuality = kGood;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    for (QualitySetting& level : m_Levels)
    {
        // Stored data may hold any integer here, so both counts are brought to 1, 2 or 4 before
        // use.
        level.blendWeights = ClampToOneTwoOrFour(level.blendWeights);
        level.shadowCascades = ClampToOneTwoOrFour(level.shadowCascades);
    }
}

void QualitySettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Needs the table already read, because it passes on values from the current level's entry.
    LoadCurrentQuality();
}

void QualitySettings::LoadCurrentQuality()
{
    // The current level serves as the default, so without a saved preference the choice stays as
    // it was.
    m_CurrentQuality = ClampToChoosableLevel(PlayerPrefs::GetInt(kQualityPreference, m_CurrentQuality));
    ApplyTextureSettings();
}

void QualitySettings::SetCurrentQuality(int32_t level)
{
    // Clamped before the comparison, so asking for too high a level while on the highest one
    // changes nothing and writes no preference.
    level = ClampToChoosableLevel(level);
    if (level == m_CurrentQuality)
        return;
    SetDirty();
    m_CurrentQuality = level;
    PlayerPrefs::SetInt(kQualityPreference, level);
    // Comes after the index is set, since it reads the values of the level that is then current.
    ApplyTextureSettings();
}

void QualitySettings::ApplyTextureSettings() const
{
    // Only these two values are pushed out here; the level's other values are not.
    const QualitySetting& current = GetCurrent();
    Texture::SetAnisotropicFilteringMode(current.anisotropicTextures);
    Texture::SetMasterTextureLimit(current.textureQuality);
}

void QualitySettings::SetPixelLightCount(int32_t count)
{
    // The edit belongs to the current level's entry: it stays there when another level is chosen
    // and returns with this one. The player preferences hold the level index only, not such edits.
    Current().pixelLightCount = count;
    SetDirty();
}

void QualitySettings::SetShadowCascades(int32_t cascades)
{
    Current().shadowCascades = cascades;
    SetDirty();
}

void QualitySettings::SetShadowDistance(float distance)
{
    Current().shadowDistance = distance;
    SetDirty();
}

void QualitySettings::SetSoftVegetation(bool soft)
{
    Current().softVegetation = soft;
    SetDirty();
}

QualitySettings* GetQualitySettings()
{
    return ObjectCast<QualitySettings>(GetManager(kQualitySettingsSlot));
}
