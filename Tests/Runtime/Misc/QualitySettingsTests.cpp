/*
 * Checks how quality settings hold their levels, and how the chosen level, the saved preference
 * and the textures' global values move together. Expected defaults and stored bytes are written
 * out by hand and compared with what the settings report, read and write. The tests of behaviour
 * first reset what a call might touch, then make the call and look again, so an effect that did
 * not happen shows as clearly as one that did. The texture values are shared by the whole process,
 * so the fixture sets them before a test and restores them after it.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Misc/MiscTestSupport.h"
#include "Tests/Runtime/Misc/PreferenceSandbox.h"
#include "Tests/Runtime/Serialize/TransferTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The key that choosing a level writes and loading reads; spelled out here so the tests can look
// at the preference without going through the settings.
constexpr const char* kPreference = "KorvaGraphicsQuality";

// The anisotropic mode and texture limit the textures were given.
std::string TextureValues()
{
    return "anisotropic " + std::to_string(Texture::GetAnisotropicFilteringMode()) + ", limit " +
           std::to_string(Texture::GetMasterTextureLimit());
}

// Values no quality level holds, so a level that was applied shows.
void SetUnappliedTextureValues()
{
    Texture::SetAnisotropicFilteringMode(7);
    Texture::SetMasterTextureLimit(7);
}

// Quality settings of a game with sandboxed preferences; the textures'
// global values go back to their defaults afterwards.
class QualitySettingsTest : public testing::Test
{
protected:
    QualitySettingsTest()
    {
        // The members are built before this body runs, so the sandbox has already redirected the
        // preference folder when the location is set.
        SetPlayerPrefsLocation("Test Company", "Quality", m_Preferences.GetFolder().GetPath());
        SetUnappliedTextureValues();
    }
    ~QualitySettingsTest() override
    {
        // The values are global and outlive the fixture; without this a later test would start
        // from the 7s or from the last level applied here.
        Texture::SetAnisotropicFilteringMode(1);
        Texture::SetMasterTextureLimit(0);
    }

    // Declared before the settings and so destroyed after them: the preference location is cleared
    // only once the settings are gone.
    PreferenceSandbox m_Preferences;
    QualitySettings settings{kCreateObjectUnregistered};
};

// One stored level record: nine 4-byte values, softVegetation, syncToVBL.
void StoredLevel(StoredBytes& bytes, const QualitySetting& level)
{
    // Nine values of 4 bytes and two of 1 make 38, the size the type tree test expects for a
    // level; padding from Align is not part of that 38.
    bytes.Int(level.pixelLightCount)
        .Int(level.shadows)
        .Int(level.shadowResolution)
        .Int(level.shadowCascades)
        .Float(level.shadowDistance)
        .Int(level.blendWeights)
        .Int(level.textureQuality)
        .Int(level.anisotropicTextures)
        .Int(level.antiAliasing)
        .Byte(level.softVegetation ? 1 : 0)
        .Byte(level.syncToVBL ? 1 : 0)
        .Align();
}

TEST_F(QualitySettingsTest, DefaultLevels)
{
    // One row per level in index order. The seventh and eighth columns are the texture limit and
    // the anisotropic mode: row 0 holds 1 and 0, which the texture check further down sees as
    // "anisotropic 0, limit 1".
    const QualitySetting expected[QualitySettings::kLevelCount] = {
        {0, 0, 0, 1, 30.0f, 1, 1, 0, 0, false, false}, {0, 0, 0, 1, 30.0f, 2, 0, 0, 0, false, false},
        {1, 1, 0, 1, 30.0f, 2, 0, 1, 0, false, false}, {2, 2, 1, 2, 100.0f, 2, 0, 1, 0, false, true},
        {3, 2, 2, 2, 150.0f, 4, 0, 2, 2, false, true}, {4, 2, 2, 4, 300.0f, 4, 0, 2, 2, false, true},
        {2, 1, 1, 1, 150.0f, 2, 0, 1, 2, false, true},
    };
    for (int32_t level = 0; level < QualitySettings::kLevelCount; ++level)
        EXPECT_EQ(settings.GetLevel(level), expected[level]) << level;
    EXPECT_EQ(settings.GetDefaultStandaloneQuality(), 3);
    // A new object is already at its standalone default, without any load step.
    EXPECT_EQ(settings.GetCurrentQualityLevel(), 3);
}

TEST_F(QualitySettingsTest, StoredLayoutPutsSoftVegetationBeforeSyncToVBL)
{
    TypeTree tree;
    BuildObjectTypeTree(settings, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "QualitySettings");
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_EQ(DescribeFields(tree), (std::vector<std::string>{
                                        "m_DefaultStandaloneQuality:int:4:800",
                                        "m_DefaultWebPlayerQuality:int:4:800",
                                        "m_EditorQuality:int:4:800",
                                        "Fastest:QualitySetting:38:8800",
                                        "Fast:QualitySetting:38:8800",
                                        "Simple:QualitySetting:38:8800",
                                        "Good:QualitySetting:38:8800",
                                        "Beautiful:QualitySetting:38:8800",
                                        "Fantastic:QualitySetting:38:8800",
                                        "WebPlayer:QualitySetting:38:8801",
                                    }));
    // Opens up one level as a sample. Its sizes add up to the 38 listed for the whole level above:
    // 9 * 4 + 2 * 1.
    EXPECT_EQ(DescribeFields(*FindTypeTreeNodeByPath(tree, "Good")), (std::vector<std::string>{
                                                                         "pixelLightCount:int:4:800",
                                                                         "shadows:int:4:800",
                                                                         "shadowResolution:int:4:800",
                                                                         "shadowCascades:int:4:800",
                                                                         "shadowDistance:float:4:800",
                                                                         "blendWeights:int:4:800",
                                                                         "textureQuality:int:4:800",
                                                                         "anisotropicTextures:int:4:800",
                                                                         "antiAliasing:int:4:800",
                                                                         "softVegetation:bool:1:800",
                                                                         "syncToVBL:bool:1:4800",
                                                                     }));
}

TEST_F(QualitySettingsTest, RoundTripInBothByteOrders)
{
    QualitySetting levels[QualitySettings::kLevelCount];
    for (int32_t level = 0; level < QualitySettings::kLevelCount; ++level)
    {
        // Light count and shadow distance depend on the index, so a level read into the wrong
        // place fails: level 3 gets 3 lights and distance 30. The two flags always differ from
        // each other, so swapping them fails as well.
        levels[level] = {level, 1, 2, 4, 10.0f * float(level), 2, 1, 2, 4, level % 2 == 0, level % 2 == 1};
    }
    const auto stored = [&](bool bigEndian)
    {
        StoredBytes bytes(bigEndian);
        // Three different numbers, so that the default quality checked below cannot have come from
        // one of its neighbours.
        bytes.Int(5).Int(2).Int(1);
        for (const QualitySetting& level : levels)
            StoredLevel(bytes, level);
        return bytes.Get();
    };
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        QualitySettings loaded(kCreateObjectUnregistered);
        const Bytes bytes = stored(bigEndian);
        // The read has to consume every byte; a field too few or too many would show here even if
        // the values looked right.
        EXPECT_EQ(ReadObject(loaded, bytes, bigEndian), static_cast<int>(bytes.size()));
        EXPECT_EQ(loaded.GetDefaultStandaloneQuality(), 5);
        for (int32_t level = 0; level < QualitySettings::kLevelCount; ++level)
            EXPECT_EQ(loaded.GetLevel(level), levels[level]) << level;
        // Writing gives little-endian bytes whichever order was read, so both rounds compare with
        // the same form.
        EXPECT_EQ(WriteObject(loaded), stored(false));
    }
}

TEST_F(QualitySettingsTest, StoredCountsBecomeAllowedValues)
{
    const struct
    {
        // A count becomes the largest of 1, 2 and 4 that does not exceed it, and at least 1: 3
        // gives 2, 7 gives 4, and 0 and -5 give 1.
        int32_t stored;
        int32_t expected;
    } rows[] = {{3, 2}, {0, 1}, {7, 4}, {-5, 1}, {1, 1}, {2, 2}, {4, 4}};
    for (const auto& row : rows)
    {
        StoredBytes bytes;
        bytes.Int(3).Int(3).Int(3);
        // Both counts get the same stored number in every level, so one row tests both fields and
        // no level can be skipped.
        for (int32_t level = 0; level < QualitySettings::kLevelCount; ++level)
            StoredLevel(bytes, {0, 0, 0, row.stored, 1.0f, row.stored, 0, 0, 0, false, false});
        QualitySettings loaded(kCreateObjectUnregistered);
        ReadObject(loaded, bytes.Get(), false);
        // Same order as in a real load: the values are read first and brought into range
        // afterwards.
        loaded.CheckConsistency();
        for (int32_t level = 0; level < QualitySettings::kLevelCount; ++level)
        {
            EXPECT_EQ(loaded.GetLevel(level).blendWeights, row.expected) << row.stored;
            EXPECT_EQ(loaded.GetLevel(level).shadowCascades, row.expected) << row.stored;
        }
    }
}

TEST_F(QualitySettingsTest, ChoosingALevelClampsStoresAndAppliesItsTextures)
{
    const struct
    {
        // Requests are clamped to 0 through 5. The WebPlayer level has index 6, yet a request for
        // 9 ends at 5 and not there. Each row also picks a level other than the one in use (3, 5,
        // 0, 2, then 0), because choosing the level in use does nothing.
        int32_t requested;
        int32_t chosen;
        const char* textures;
    } rows[] = {
        {9, 5, "anisotropic 2, limit 0"},
        {0, 0, "anisotropic 0, limit 1"},
        {2, 2, "anisotropic 1, limit 0"},
        {-4, 0, "anisotropic 0, limit 1"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.requested);
        // The textures and the dirty state are reset for each row, so the checks below speak of
        // this one call and not of the row before.
        SetUnappliedTextureValues();
        settings.ClearDirtyAfterRead();
        settings.SetCurrentQuality(row.requested);
        EXPECT_EQ(settings.GetCurrentQualityLevel(), row.chosen);
        // The fallback of -1 is no valid level, so a preference that was not written cannot pass.
        EXPECT_EQ(PlayerPrefs::GetInt(kPreference, -1), row.chosen);
        EXPECT_EQ(TextureValues(), row.textures);
        EXPECT_NE(settings.GetFlags() & 1u, 0u);
    }
}

TEST_F(QualitySettingsTest, ChoosingTheLevelInUseWritesAndAppliesNothing)
{
    // New settings already stand at 3, so the level is first moved away (8 is clamped to 5) and
    // then set to 3 by a real change. Only after the traces of both calls are wiped is 3 chosen
    // again.
    settings.SetCurrentQuality(8);
    settings.SetCurrentQuality(3);
    PlayerPrefs::DeleteAll();
    SetUnappliedTextureValues();
    settings.SetCurrentQuality(3);
    EXPECT_FALSE(PlayerPrefs::HasKey(kPreference));
    EXPECT_EQ(TextureValues(), "anisotropic 7, limit 7");
}

TEST_F(QualitySettingsTest, LoadTakesTheStoredPreferenceClamped)
{
    const struct
    {
        bool hasPreference;
        int32_t preference;
        int32_t level;
    } rows[] = {{true, -3, 0}, {true, 9, 5}, {true, 1, 1}, {false, 0, 4}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.preference);
        // Gives every row the same start. The row without a preference expects this 4, not the
        // default of 3, since loading then keeps the current level. The call also writes a
        // preference, which is why the preferences are emptied right after it.
        settings.SetCurrentQuality(4);
        PlayerPrefs::DeleteAll();
        if (row.hasPreference)
        {
            ASSERT_TRUE(PlayerPrefs::SetInt(kPreference, row.preference));
        }
        SetUnappliedTextureValues();
        settings.AfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(settings.GetCurrentQualityLevel(), row.level);
        const QualitySetting& chosen = settings.GetLevel(row.level);
        // Loading applies the textures even when the level stays the same, as in the last row;
        // SetCurrentQuality does not.
        EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), chosen.anisotropicTextures);
        EXPECT_EQ(Texture::GetMasterTextureLimit(), chosen.textureQuality);
        // Loading never writes the preference.
        EXPECT_EQ(PlayerPrefs::HasKey(kPreference), row.hasPreference);
    }
}

TEST_F(QualitySettingsTest, ScriptSettersChangeOnlyTheCurrentLevel)
{
    settings.SetCurrentQuality(1);
    PlayerPrefs::DeleteAll();
    SetUnappliedTextureValues();
    // A copy, so it keeps the values from before the setters run.
    const QualitySetting fast = settings.GetLevel(QualitySettings::kFast);
    settings.SetPixelLightCount(7);
    settings.SetShadowCascades(3);
    settings.SetShadowDistance(-2.0f);
    settings.SetSoftVegetation(true);
    EXPECT_EQ(settings.GetCurrentPixelLightCount(), 7);
    // Stored unchecked.
    EXPECT_EQ(settings.GetCurrent().shadowCascades, 3);
    // The negative distance is kept as given, with no clamping in the setter.
    EXPECT_EQ(settings.GetCurrent().shadowDistance, -2.0f);
    EXPECT_TRUE(settings.GetCurrent().softVegetation);
    EXPECT_EQ(fast.pixelLightCount, 0);
    // Every level but 1, the current one, is compared with newly built settings.
    for (int32_t level : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(settings.GetLevel(level).pixelLightCount,
                  QualitySettings(kCreateObjectUnregistered).GetLevel(level).pixelLightCount);
    // The setters change the level in memory only: no preference is written and the textures keep
    // the 7s.
    EXPECT_FALSE(PlayerPrefs::HasKey(kPreference));
    EXPECT_EQ(TextureValues(), "anisotropic 7, limit 7");
}
} // namespace
