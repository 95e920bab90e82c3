// The frame's own allocations: small levels built as a game author builds
// them, each started by the whole player in this process on SDL's offscreen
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
#include <ostream>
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

struct LevelCase
{
    const char* name;
    const char* dataFolder;
};

void PrintTo(const LevelCase& level, std::ostream* out)
{
    *out << level.name;
}

// Every frame of a running game does the same work again: camera culling,
// the render layers, the render-queue hooks, the scripts' mouse events and
// terrain culling, the behaviours' updates; with shadowed lights their
// casters and shadow maps, and with image filters the camera's chain. None
// of it may take memory from the heap each frame.
const LevelCase kLevels[] = {
    // Lights without shadows, a halo, a flare.
    {"SmallLevel", KORVA_SMALL_LEVEL_DATA_FOLDER},
    // A soft sun in two cascades, a shadowed spot and point light, a
    // camera with an image filter.
    {"ShadowedLevel", KORVA_SHADOWED_LEVEL_DATA_FOLDER},
};

class FrameAllocations : public testing::TestWithParam<LevelCase>
{
};

TEST_P(FrameAllocations, AFrameAllocatesNothingOfItsOwnAfterTheFirstFrames)
{
    if (!AllocationProbe::IsAvailable())
        GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
    const std::string levelFolder = GetParam().dataFolder;
    RunInChildProcess(
        [&levelFolder]
        {
            // Before the player starts any thread.
            AllocationProbe probe;
            TemporaryFolder folder;
            const std::string dataFolder = folder.MakeFolder("Data");
            LinkGameDataInto(levelFolder, dataFolder);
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

INSTANTIATE_TEST_SUITE_P(Levels, FrameAllocations, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });
} // namespace
