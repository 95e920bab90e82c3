// The frame's own allocations: a small level built as a game author builds
// one, started by the whole player in this process on SDL's offscreen
// driver, and the heap watched around one frame once the first frames have
// made what a level needs only once.
#include "Player/PlayerLog.h"
#include "Player/PlayerMain.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Player/Executable/PlayerProcess.h"
#include "Tests/Support/AllocationProbe.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The graphics driver's code, which the device's calls reach (through the
// GL dispatch and the window system's EGL): what it allocates, on the
// engine's thread or its own, is its own business. Everything else that
// allocates during the frame on the engine's thread counts, the scripting
// runtime's allocations too: the engine's calls into it decide them.
constexpr const char* kDriverLibraries[] = {"libGL",    "libEGL",  "libgallium", "_dri.so",
                                            "libglapi", "libLLVM", "libgbm",     "libdrm"};

// The first frames start the scripts, compile the driver's shaders and fill
// the pools and caches a level keeps; frames after them repeat the same work.
constexpr int kWarmUpFrames = 3;

// Every frame of a running game does the same work again: camera culling,
// the render layers, the render-queue hooks, the scripts' mouse events and
// terrain culling, the behaviours' updates. None of it may take memory from
// the heap each frame.
TEST(FrameAllocations, AFrameOfASmallLevelAllocatesNothingOfItsOwnAfterTheFirstFrames)
{
    if (!AllocationProbe::IsAvailable())
        GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
    RunInChildProcess(
        []
        {
            // Before the player starts any thread.
            AllocationProbe probe;
            TemporaryFolder folder;
            const std::string dataFolder = folder.MakeFolder("Data");
            LinkGameDataInto(KORVA_SMALL_LEVEL_DATA_FOLDER, dataFolder);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("XDG_CONFIG_HOME", folder.MakeFolder("config").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            PlayerCommandLine commandLine;
            commandLine.silentCrashes = true;
            ASSERT_TRUE(StartPlayer(commandLine, folder.GetPath(), dataFolder));
            // Game time moves by a fixed step each frame, so every frame runs
            // the same fixed steps whatever the wall clock does.
            GetTimeManager()->SetCaptureFrameRate(30);
            for (int frame = 0; frame < kWarmUpFrames; ++frame)
                PlayerRunFrame();
            probe.Start();
            PlayerRunFrame();
            probe.Stop();

            SDL_Event close{};
            close.type = SDL_QUIT;
            SDL_PushEvent(&close);
            EXPECT_EQ(RunPlayer(), 0);
            dup2(GetStartupStandardError(), STDERR_FILENO);

            EXPECT_EQ(probe.GetUnrecordedCount(), 0u);
            const std::vector<AllocationProbe::Allocation> own = probe.GetAllocationsOutside(kDriverLibraries);
            EXPECT_TRUE(own.empty()) << own.size() << " allocations:\n" << AllocationProbe::Describe(own);
        });
}
} // namespace
