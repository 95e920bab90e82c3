/*
 * Starts the whole player inside the test process, steps it frame by frame and shuts it down
 * through its normal main loop. Start must succeed before RunFrames or Quit is called.
 */
#include "Tests/Player/Executable/InProcessGame.h"

#include "Player/PlayerLog.h"
#include "Player/PlayerMain.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Player/Executable/PlayerProcess.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <unistd.h>

bool InProcessGame::Start(const std::string& gameDataFolder, int captureFrameRate)
{
    m_DataFolder = m_Folder.MakeFolder("Data");
    LinkGameDataInto(gameDataFolder, m_DataFolder);
    // These must be set before StartPlayer, since SDL and OpenAL read them as they start; the 1
    // replaces any value the caller's environment already has.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", m_Folder.MakeFolder("config").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    PlayerCommandLine commandLine;
    commandLine.silentCrashes = true;
    const bool started = StartPlayer(commandLine, m_Folder.GetPath(), m_DataFolder);
    EXPECT_TRUE(started) << "the player did not start on " << gameDataFolder;
    if (started)
        GetTimeManager()->SetCaptureFrameRate(captureFrameRate);
    return started;
}

void InProcessGame::RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
        PlayerRunFrame();
}

int InProcessGame::Quit()
{
    SDL_Event close{};
    close.type = SDL_QUIT;
    // Queued before RunPlayer, so its loop finds the request to close and returns.
    SDL_PushEvent(&close);
    const int exitCode = RunPlayer();
    // Points standard error back at the descriptor from startup, so what the test prints from here
    // on goes there.
    dup2(GetStartupStandardError(), STDERR_FILENO);
    return exitCode;
}
