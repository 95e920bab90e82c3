#pragma once

#include <cstdint>

// The transport's clock: microseconds and milliseconds since the first
// reading in the process. Every transport timer and the engine's network
// time read it, from any thread.
//
// A reading earlier than the previous one, or more than 60 seconds after it,
// is taken again once and the second reading used as it is, so a single bad
// counter read cannot throw the timers.
uint64_t GetTimeMicroseconds();
// GetTimeMicroseconds / 1000; wraps after about 49.7 days of the process,
// so millisecond times are compared as plain unsigned numbers.
uint32_t GetTime();
void SleepMilliseconds(uint32_t milliseconds);

// Where the clock reads raw microseconds (any origin). The system's
// monotonic clock unless a test installs its own.
class TransportClockSource
{
public:
    virtual ~TransportClockSource() = default;
    virtual uint64_t ReadMicroseconds() = 0;
};

// Installs a source (null for the system's clock) and starts the clock over
// from its next reading. For tests; not safe while other threads read.
void SetTransportClockSource(TransportClockSource* source);
