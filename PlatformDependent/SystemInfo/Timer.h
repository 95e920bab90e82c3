#pragma once

#include <cstdint>

// The high-resolution clock behind all engine time: the system's monotonic
// clock, so readings never step back when the wall clock is changed and agree
// between processors (no thread needs to be pinned to one).

// ReadTimerTicks counts this many ticks per second.
constexpr uint64_t kTimerTicksPerSecond = 1000000000;

// Seconds since the first call of this function; the first call returns 0 and
// sets the clock up. Safe from any thread; two calls in a row on one thread
// never go backwards. The time manager reads engine time through this.
double GetTimeSinceStartup();

// Raw ticks of the monotonic clock (kTimerTicksPerSecond per second) from an
// arbitrary origin.
uint64_t ReadTimerTicks();
