#include "PlatformDependent/SystemInfo/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
TEST(TimerDeathTest, FirstCallOfTheProcessStartsAtZero)
{
    // The threadsafe style runs the statement in a freshly started copy of
    // this program, where nothing has read the clock yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const double first = GetTimeSinceStartup();
            std::_Exit(first >= 0.0 && first < 0.001 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Timer, NeverGoesBackAndFollowsRealTime)
{
    double previous = GetTimeSinceStartup();
    for (int i = 0; i < 100000; ++i)
    {
        const double now = GetTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }

    const uint64_t startTicks = ReadTimerTicks();
    const double start = GetTimeSinceStartup();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double elapsed = GetTimeSinceStartup() - start;
    const double elapsedTicks = static_cast<double>(ReadTimerTicks() - startTicks) / kTimerTicksPerSecond;
    EXPECT_GE(elapsed, 0.05);
    EXPECT_LT(elapsed, 5.0);
    EXPECT_NEAR(elapsedTicks, elapsed, 0.01);
}
} // namespace
