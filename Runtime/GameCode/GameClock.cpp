/*
 * Keeps the one installed clock pointer, which is never null: it starts at the standing clock and
 * returns to it when null is installed.
 */
#include "Runtime/GameCode/GameClock.h"

namespace
{
class StandingClock final : public GameClock
{
public:
    double GetCurTime() const override { return 0.0; }
    int32_t GetFrameCount() const override { return 0; }
};

const StandingClock s_StandingClock;
const GameClock* s_Clock = &s_StandingClock;
} // namespace

const GameClock& GetGameClock()
{
    return *s_Clock;
}

void SetGameClock(const GameClock* clock)
{
    s_Clock = clock != nullptr ? clock : &s_StandingClock;
}
