#include "Runtime/Transport/DuplicateFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Verdict = DuplicateFilter::Verdict;
constexpr uint64_t kNow = 1000;
constexpr uint64_t kGiveUp = 2000;

struct Case
{
    const char* what;
    std::vector<uint32_t> numbers;
    std::vector<Verdict> verdicts;
    uint32_t base;
};

TEST(DuplicateFilter, SeesEachNumberOnce)
{
    const Case cases[] = {
        {"in order", {0, 1, 2}, {Verdict::New, Verdict::New, Verdict::New}, 3},
        {"a gap fills later", {0, 2, 1}, {Verdict::New, Verdict::New, Verdict::New}, 3},
        {"a repeat ahead of the base", {3, 3}, {Verdict::New, Verdict::Duplicate}, 0},
        {"a repeat behind the base", {0, 0}, {Verdict::New, Verdict::Duplicate}, 1},
        {"as far ahead as allowed", {DuplicateFilter::kMaxAhead}, {Verdict::New}, 0},
        {"farther", {DuplicateFilter::kMaxAhead + 1}, {Verdict::TooFarAhead}, 0},
        {"half the number space ahead is still ahead", {0x80000000}, {Verdict::TooFarAhead}, 0},
        {"past half the number space is behind", {0xFFFFFFFF}, {Verdict::Duplicate}, 0},
        {"as far behind as allowed", {0u - DuplicateFilter::kMaxAhead}, {Verdict::Duplicate}, 0},
        {"farther behind",
         {0u - DuplicateFilter::kMaxAhead - 1, 0x80000001},
         {Verdict::TooFarBehind, Verdict::TooFarBehind},
         0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DuplicateFilter filter;
        std::vector<Verdict> verdicts;
        for (uint32_t number : test.numbers)
            verdicts.push_back(filter.Accept(number, kNow, kGiveUp));
        EXPECT_EQ(verdicts, test.verdicts);
        EXPECT_EQ(filter.GetBase(), test.base);
    }
}

TEST(DuplicateFilter, GivesUpMissingNumbersWhenTheyExpireAndStillTakesThemOnce)
{
    DuplicateFilter filter;
    filter.Accept(5, kNow, kGiveUp);
    EXPECT_EQ(filter.GetBase(), 0u);
    // Numbers 0..4 expire at kGiveUp; the next arrival after it moves on.
    filter.Accept(6, kGiveUp, kGiveUp + 1000);
    EXPECT_EQ(filter.GetBase(), 7u);
    EXPECT_EQ(filter.GetLength(), 0);
    // What was given up never arrived: it comes through once, late, from
    // either end of its range or from the middle.
    for (uint32_t number : {2u, 0u, 4u, 3u, 1u})
    {
        SCOPED_TRACE(number);
        EXPECT_EQ(filter.Check(number), Verdict::New);
        EXPECT_EQ(filter.Accept(number, kGiveUp, kGiveUp + 1000), Verdict::New);
        EXPECT_EQ(filter.Accept(number, kGiveUp, kGiveUp + 1000), Verdict::Duplicate);
    }
    EXPECT_EQ(filter.Accept(5, kGiveUp, kGiveUp + 1000), Verdict::Duplicate);
    EXPECT_EQ(filter.GetGivenUpRangeCount(), 0);
}

TEST(DuplicateFilter, ANumberFarAheadDoesNotTakeTheNumbersBeforeItWhenTheyExpire)
{
    // One number from a damaged copy, far ahead of the sender's own.
    DuplicateFilter filter;
    filter.Accept(0, kNow, kGiveUp);
    filter.Accept(100000, kNow, kGiveUp);
    // The sender's next numbers come only after the others expired.
    for (uint32_t number = 1; number <= 1000; ++number)
        EXPECT_EQ(filter.Accept(number, kGiveUp + number, kGiveUp + 10000), Verdict::New) << number;
    EXPECT_EQ(filter.Accept(500, kGiveUp + 2000, kGiveUp + 10000), Verdict::Duplicate);
    // Only the newest ranges of numbers given up are kept: each late number
    // here splits one.
    for (uint32_t number = 2000; number < 2000 + 2 * DuplicateFilter::kGivenUpRanges + 20; number += 2)
        filter.Accept(number, kGiveUp + 3000, kGiveUp + 10000);
    EXPECT_EQ(filter.GetGivenUpRangeCount(), int(DuplicateFilter::kGivenUpRanges));
    EXPECT_EQ(filter.Check(1001), Verdict::Duplicate);
    EXPECT_EQ(filter.Check(99999), Verdict::New);
}

TEST(DuplicateFilter, ShrinksOnceTheGapCloses)
{
    DuplicateFilter filter;
    filter.Accept(5000, kNow, kGiveUp);
    EXPECT_EQ(filter.GetCapacity(), 8192);
    // Filling all but the last few lets the ring shrink to a power of two
    // above what is left.
    for (uint32_t number = 0; number < 4990; ++number)
        filter.Accept(number, kNow, kGiveUp);
    EXPECT_EQ(filter.GetBase(), 4990u);
    EXPECT_EQ(filter.GetLength(), 11);
    EXPECT_LE(filter.GetCapacity(), 512);
}
} // namespace
