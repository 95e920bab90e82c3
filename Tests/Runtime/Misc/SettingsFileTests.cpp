/*
 * Takes four managers through a whole stored file: hand-written bytes become objects, the objects
 * are written into a file in memory, and the reader makes new objects from it. Those must write
 * the same bytes again before their load steps run. Afterwards the test checks what the load steps
 * derived, such as the preference path and the current quality level. It runs for several file
 * versions and both byte orders, with preferences kept in a temporary folder.
 */
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/Misc/MiscTestSupport.h"
#include "Tests/Runtime/Misc/PreferenceSandbox.h"
#include "Tests/Runtime/Serialize/TransferTestSupport.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// One manager as "mainData" stores it: its class and hand-written stored
// bytes with values apart from the defaults.
struct StoredManager
{
    ClassID classID;
    Bytes bytes;
};

// The order matters twice: the test picks the loaded managers by index, and it runs their load
// steps in this order, so the player settings come before the quality settings.
std::vector<StoredManager> StoredManagers()
{
    StoredBytes quality;
    quality.Int(4).Int(2).Int(1);
    for (int32_t level = 0; level < QualitySettings::kLevelCount; ++level)
    {
        // The shadow distance is 50 plus the index, so the level in use can be recognised by it:
        // 53 belongs to level 3.
        quality.Int(level).Int(2).Int(1).Int(2).Float(50.0f + float(level)).Int(4).Int(level % 2).Int(2).Int(0);
        quality.Byte(1).Byte(0).Align();
    }
    return {
        {PlayerSettings::kClassID, StoredBytes()
                                       .String("Acme")
                                       .String("Rocket")
                                       .Int(800)
                                       .Int(600)
                                       .Int(640)
                                       .Int(480)
                                       .Int(0)
                                       .Byte(1)
                                       .Byte(0)
                                       .Byte(1)
                                       .Byte(0)
                                       .Byte(0)
                                       .Align()
                                       .Int(1)
                                       .Int(2)
                                       .Int(21)
                                       .Int(3)
                                       .Get()},
        {TimeManager::kClassID, StoredBytes().Float(0.01f).Float(0.5f).Get()},
        {BuildSettings::kClassID,
         StoredBytes().Int(2).String("Assets/Start.scene").String("Assets/End.scene").Int(0).String("7.3.4a12").Get()},
        {QualitySettings::kClassID, quality.Get()},
    };
}

// One file format to test; swapped selects the big-endian form, as the test names below show.
struct FileCase
{
    int version;
    bool swapped;
};

class SettingsFile : public testing::TestWithParam<FileCase>
{
protected:
    // Has to exist before the player settings are loaded, because their load step leads to a
    // preference path inside this folder.
    PreferenceSandbox m_Preferences;
};

// The managers are written into a file by the engine's own write transfer,
// read back by the file reader and loaded as the start-up loads them.
TEST_P(SettingsFile, ManagersRoundTripThroughAStoredFile)
{
    const std::vector<StoredManager> managers = StoredManagers();
    SerializedFileWriter writer(GetParam().version, GetParam().swapped);
    for (size_t i = 0; i < managers.size(); ++i)
    {
        ObjectPtr<Object> source(CreateObjectOfClass(managers[i].classID, 0, kCreateObjectUnregistered));
        // The hand-written bytes are little-endian in every case; only the file built from the
        // objects changes its byte order. The count must match so that no stored byte is left
        // unread.
        ASSERT_EQ(ReadObject(*source, managers[i].bytes, false), int(managers[i].bytes.size()));
        // Identifiers start at 1, so the manager at index 0 is object 1; the reader below asks for
        // the same numbers.
        writer.AddEngineObject(int32_t(i + 1), *source);
    }
    const Bytes file = writer.Build();

    SerializedFile reader;
    ASSERT_TRUE(reader.OpenFromMemory("mainData", file.data(), int(file.size()), 0));
    std::vector<ObjectPtr<Object>> loaded;
    for (size_t i = 0; i < managers.size(); ++i)
    {
        loaded.emplace_back(reader.ReadStoredObject(int32_t(i + 1), 0, kCreateObjectUnregistered));
        ASSERT_NE(loaded.back(), nullptr);
        EXPECT_EQ(loaded.back()->QueryClassID(), managers[i].classID);
        // Compared before the load steps, because those may change values, as when a time step or
        // a level count is brought into range.
        EXPECT_EQ(WriteObject(*loaded.back()), managers[i].bytes) << loaded.back()->GetClassName();
        loaded.back()->CheckConsistency();
        loaded.back()->AfterLoad(kAfterLoadFromFile);
    }

    // What each manager's load step derives from what it read.
    const auto& player = static_cast<const PlayerSettings&>(*loaded[0]);
    EXPECT_EQ(player.GetProductName(), "Rocket");
    // Storing a value shows that the location set by the load step can really be written to.
    EXPECT_TRUE(PlayerPrefs::SetInt("check", 1));
    EXPECT_EQ(GetPlayerPrefsFilePath(), m_Preferences.GetFolder().GetPath() + "/korva/PlayerPrefs/" +
                                            EncodePlayerPrefsFileName("Acme", "Rocket"));
    const auto& time = static_cast<const TimeManager&>(*loaded[1]);
    EXPECT_EQ(time.GetFixedDeltaTime(), 0.01f);
    EXPECT_EQ(time.GetTimeScale(), 0.5f);
    const auto& build = static_cast<const BuildSettings&>(*loaded[2]);
    // The index counts from 0 and the second stored scene is at 1, yet its file is level0: the
    // number in the name is one behind the index.
    EXPECT_EQ(build.GetLevelFileName(1), "level0");
    EXPECT_EQ(build.GetVersionNumber(), 0x07344012);
    const auto& quality = static_cast<const QualitySettings&>(*loaded[3]);
    // The file names 4 as the standalone default, but the level is 3. No quality preference is
    // stored in the sandbox, so loading keeps the level at which a new object starts.
    EXPECT_EQ(quality.GetCurrentQualityLevel(), 3);
    EXPECT_EQ(quality.GetCurrent().shadowDistance, 53.0f);
}

INSTANTIATE_TEST_SUITE_P(Versions, SettingsFile,
                         testing::Values(FileCase{6, false}, FileCase{6, true}, FileCase{5, false}, FileCase{4, true}),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             // The test library needs a distinct name of plain letters and digits
                             // for each case, for example Version4BigEndian.
                             return "Version" + std::to_string(info.param.version) +
                                    (info.param.swapped ? "BigEndian" : "LittleEndian");
                         });
} // namespace
