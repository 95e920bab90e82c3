/*
 * Gives movie players their clock: one pointer holds the clock last installed, and while it is
 * null each lookup falls back to a constant clock that forwards to the timer and the game clock.
 */
#include "Runtime/Video/MovieLinks.h"

#include "PlatformDependent/SystemInfo/Timer.h"
#include "Runtime/GameCode/GameClock.h"

namespace
{
class EngineMovieClock final : public MovieClock
{
public:
    double GetRealtimeSinceStartup() const override { return GetTimeSinceStartup(); }
    double GetGameTime() const override { return GetGameClock().GetCurTime(); }
};

const EngineMovieClock s_EngineClock;
const MovieClock* s_InstalledClock = nullptr;
} // namespace

const MovieClock& GetMovieClock()
{
    return s_InstalledClock != nullptr ? *s_InstalledClock : s_EngineClock;
}

void SetMovieClock(const MovieClock* clock)
{
    s_InstalledClock = clock;
}
