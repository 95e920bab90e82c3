#pragma once

#include "PlatformDependent/Sockets/TransportClock.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>

// Drives the transport clock while it lives: the clock reads the time set
// here, so nothing a test checks depends on how fast it runs. Readings
// queued with QueueReadings come first, one per read, for tests of a
// counter that jumps. Installed by the constructor, removed by the
// destructor; the clock starts over from its first reading either way.
class FakeTransportClock : public TransportClockSource
{
public:
    explicit FakeTransportClock(uint64_t startMicroseconds = 1000000);
    ~FakeTransportClock() override;

    void SetMicroseconds(uint64_t now);
    void AdvanceMilliseconds(uint64_t milliseconds);
    void QueueReadings(std::initializer_list<uint64_t> readings);

    uint64_t ReadMicroseconds() override;

private:
    std::mutex m_Lock;
    uint64_t m_Now;
    std::deque<uint64_t> m_Queued;
};
