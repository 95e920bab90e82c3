#pragma once

#include <cstdint>

// The game clock as the update code reads it: the current game time and the
// frame count. The time manager implements it and the engine's wiring
// installs the one in its slot; tests install a fake. Main thread only.
class GameClock
{
public:
    virtual ~GameClock() = default;

    // Seconds of game time: fixed time inside the fixed-step loop, frame
    // time elsewhere.
    virtual double GetCurTime() const = 0;
    // Frames begun since the clock was reset.
    virtual int32_t GetFrameCount() const = 0;
    // Seconds the current frame advanced the game time; 0 for a clock that
    // has no frames of its own.
    virtual float GetDeltaTime() const { return 0.0f; }
    // Whether a fixed step runs now (its time is then the current time).
    virtual bool IsInsideFixedStep() const { return false; }
};

// The installed clock; a clock standing at time 0, frame 0 while none is.
const GameClock& GetGameClock();
// Installs clock (borrowed; it must outlive its installation) or, with null,
// goes back to the standing clock.
void SetGameClock(const GameClock* clock);
