#include "Tests/Player/Executable/PlayerProcess.h"
#include "Tests/Player/Executable/SampleScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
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

// The reports of engine code in a log, each as its position line and the two
// lines before it: every report ends with the position of its source file. A
// script's Debug.Log lines carry the bindings' position, which names no
// source file.
// Red, green and blue of the colour a script wrote after that text as
// "RGBA(r, g, b, a)"; all -1 when the text is missing.
std::array<float, 3> LoggedColour(const std::string& log, const std::string& text)
{
    std::array<float, 3> colour = {-1, -1, -1};
    const size_t at = log.find(text);
    if (at != std::string::npos)
        std::sscanf(log.c_str() + at + text.size(), "RGBA(%f, %f, %f", &colour[0], &colour[1], &colour[2]);
    return colour;
}

std::vector<std::string> EngineReports(const std::string& log)
{
    static const std::regex kEnginePosition(R"(\(Filename: [^ )]*\.(cpp|h) Line: \d+\))");
    std::vector<std::string> reports;
    std::string lines[3];
    size_t lineStart = 0;
    while (lineStart < log.size())
    {
        const size_t lineEnd = std::min(log.find('\n', lineStart), log.size());
        lines[0] = std::move(lines[1]);
        lines[1] = std::move(lines[2]);
        lines[2] = log.substr(lineStart, lineEnd - lineStart);
        if (std::regex_search(lines[2], kEnginePosition))
            reports.push_back(lines[0] + "\n" + lines[1] + "\n" + lines[2]);
        lineStart = lineEnd + 1;
    }
    return reports;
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

// A library that cannot be loaded, or lacks entry points, ends the start with
// the library's fatal error and each reason, in the log and under the
// details the person is shown (standard error with -silent-crashes).
TEST(PlayerExecutableTest, ALibraryThatDoesNotLoadIsFatalWithItsReasonsAmongTheDetails)
{
    // A null library is the sample's; an empty path leaves the library out.
    const struct
    {
        const char* what;
        const char* monoLibrary;
        const char* audioLibrary;
        const char* fatal;
        std::vector<std::string> reasons;
    } cases[] = {
        {"the scripting runtime lacks two entry points",
         KORVA_FAKE_MONO_LIBRARY,
         nullptr,
         "Failed to load mono",
         {"mono: function mono_jit_init not found", "mono: function mono_image_get_name not found"}},
        {"the audio library lacks two entry points",
         nullptr,
         KORVA_FAKE_OPENAL_LIBRARY,
         "Failed to load OpenAL",
         {"OpenAL function alBufferData not found", "OpenAL function alcOpenDevice not found"}},
        {"there is no audio library", nullptr, "", "Failed to load OpenAL", {"LoadOpenAL: failed to load from "}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerProcess player;
        for (const char* entry : {"mainData", "lib", "etc"})
            player.LinkSampleEntry(entry);
        const std::pair<const char*, const char*> libraries[] = {{"korva/mono-1-vc.dll", c.monoLibrary},
                                                                 {"korva/wrap_oal.dll", c.audioLibrary}};
        for (const auto& [entry, library] : libraries)
        {
            if (library == nullptr)
                player.LinkSampleEntry(entry);
            else if (*library != '\0')
                player.LinkDataFile(entry, library);
        }
        player.Start({"-silent-crashes"});
        EXPECT_EQ(player.Wait(), 1);

        std::vector<std::string> logged = c.reasons;
        logged.push_back(c.fatal);
        const std::string log = player.ReadLog();
        ExpectInOrder(log, logged);
        EXPECT_EQ(log.find("Player: init engine"), std::string::npos) << "the engine never starts";
        std::vector<std::string> shown = {c.fatal, "Details:"};
        shown.insert(shown.end(), c.reasons.begin(), c.reasons.end());
        ExpectInOrder(player.ReadStandardError(), shown);
    }
}

TEST(PlayerExecutableTest, TheSampleGameStartsRunsAndEndsCleanlyOnSigterm)
{
    PlayerProcess player;
    player.LinkWholeSample();
    player.Start();
    ASSERT_TRUE(player.WaitForLogText("Player: first frame")) << player.ReadLog() << player.ReadStandardError();
    player.Signal(SIGTERM);
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    const std::string log = player.ReadLog();
    ExpectInOrder(log, {"Player: init engine", "d3d: no D3D9 installed", "D3D9 initialization failed, using OpenGL",
                        "Player: running", "SampleMover: started on Orbiter", "Player: first frame",
                        "SampleMover: OnApplicationQuit", "Cleanup player", "Player: shutting down"});
    // Nothing went wrong, so the engine reported nothing.
    EXPECT_EQ(EngineReports(log), std::vector<std::string>{});
}

// The in-memory Direct3D 9 device the environment asks for runs the whole
// game: it draws no picture, but every frame goes through its frame calls,
// its programs, stage shaders and buffers, as on the installed runtime.
TEST(PlayerExecutableTest, TheSampleRunsAHundredFramesOnTheInMemoryDirect3DDevice)
{
    PlayerProcess player;
    player.LinkWholeSample();
    {
        ScopedEnvironment device("KORVA_D3D9", "memory");
        ScopedEnvironment frames("KORVA_SAMPLE_FRAMES", "100");
        player.Start();
    }
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    const std::string log = player.ReadLog();
    ExpectInOrder(log, {"Player: init engine", "Direct3D:", "Player: running", "SampleMover: frame 30",
                        "SampleMover: frame 60", "SampleMover: frame 90", "SampleMover: OnApplicationQuit",
                        "Player: shutting down"});
    EXPECT_EQ(log.find("using OpenGL"), std::string::npos) << log;
    EXPECT_EQ(log.find("SampleMover: frame 120"), std::string::npos) << "the game quits after frame 100";
    // Nothing went wrong, so the engine reported nothing.
    EXPECT_EQ(EngineReports(log), std::vector<std::string>{});
}

// A close asked while the player is still starting waits for the start to
// finish, then ends the game the way a close after start-up does.
TEST(PlayerExecutableTest, AQuitSignalDuringStartUpClosesCleanlyOnceStarted)
{
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        PlayerProcess player;
        player.LinkWholeSample();
        player.Start();
        // Printed once the scripting runtime has started, before the graphics
        // device, the window and the first level.
        ASSERT_TRUE(player.WaitForLogText("Player: init engine")) << player.ReadLog() << player.ReadStandardError();
        player.Signal(signal);
        EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
        ExpectInOrder(player.ReadLog(), {"Player: init engine", "Player: running", "SampleMover: OnApplicationQuit",
                                         "Cleanup player", "Player: shutting down"});
    }
}

TEST(PlayerExecutableTest, TheSampleScriptRunsItsFramesWritesAScreenshotAndQuits)
{
    PlayerProcess player;
    player.LinkWholeSample();
    {
        ScopedEnvironment frames("KORVA_SAMPLE_FRAMES", "32");
        player.Start();
    }
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    // The script's speed and target are the values stored with the scene
    // (its class says 45 and no target). The platform's clip reaches its
    // event at 1 s of game time, which runs at 30 frames a second here.
    ExpectInOrder(player.ReadLog(), {"SampleMover: started on Orbiter, orbiting Pedestal at 30 degrees a second",
                                     "SampleMover: frame 30", "SamplePlatform: at the top, visit 1, frame 31",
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

    // The camera's GUI layer: the logo's blue square inside its white frame
    // in the top right corner, and in the top left the ball's hit counter,
    // whose H stands white on the sky between its two stems.
    const std::array<int, 3> logo = shot.At(904, 73);
    const std::array<int, 3> frame = shot.At(874, 73);
    EXPECT_GT(logo[2], logo[0] + 120) << "the logo's blue";
    EXPECT_GT(frame[0] + frame[1] + frame[2], 3 * 240) << "the logo's frame";
    const std::array<int, 3> counterStem = shot.At(20, 32);
    const std::array<int, 3> counterGap = shot.At(24, 32);
    EXPECT_GT(counterStem[0] + counterStem[1] + counterStem[2], 3 * 240) << "the counter's H";
    EXPECT_LT(counterGap[0], counterGap[2] - 40) << "the sky inside the H";
    // The counter's GUI text holds the last hit the ball logged.
    const std::string hitLog = player.ReadLog();
    const size_t lastHit = hitLog.rfind("SampleBall: hit ");
    ASSERT_NE(lastHit, std::string::npos) << hitLog;
    const int hits = std::atoi(hitLog.c_str() + lastHit + std::strlen("SampleBall: hit "));
    EXPECT_GE(hits, 1);
    const char* const reads = "SampleBall: the counter reads HITS: ";
    const size_t counter = hitLog.find(reads);
    ASSERT_NE(counter, std::string::npos) << hitLog;
    EXPECT_EQ(std::atoi(hitLog.c_str() + counter + std::strlen(reads)), hits);

    // The sun's soft shadows: left of the crate on the pedestal's back right
    // corner its top is much darker than where the sun reaches it.
    const std::array<int, 3> shadowed = shot.At(shot.GetWidth() * 534 / 972, shot.GetHeight() * 345 / 729);
    const std::array<int, 3> lit = shot.At(shot.GetWidth() * 470 / 972, shot.GetHeight() * 345 / 729);
    const int shadowedBrightness = shadowed[0] + shadowed[1] + shadowed[2];
    const int litBrightness = lit[0] + lit[1] + lit[2];
    EXPECT_GT(lit[0], lit[2] + 20) << "the pedestal's top";
    EXPECT_LT(shadowedBrightness * 2, litBrightness)
        << "in the shadow " << shadowedBrightness << ", lit " << litBrightness;

    // After 31 frames of a 30th of a second the bobbing platform is near the
    // top of its path: its blue side stands where the ground shows while it
    // is at its lowest.
    const std::array<int, 3> high = shot.At(300, 232);
    const std::array<int, 3> low = shot.At(300, 300);
    EXPECT_GT(high[2], high[0] + 60) << "the platform near the top";
    EXPECT_LT(low[2], low[0] + 20) << "the ground below it";

    // The lamp high on the left shows its lens flare, faded in over the
    // first frames: its glow is nearly white where the lamp stands, and the
    // flare's first smaller image, a quarter of the way towards the middle
    // of the view, is brighter than the sky beside it at the same height.
    const std::array<int, 3> glow = shot.At(shot.GetWidth() * 261 / 972, shot.GetHeight() * 118 / 729);
    EXPECT_TRUE(glow[0] > 230 && glow[1] > 230 && glow[2] > 230) << "the lamp's glow is " << Describe(glow);
    const std::array<int, 3> image = shot.At(shot.GetWidth() * 318 / 972, shot.GetHeight() * 179 / 729);
    const std::array<int, 3> sky = shot.At(shot.GetWidth() * 450 / 972, shot.GetHeight() * 179 / 729);
    EXPECT_GT(image[0] + image[1] + image[2], sky[0] + sky[1] + sky[2] + 60)
        << "the flare's image " << Describe(image) << " beside the sky " << Describe(sky);

    // The pyramid its script built pulses between red and blue: read back
    // from its material at frames 10 and 30, then as drawn at frame 32.
    const std::string log = player.ReadLog();
    EXPECT_NE(log.find("SamplePyramid: built 18 vertices, 6 triangles"), std::string::npos) << log;
    const std::array<float, 3> early = LoggedColour(log, "SamplePyramid: frame 10, colour ");
    const std::array<float, 3> late = LoggedColour(log, "SamplePyramid: frame 30, colour ");
    EXPECT_GT(early[0], early[2] + 0.5f) << "red at a third of a second";
    EXPECT_NEAR(early[1], 0.15f, 0.001f);
    EXPECT_LT(late[0], early[0] - 0.2f) << "less red a second later";
    EXPECT_GT(late[2], early[2] + 0.2f) << "and more blue";
    const std::array<int, 3> pyramid = shot.At(850, 480);
    EXPECT_GT(pyramid[2], pyramid[0] + 10) << "bluish at frame 32";
    EXPECT_GT(pyramid[0], pyramid[1] + 30) << "with red in it, little green";

    // The camera's script draws a magenta sight over the upper left quarter
    // point of the picture after every render; ten pixels off both its
    // arms the level shows.
    const std::array<int, 3> sight = shot.At(972 / 4, 729 / 4);
    EXPECT_TRUE(sight[0] > 200 && sight[1] < 60 && sight[2] > 200) << "the sight is not magenta";
    const std::array<int, 3> beside = shot.At(972 / 4 + 10, 729 / 4 + 10);
    EXPECT_FALSE(beside[0] > 200 && beside[1] < 60 && beside[2] > 200) << "beside the sight";
    EXPECT_NE(log.find("SampleView: quality Good (3)"), std::string::npos) << log;

    // The camera's script draws a GUI box on the left with a grey "Pause"
    // button in it, its text light on the button's dark middle.
    const std::array<int, 3> button = shot.At(30, 124);
    EXPECT_TRUE(std::abs(button[0] - button[2]) < 12 && button[0] > 50 && button[0] < 110)
        << "the button is " << Describe(button);
    int lightText = 0;
    for (int y = 100; y < 118; ++y)
        for (int x = 50; x < 110; ++x)
            lightText += shot.At(x, y)[1] > 180 ? 1 : 0;
    EXPECT_GT(lightText, 10) << "no text on the button";

    // The skinned tentacle's script bends its tip bone to the left: near a
    // second its purple tip lies far left of the joint, and where the upper
    // half would stand unbent the ground shows.
    EXPECT_NE(log.find("SampleTentacle: frame 30, tip bent 69 degrees"), std::string::npos) << log;
    const auto purple = [](const std::array<int, 3>& c) { return c[0] > c[1] + 40 && c[2] > c[1] + 40; };
    const std::array<int, 3> bentTip = shot.At(80, 380);
    const std::array<int, 3> unbentTip = shot.At(205, 320);
    EXPECT_TRUE(purple(bentTip)) << "left of the joint is " << Describe(bentTip) << ", not the bent tip";
    EXPECT_FALSE(purple(unbentTip)) << "above the joint is " << Describe(unbentTip) << ", the tip unbent";

    // The poster on the left shows the checked picture its script downloaded
    // from the data folder: red squares and light ones.
    EXPECT_NE(log.find("SamplePoster: showing poster.png, 64 x 64"), std::string::npos) << log;
    int red = 0;
    int light = 0;
    for (int y = 230; y < 300; y += 2)
    {
        for (int x = 70; x < 150; x += 2)
        {
            const std::array<int, 3> c = shot.At(x, y);
            red += c[0] > c[1] + 80 && c[0] > c[2] + 80 ? 1 : 0;
            light += c[0] > 150 && c[1] > 150 && c[2] > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 200) << "red squares on the poster";
    EXPECT_GT(light, 200) << "light squares on the poster";

    // Low hills before the pedestal, drawn by the engine's terrain script
    // from the data the hills' script made, green in the sun; over the
    // higher one hop the yellow sparks its emitter's script emits in bursts.
    EXPECT_NE(log.find("SampleHills: 33 x 33 heights, 1 levels above the finest"), std::string::npos) << log;
    EXPECT_NE(log.find("SampleBursts: burst 2, "), std::string::npos) << log;
    int grass = 0;
    for (int y = 560; y < 650; y += 2)
    {
        for (int x = 300; x < 700; x += 2)
        {
            const std::array<int, 3> c = shot.At(x, y);
            grass += c[1] > c[0] + 40 && c[1] > c[2] + 40 ? 1 : 0;
        }
    }
    int sparks = 0;
    for (int y = 400; y < 540; y += 2)
    {
        for (int x = 300; x < 560; x += 2)
        {
            const std::array<int, 3> c = shot.At(x, y);
            sparks += c[0] > 200 && c[1] > 200 && c[2] < 160 ? 1 : 0;
        }
    }
    EXPECT_GT(grass, 6000) << "green hills";
    EXPECT_GT(sparks, 300) << "yellow sparks over the hills";
}

// The camera's script counts the game's starts in the player preferences,
// which outlive a run, and greets with the text of the game's resources.
TEST(PlayerExecutableTest, TheSampleCountsItsStartsAndGreetsFromItsResources)
{
    PlayerProcess player;
    player.LinkWholeSample();
    for (const char* start : {"SampleView: start 1, ", "SampleView: start 2, "})
    {
        {
            ScopedEnvironment frames("KORVA_SAMPLE_FRAMES", "2");
            player.Start();
        }
        ASSERT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
        const std::string log = player.ReadLog();
        EXPECT_NE(log.find(std::string(start) + "greeting \"Hello from the sample's resources\""), std::string::npos)
            << log;
        EXPECT_NE(log.find(" processors, "), std::string::npos) << "the machine is named: " << log;
    }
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
