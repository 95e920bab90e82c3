#include "Tests/PlatformDependent/Player/Executable/PlayerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// The player on a level whose scripts destroy their own components and game
// objects from OnDisable and OnEnable (DestroyGame/DestroyCases.cs): each
// case says what it saw, the game quits by itself, and the process ends with
// 0. A use of freed memory ends the sanitized player with a report instead.
TEST(PlayerExecutableTest, ScriptsDestroyingThemselvesFromOnDisableAndOnEnableEndCleanly)
{
    PlayerProcess player;
    // The sample's runtime, libraries and resources, without its level and
    // its scripts.
    for (const char* entry : {"etc", "korva"})
        player.LinkSampleEntry(entry);
    for (const auto& entry : std::filesystem::directory_iterator(KORVA_SAMPLE_DATA_FOLDER "/lib"))
    {
        const std::string name = entry.path().filename().string();
        if (name != "SampleGameScripts.dll")
            player.LinkDataFile("lib/" + name, entry.path().string());
    }
    player.LinkDataFile("mainData", KORVA_DESTROY_GAME_FOLDER "/mainData");
    player.LinkDataFile("lib/DestroyGameScripts.dll", KORVA_DESTROY_GAME_FOLDER "/DestroyGameScripts.dll");
    player.Start();
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();

    const std::string log = player.ReadLog();
    for (const char* text :
         {"DestroyCases: deactivated and destroyed True", "DestroyCases: destroy asked",
          "DestroyCases: destroyed twice from OnDisable", "DestroyCases: disabled and destroyed True",
          "DestroyCases: enabled and destroyed True", "DestroyCases: survivors 1"})
    {
        EXPECT_NE(log.find(text), std::string::npos) << "\"" << text << "\" missing in:\n" << log;
    }
}
} // namespace
