#include "PlatformDependent/SystemInfo/Timer.h"

#include <ctime>

namespace
{
constexpr double kSecondsPerTick = 1.0 / static_cast<double>(kTimerTicksPerSecond);
} // namespace

uint64_t ReadTimerTicks()
{
    timespec now;
    // CLOCK_MONOTONIC cannot fail with a valid pointer on Linux.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * kTimerTicksPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

double GetTimeSinceStartup()
{
    // Set up by the first caller; the local static makes that safe even when
    // the first call is not on the main thread.
    static const uint64_t startTick = ReadTimerTicks();
    const int64_t elapsed = static_cast<int64_t>(ReadTimerTicks() - startTick);
    return static_cast<double>(elapsed) * kSecondsPerTick;
}
