// Memory over a long run: games started by the whole player in this process
// on SDL's offscreen driver and Mesa's software renderer, the headless mode
// CI, soak runs and servers use. Once the first rounds of a game have made
// what it needs only once, later rounds doing the same work must leave the
// heap and the OpenGL device where they were.
#include "Runtime/GfxDevice/opengl/GLFrameFences.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Tests/Player/Executable/InProcessGame.h"
#include "Tests/Support/AllocationProbe.h"
#include "Tests/Support/GfxDevice/GLObjectLedger.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>

namespace
{
// The heap where it settles between rounds is the least it held after each
// of the last rounds of a phase: the driver's threads hold passing buffers
// at any moment.
constexpr int kSampledRounds = 5;
constexpr int64_t kKilobyte = 1024;

struct LongRunCase
{
    const char* name;
    const char* dataFolder;
    // Mesa's software renderer: "llvmpipe", which compiles the programs to
    // code of its own and draws on threads of its own, or "softpipe", which
    // interprets them as it draws.
    const char* driver;
    // Each round queues the first level again before its frames.
    bool reloadEachRound;
    int framesPerRound;
    int settlingRounds;
    int watchedRounds;
    // What the watched rounds may add to the heap: the driver's and the
    // scripting runtime's caches settle within it. A thing kept per frame or
    // per load passes it within the watched rounds.
    int64_t heapGrowthBound;
};

void PrintTo(const LongRunCase& run, std::ostream* out)
{
    *out << run.name;
}

const LongRunCase kRuns[] = {
    // A few lit objects drawn frame after frame, nothing made: the device
    // must not let the driver fall ever further behind (some 11 KB a frame
    // when it did). What the driver's threads hold for the two frames in
    // flight varies with how the machine schedules them, by a third of a
    // megabyte on a busy one.
    {"DrawingFrames", KORVA_SMALL_LEVEL_DATA_FOLDER, "llvmpipe", false, 1, 300, 1700, 1024 * kKilobyte},
    // Each frame a shown object, a mesh, a texture and an object with a
    // coroutine, a sound source and a child, each destroyed a few frames
    // later. What destroyed scripts leave waits for the scripting runtime's
    // collections: the heap rises by some 140 bytes a frame between them and
    // falls back at each (by up to 0.3 MB, every 2 000 frames or so).
    {"MakingAndDestroying", KORVA_CHURN_GAME_DATA_FOLDER, "llvmpipe", false, 1, 600, 1400, 1024 * kKilobyte},
    // A level with a material, an object lit per pixel and a text mesh,
    // loaded again every third frame. Each load compiles the level's
    // programs anew, and llvmpipe's pools of the code it makes for them
    // fill over the first few dozen loads (by up to 0.65 MB).
    {"ReloadingALevel", KORVA_RELOAD_LEVEL_DATA_FOLDER, "llvmpipe", true, 3, 2, 48, 1024 * kKilobyte},
    // The same where the driver keeps no code: from the second load on the
    // heap is the engine's to keep flat.
    {"ReloadingALevelOnSoftpipe", KORVA_RELOAD_LEVEL_DATA_FOLDER, "softpipe", true, 3, 2, 48, 64 * kKilobyte},
};

class LongRunMemory : public testing::TestWithParam<LongRunCase>
{
};

TEST_P(LongRunMemory, LaterRoundsLeaveTheHeapAndTheDeviceWhereTheFirstLeftThem)
{
    const LongRunCase run = GetParam();
    RunInChildProcess(
        [&run]
        {
            // The driver's shader cache on disk reads compressed programs
            // back whenever a load compiles them again, in buffers of its
            // own; whether it finds them depends on what ran before.
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
            setenv("GALLIUM_DRIVER", run.driver, 1);
            // softpipe would still compile the vertex programs.
            setenv("DRAW_USE_LLVM", std::string_view(run.driver) == "softpipe" ? "0" : "1", 1);
            InProcessGame game;
            ASSERT_TRUE(game.Start(run.dataFolder));
            GLObjectLedger ledger(GetGLFunctions());
            int64_t mostFences = 0;
            auto playRounds = [&](int rounds)
            {
                int64_t least = INT64_MAX;
                for (int round = 0; round < rounds; ++round)
                {
                    if (run.reloadEachRound)
                        GetPlayer().QueueLoadLevelByIndex(0, false);
                    game.RunFrames(run.framesPerRound);
                    mostFences = std::max(mostFences, ledger.GetLiveCount(GLObjectLedger::kFences));
                    if (round >= rounds - kSampledRounds)
                        least = std::min(least, int64_t(AllocationProbe::GetLiveHeapBytes()));
                }
                return least;
            };
            const int64_t settledHeap = playRounds(run.settlingRounds);
            const GLObjectLedger::Counts settledObjects = ledger.GetLiveCounts();
            const int64_t laterHeap = playRounds(run.watchedRounds);
            const GLObjectLedger::Counts laterObjects = ledger.GetLiveCounts();
            EXPECT_EQ(game.Quit(), 0);

            EXPECT_EQ(GLObjectLedger::Describe(laterObjects), GLObjectLedger::Describe(settledObjects));
            // Each frame's fence is waited for two presents later.
            EXPECT_LE(mostFences, GLFrameFences::kMaxFramesInFlight);
            if (AllocationProbe::IsAvailable())
            {
                EXPECT_LT(laterHeap - settledHeap, run.heapGrowthBound)
                    << "from " << settledHeap << " to " << laterHeap << " bytes";
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Games, LongRunMemory, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<LongRunCase>& info) { return std::string(info.param.name); });
} // namespace
