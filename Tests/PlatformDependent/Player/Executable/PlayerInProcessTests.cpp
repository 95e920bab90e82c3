#include "PlatformDependent/Player/PlayerLog.h"
#include "PlatformDependent/Player/PlayerMain.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Tests/PlatformDependent/Player/Executable/PlayerProcess.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/Window/SDLTestEvents.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A key the test pushes into SDL's queue once the given frame has ended; the
// message loop hands it to the input devices before the next frame.
struct KeyPush
{
    int afterFrame;
    uint32_t type;
    SDL_Scancode position;
    SDL_Keycode layoutKey;
};

struct KeySchedule
{
    std::vector<KeyPush> pushes;
    int framesEnded = 0;
};

// A game that never quits is closed after this many frames, so a key that
// goes astray fails the test instead of hanging it.
constexpr int kFrameLimit = 100;

void PushScheduledKeys(PlayerLoopStep step, void* userData)
{
    if (step != PlayerLoopStep::kInputEndFrame)
        return;
    KeySchedule& schedule = *static_cast<KeySchedule*>(userData);
    ++schedule.framesEnded;
    for (const KeyPush& push : schedule.pushes)
    {
        if (push.afterFrame != schedule.framesEnded)
            continue;
        SDL_Event event = SDLKeyEvent(push.type, push.position, push.layoutKey);
        SDL_PushEvent(&event);
    }
    if (schedule.framesEnded == kFrameLimit)
    {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    }
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The frame number a log line of the form "<text><number>" names, -1 when
// the line is not there.
int FrameNamedAfter(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + text.size());
}

// The sample game as the player runs it, in this process: keys pushed into
// SDL's queue between frames travel through the message loop, the keyboard
// device and the frame's input state to the sample script, which logs when
// its boost key goes down and up and quits on Escape.
TEST(PlayerInProcessTest, KeysPushedBetweenFramesReachTheSampleScript)
{
    RunInChildProcess(
        []
        {
            TemporaryFolder folder;
            const std::string dataFolder = folder.MakeFolder("Data");
            LinkSampleDataInto(dataFolder);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("XDG_CONFIG_HOME", folder.MakeFolder("config").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            unsetenv("KORVA_SAMPLE_FRAMES");

            PlayerCommandLine commandLine;
            commandLine.silentCrashes = true;
            ASSERT_TRUE(StartPlayer(commandLine, folder.GetPath(), dataFolder));
            KeySchedule schedule;
            schedule.pushes = {
                {3, SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE},
                {6, SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE},
                {8, SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
            };
            SetPlayerLoopObserver(&PushScheduledKeys, &schedule);
            const int exitCode = RunPlayer();
            SetPlayerLoopObserver(nullptr, nullptr);
            // The player's log took standard error: failures go where they did.
            dup2(GetStartupStandardError(), STDERR_FILENO);

            const std::string log = ReadFileText(dataFolder + "/output_log.txt");
            EXPECT_EQ(exitCode, 0) << log;
            const int boostOn = FrameNamedAfter(log, "SampleMover: boost on at frame ");
            const int boostOff = FrameNamedAfter(log, "SampleMover: boost off at frame ");
            ASSERT_GE(boostOn, 0) << log;
            ASSERT_GE(boostOff, 0) << log;
            // Each key counts in the frame after the one it was pushed behind.
            EXPECT_EQ(boostOff - boostOn, 3) << log;
            EXPECT_EQ(schedule.framesEnded, 9) << "Escape quits in the frame after its push\n" << log;
            const size_t quit = log.find("SampleMover: OnApplicationQuit");
            EXPECT_NE(quit, std::string::npos) << log;
            EXPECT_LT(log.find("SampleMover: boost off"), quit) << log;
        });
}
} // namespace
