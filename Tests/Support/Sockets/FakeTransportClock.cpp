/*
 * Hands the transport clock a time that the test sets. One mutex guards both the time and the
 * queued readings, so a test can move the clock while other threads read it.
 */
#include "Tests/Support/Sockets/FakeTransportClock.h"

FakeTransportClock::FakeTransportClock(uint64_t startMicroseconds)
    : m_Now(startMicroseconds)
{
    SetTransportClockSource(this);
}

FakeTransportClock::~FakeTransportClock()
{
    SetTransportClockSource(nullptr);
}

void FakeTransportClock::SetMicroseconds(uint64_t now)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Now = now;
}

void FakeTransportClock::AdvanceMilliseconds(uint64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Milliseconds become microseconds: 5 adds 5000.
    m_Now += milliseconds * 1000;
}

void FakeTransportClock::QueueReadings(std::initializer_list<uint64_t> readings)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Queued.insert(m_Queued.end(), readings);
}

uint64_t FakeTransportClock::ReadMicroseconds()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Queued readings leave m_Now untouched, so reads return to it once the queue is empty.
    if (m_Queued.empty())
        return m_Now;
    const uint64_t reading = m_Queued.front();
    m_Queued.pop_front();
    return reading;
}
