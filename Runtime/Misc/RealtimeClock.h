#pragma once

// Where the time manager reads real time: seconds from a fixed origin that
// never go back. The engine uses the high-resolution timer; tests hand the
// time manager a clock they move by hand.
class RealtimeClock
{
public:
    virtual ~RealtimeClock() = default;
    virtual double GetRealtime() const = 0;
};

// The high-resolution timer (seconds since the process first read it).
const RealtimeClock& GetSystemRealtimeClock();
