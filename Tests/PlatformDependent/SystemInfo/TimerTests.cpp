#include "PlatformDependent/SystemInfo/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
double TicksToSeconds(uint64_t ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(kTimerTicksPerSecond);
}

// Properties of the clock only: a busy machine may stretch any span, so no
// test bounds elapsed time from above by a constant. A span read inside
// another one is never longer than it.
TEST(TimerDeathTest, FirstCallOfTheProcessStartsAtZero)
{
    // The threadsafe style runs the statement in a freshly started copy of
    // this program, where nothing has read the clock yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const uint64_t before = ReadTimerTicks();
            const double first = GetTimeSinceStartup();
            const uint64_t after = ReadTimerTicks();
            std::_Exit(first >= 0.0 && first <= TicksToSeconds(after - before) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Timer, NeverGoesBackAndCountsSecondsOfTheTicks)
{
    double previous = GetTimeSinceStartup();
    for (int i = 0; i < 100000; ++i)
    {
        const double now = GetTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }

    const uint64_t outerStart = ReadTimerTicks();
    const double start = GetTimeSinceStartup();
    const uint64_t innerStart = ReadTimerTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t innerEnd = ReadTimerTicks();
    const double end = GetTimeSinceStartup();
    const uint64_t outerEnd = ReadTimerTicks();

    const double elapsed = end - start;
    EXPECT_GE(elapsed, 0.02);
    EXPECT_GE(elapsed, TicksToSeconds(innerEnd - innerStart) - 1e-9);
    EXPECT_LE(elapsed, TicksToSeconds(outerEnd - outerStart) + 1e-9);
}
} // namespace
