// The frame's own allocations: levels built as a game author builds them,
// each started by the whole player in this process on SDL's offscreen
// driver, and the heap watched around a few frames once the first frames
// have made what a level needs only once.
#include "Tests/Player/Executable/InProcessGame.h"
#include "Tests/Support/AllocationProbe.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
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

struct LevelCase
{
    const char* name;
    const char* dataFolder;
    // The first frames start the scripts, compile the driver's shaders and
    // fill the pools and caches a level keeps; frames after them repeat the
    // same work.
    int warmUpFrames;
    // Watched one after the other.
    int watchedFrames;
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
    {"SmallLevel", KORVA_SMALL_LEVEL_DATA_FOLDER, 3, 5},
    // A soft sun in two cascades, a shadowed spot and point light, a
    // camera with an image filter.
    {"ShadowedLevel", KORVA_SHADOWED_LEVEL_DATA_FOLDER, 3, 5},
    // The sample game: hierarchies moved by scripts and animation, meshes
    // drawn by script, the immediate-mode GUI and GUI elements, skinning,
    // sounds, a character controller, particles, a trail and terrain. Its
    // bursts of sparks reach their most at once in the first three seconds
    // (90 frames); the frames watched log nothing of their own.
    {"SampleGame", KORVA_SAMPLE_DATA_FOLDER, 95, 20},
};

class FrameAllocations : public testing::TestWithParam<LevelCase>
{
};

TEST_P(FrameAllocations, AFrameAllocatesNothingOfItsOwnAfterTheFirstFrames)
{
    if (!AllocationProbe::IsAvailable())
        GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
    const LevelCase level = GetParam();
    RunInChildProcess(
        [&level]
        {
            // Before the player starts any thread.
            AllocationProbe probe;
            InProcessGame game;
            ASSERT_TRUE(game.Start(level.dataFolder));
            game.RunFrames(level.warmUpFrames);
            probe.Start();
            game.RunFrames(level.watchedFrames);
            probe.Stop();
            EXPECT_EQ(game.Quit(), 0);

            EXPECT_EQ(probe.GetUnrecordedCount(), 0u);
            const std::vector<AllocationProbe::Allocation> own = probe.GetAllocationsOutside(kDriverLibraries);
            EXPECT_TRUE(own.empty()) << own.size() << " allocations:\n" << AllocationProbe::Describe(own);
        });
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameAllocations, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });
} // namespace
