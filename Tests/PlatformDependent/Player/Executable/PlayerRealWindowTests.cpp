/*
 * Runs the sample game as a separate player process on a real X display, waits until its log
 * reports the first frame, ends it with a signal and checks its exit code and log.
 */
#include "Tests/PlatformDependent/Player/Executable/PlayerProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace
{
// xvfb-run gives this program a 1280 x 1024 X screen; SDL's offscreen driver
// would report a 1024 x 768 desktop instead.
TEST(PlayerRealWindowTest, TheSampleGameRunsInAWindowOnTheXDisplay)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run through ctest, which starts xvfb-run)";
    PlayerProcess player(PlayerProcess::Video::kDisplay);
    player.LinkWholeSample();
    player.Start({"-silent-crashes"});
    ASSERT_TRUE(player.WaitForLogText("Player: first frame")) << player.ReadLog() << player.ReadStandardError();
    // The signal's default action would kill the process, so exit code 0 shows that the player
    // turned it into an ordinary quit.
    player.Signal(SIGTERM);
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    const std::string log = player.ReadLog();
    EXPECT_NE(log.find("desktop: 1280x1024"), std::string::npos) << log;
    EXPECT_NE(log.find("Cleanup player"), std::string::npos) << log;
}
} // namespace
