#include "PlatformDependent/Sockets/TransportClock.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
constexpr uint64_t kStart = 5000000000;

TEST(TransportClock, CountsFromTheFirstReading)
{
    FakeTransportClock clock(kStart);
    EXPECT_EQ(GetTimeMicroseconds(), 0u);
    clock.AdvanceMilliseconds(1500);
    EXPECT_EQ(GetTimeMicroseconds(), 1500000u);
    EXPECT_EQ(GetTime(), 1500u);
}

// A reading before the last one or more than 60 s after it is taken again,
// and the second reading stands whatever it is.
TEST(TransportClock, JumpsAreReadAgain)
{
    struct Case
    {
        const char* what;
        std::initializer_list<uint64_t> readings; // after the start
        uint64_t expected;
    };
    constexpr uint64_t kMinute = 60000000;
    const Case cases[] = {
        {"two minutes ahead", {2 * kMinute, 5000}, 5000},
        {"backwards", {0, 2000}, 2000},
        {"a minute exactly", {kMinute, 2000}, kMinute},
        {"ahead twice", {2 * kMinute, 3 * kMinute}, 3 * kMinute},
        {"a small step", {7000, 1}, 7000},
    };
    for (const Case& entry : cases)
    {
        FakeTransportClock clock(kStart);
        ASSERT_EQ(GetTimeMicroseconds(), 0u);
        clock.SetMicroseconds(kStart + 1000);
        ASSERT_EQ(GetTimeMicroseconds(), 1000u);
        for (uint64_t reading : entry.readings)
            clock.QueueReadings({kStart + reading});
        EXPECT_EQ(GetTimeMicroseconds(), entry.expected) << entry.what;
    }
}

TEST(TransportClock, MillisecondsWrapAfter49Days)
{
    FakeTransportClock clock(kStart);
    ASSERT_EQ(GetTimeMicroseconds(), 0u);
    // Stepped a minute at a time, as a running process reads it.
    const uint64_t wrap = (uint64_t(1) << 32) * 1000;
    for (uint64_t at = 60000000; at < wrap; at += 60000000)
    {
        clock.SetMicroseconds(kStart + at);
        GetTimeMicroseconds();
    }
    clock.SetMicroseconds(kStart + wrap + 7000);
    EXPECT_EQ(GetTime(), 7u);
}

TEST(TransportClock, TheSystemClockRunsForward)
{
    const uint64_t first = GetTimeMicroseconds();
    SleepMilliseconds(2);
    EXPECT_GE(GetTimeMicroseconds(), first + 2000);
}
} // namespace
