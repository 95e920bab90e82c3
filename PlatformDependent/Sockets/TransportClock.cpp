/*
 * Turns a raw microsecond counter into the time since an origin that the first reading sets.
 * Source, origin and last result are process-wide atomics; GetTimeMicroseconds compares each
 * reading with the last result to decide whether to read again.
 */
#include "PlatformDependent/Sockets/TransportClock.h"

#include "PlatformDependent/SystemInfo/Timer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr uint64_t kNoOrigin = ~uint64_t(0);
constexpr uint64_t kLargestStep = 60000000;

std::atomic<TransportClockSource*> s_Source{nullptr};
std::atomic<uint64_t> s_Origin{kNoOrigin};
// The last result, shared by every thread that reads the clock.
std::atomic<uint64_t> s_Remembered{0};

uint64_t ReadSinceOrigin()
{
    TransportClockSource* source = s_Source.load();
    // 1000000000 ticks per second / 1000000 leaves 1000 ticks per microsecond, so 2500000 ticks
    // give 2500.
    const uint64_t raw =
        source != nullptr ? source->ReadMicroseconds() : ReadTimerTicks() / (kTimerTicksPerSecond / 1000000);
    uint64_t origin = s_Origin.load();
    if (origin == kNoOrigin)
    {
        // The first reader in the process sets the origin; a racing one
        // takes the winner's.
        s_Origin.compare_exchange_strong(origin, raw);
        origin = s_Origin.load();
    }
    // A thread that lost the race may have read its raw value before the winner's; it gets 0
    // instead of a wrapped, huge time.
    return raw > origin ? raw - origin : 0;
}
} // namespace

uint64_t GetTimeMicroseconds()
{
    const uint64_t previous = s_Remembered.load();
    uint64_t now = ReadSinceOrigin();
    if (now < previous || now - previous > kLargestStep)
        now = ReadSinceOrigin();
    s_Remembered.store(now);
    return now;
}

uint32_t GetTime()
{
    return uint32_t(GetTimeMicroseconds() / 1000);
}

void SleepMilliseconds(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetTransportClockSource(TransportClockSource* source)
{
    s_Source.store(source);
    // The remembered result is cleared along with the origin, or the restarted clock's small
    // readings would look like a step back.
    s_Origin.store(kNoOrigin);
    s_Remembered.store(0);
}
