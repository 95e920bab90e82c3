#include "Tests/PlatformDependent/Player/Executable/PlayerProcess.h"
#include "Tests/PlatformDependent/Player/Executable/SampleScreenshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Each text is found in the log after the one before it.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts)
{
    size_t from = 0;
    for (const std::string& text : texts)
    {
        const size_t at = log.find(text, from);
        ASSERT_NE(at, std::string::npos) << "\"" << text << "\" missing or out of order in:\n" << log;
        from = at + text.size();
    }
}

TEST(PlayerExecutableTest, WithoutADataFolderItSaysSoAndEndsWithCode1)
{
    // A "Data" folder without "mainData" is no data folder.
    PlayerProcess player;
    player.Start();
    EXPECT_EQ(player.Wait(), 1);
    const std::string errors = player.ReadStandardError();
    ExpectInOrder(errors,
                  {"Data folder not found", "Details:", "There should be 'Data' folder next to the executable"});
}

TEST(PlayerExecutableTest, AScriptingRuntimeLackingEntryPointsIsFatalAfterOneLinePerName)
{
    PlayerProcess player;
    for (const char* entry : {"mainData", "lib", "etc", "korva/wrap_oal.dll"})
        player.LinkSampleEntry(entry);
    player.LinkDataFile("korva/mono-1-vc.dll", KORVA_FAKE_MONO_LIBRARY);
    player.Start({"-silent-crashes"});
    EXPECT_EQ(player.Wait(), 1);
    const std::string log = player.ReadLog();
    EXPECT_NE(log.find("mono: function mono_jit_init not found"), std::string::npos) << log;
    EXPECT_NE(log.find("mono: function mono_image_get_name not found"), std::string::npos) << log;
    ExpectInOrder(log, {"not found", "Failed to load mono"});
    EXPECT_NE(player.ReadStandardError().find("Failed to load mono"), std::string::npos);
    EXPECT_EQ(log.find("Player: init engine"), std::string::npos) << "the engine never starts";
}

TEST(PlayerExecutableTest, TheSampleGameStartsRunsAndEndsCleanlyOnSigterm)
{
    PlayerProcess player;
    player.LinkWholeSample();
    player.Start();
    ASSERT_TRUE(player.WaitForLogText("Player: first frame")) << player.ReadLog() << player.ReadStandardError();
    player.Signal(SIGTERM);
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    ExpectInOrder(player.ReadLog(), {"Player: init engine", "D3D9 initialization failed, using OpenGL",
                                     "Player: running", "SampleMover: started on Orbiter", "Player: first frame",
                                     "SampleMover: OnApplicationQuit", "Cleanup player", "Player: shutting down"});
}

TEST(PlayerExecutableTest, TheSampleScriptRunsItsFramesWritesAScreenshotAndQuits)
{
    PlayerProcess player;
    player.LinkWholeSample();
    {
        ScopedEnvironment frames("KORVA_SAMPLE_FRAMES", "30");
        player.Start();
    }
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    // The script's speed and target are the values stored with the scene
    // (its class says 45 and no target).
    ExpectInOrder(player.ReadLog(),
                  {"SampleMover: started on Orbiter, orbiting Pedestal at 30 degrees a second", "SampleMover: frame 30",
                   "SampleMover: OnApplicationQuit", "Player: shutting down"});
    EXPECT_EQ(player.ReadLog().find("Failed to capture screen shot"), std::string::npos);

    // A PNG file of the window's size in the data folder, showing the level
    // over the whole window: the game's default 1024 x 768 window is cut to
    // 95 % of the offscreen driver's 1024 x 768 screen.
    SampleScreenshot shot;
    ASSERT_TRUE(shot.Load(player.DataPath("sample-screenshot.png"))) << "no screenshot";
    EXPECT_EQ(shot.GetWidth(), 972);
    EXPECT_EQ(shot.GetHeight(), 729);
    ExpectWholeSampleScene(shot);
}

TEST(PlayerExecutableTest, ALogThatCannotBeWrittenGoesToStandardErrorAndThePlayerGoesOn)
{
    PlayerProcess player;
    player.LinkWholeSample();
    // A folder where the log belongs: it can neither be deleted nor written.
    std::filesystem::create_directory(player.DataPath("output_log.txt"));
    player.Start();
    ASSERT_TRUE(player.WaitForStandardErrorText("Player: first frame")) << player.ReadStandardError();
    player.Signal(SIGTERM);
    EXPECT_EQ(player.Wait(), 0) << player.ReadStandardError();
    ExpectInOrder(player.ReadStandardError(), {"Cannot write the player log", "Player: init engine", "Cleanup player"});
}
} // namespace
