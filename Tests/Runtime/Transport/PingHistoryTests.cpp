#include "Runtime/Transport/PingHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Pong
{
    uint32_t echoed;
    uint32_t answerer;
    uint32_t now;
};

struct Case
{
    const char* what;
    std::vector<Pong> pongs;
    int average;
    int last;
    int lowest;
    int32_t differential;
};

TEST(PingHistory, KeepsTheRoundTripsThatAreNotMuchWorse)
{
    const Case cases[] = {
        {"none yet", {}, -1, -1, -1, 0},
        // 100 ms round trip; the answerer read 5000 at this side's 1050.
        {"one pong", {{1000, 5000, 1100}}, 100, 100, 100, 3950},
        {"the lowest ping's differential wins",
         {{1000, 5000, 1100}, {2000, 5990, 2020}, {3000, 7000, 3060}},
         60,
         60,
         20,
         5990 - 2010},
        // The sixth pong meets entry 0 (100 ms): 400 is not below three times it.
        {"a slow pong leaves a measured entry",
         {{0, 0, 100}, {0, 0, 100}, {0, 0, 100}, {0, 0, 100}, {0, 0, 100}, {1000, 0, 1400}},
         100,
         100,
         100,
         -50},
        {"1200 ms or more never replaces one",
         {{0, 0, 500}, {0, 0, 500}, {0, 0, 500}, {0, 0, 500}, {0, 0, 500}, {0, 0, 1200}},
         500,
         500,
         500,
         -250},
        {"an echo from the future counts as 0 ms", {{2000, 2000, 1000}}, 0, 0, 0, 0},
        {"an empty entry takes only round trips below 1200 ms", {{0, 0, 1200}}, -1, -1, -1, 0},
        {"the differential wraps with the clock", {{0xFFFFFF00, 50, 0xFFFFFF10}}, 16, 16, 16, 50 + 0xF8},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        PingHistory history;
        for (const Pong& pong : test.pongs)
            history.AddPong(pong.echoed, pong.answerer, pong.now);
        EXPECT_EQ(history.GetAveragePing(), test.average);
        EXPECT_EQ(history.GetLastPing(), test.last);
        EXPECT_EQ(history.GetLowestPing(), test.lowest);
        EXPECT_EQ(history.GetBestClockDifferential(), test.differential);
    }
}

TEST(PingHistory, AnEntryHoldingZeroTakesAnyRoundTrip)
{
    PingHistory history;
    // Five pongs echoing a time not below now: every entry holds 0.
    for (int i = 0; i < 5; ++i)
        history.AddPong(100, 0, 100);
    history.AddPong(0, 0, 3000);
    EXPECT_EQ(history.GetLastPing(), 3000);
    EXPECT_EQ(history.GetAveragePing(), 600);
    EXPECT_EQ(history.GetLowestPing(), 0);
    // One too long for the entry is kept just below the empty mark, so it
    // still reads as measured.
    history.AddPong(0, 0, 70000);
    EXPECT_EQ(history.GetLastPing(), 65534);
    EXPECT_EQ(history.GetAveragePing(), (3000 + 65534) / 5);
}
} // namespace
