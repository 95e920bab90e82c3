#include "Tests/Player/Executable/PlayerProcess.h"

#include <gtest/gtest.h>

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
    for (const char* entry : {"mainData", "lib", "etc", "korva"})
        player.LinkDataFile(entry, std::string(KORVA_DESTROY_GAME_FOLDER) + "/" + entry);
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
