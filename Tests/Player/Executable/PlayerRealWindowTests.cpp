#include "Tests/Player/Executable/PlayerProcess.h"
#include "Tests/Player/Executable/SampleScreenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// xvfb-run gives this program a 1280 x 1024 X screen; SDL's offscreen driver
// would report a 1024 x 768 desktop instead. The game's default 1024 x 768
// window fits on it, and the picture fills the window.
TEST(PlayerRealWindowTest, TheSampleGameRunsInAWindowOnTheXDisplay)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run through ctest, which starts xvfb-run)";
    PlayerProcess player(PlayerProcess::Video::kDisplay);
    player.LinkWholeSample();
    {
        ScopedEnvironment frames("KORVA_SAMPLE_FRAMES", "30");
        player.Start({"-silent-crashes"});
    }
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    const std::string log = player.ReadLog();
    EXPECT_NE(log.find("desktop: 1280x1024"), std::string::npos) << log;
    EXPECT_NE(log.find("Cleanup player"), std::string::npos) << log;

    SampleScreenshot shot;
    ASSERT_TRUE(shot.Load(player.DataPath("sample-screenshot.png"))) << "no screenshot\n" << log;
    EXPECT_EQ(shot.GetWidth(), 1024);
    EXPECT_EQ(shot.GetHeight(), 768);
    ExpectWholeSampleScene(shot);
}
} // namespace
