/*
 * Feeds numbers one at a time into a list and compares the ranges it holds, in index order, with
 * literal tables, then drops ranges from the front.
 */
#include "Runtime/Transport/AckRangeList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Case
{
    const char* what;
    std::vector<uint32_t> added;
    // Both ends belong to the range, so a lone 5 is {5, 5}.
    std::vector<AckRange> ranges;
};

std::vector<AckRange> RangesOf(const AckRangeList& list)
{
    std::vector<AckRange> ranges;
    for (int i = 0; i < list.GetCount(); ++i)
        ranges.push_back(list[i]);
    return ranges;
}

TEST(AckRangeList, KeepsSortedMergedRanges)
{
    // In the last case 0xFFFFFFFF and 0 must not join, although adding 1 to the first wraps to the
    // second.
    const Case cases[] = {
        {"neighbours widen a range", {5, 6, 4}, {{4, 6}}},
        {"a number closing a gap joins two", {1, 3, 2}, {{1, 3}}},
        {"apart stays apart, sorted", {9, 1, 5}, {{1, 1}, {5, 5}, {9, 9}}},
        {"a number inside a range changes nothing", {1, 2, 3, 2}, {{1, 3}}},
        {"the ends of the number space", {0xFFFFFFFF, 0, 0xFFFFFFFE}, {{0, 0}, {0xFFFFFFFE, 0xFFFFFFFF}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        AckRangeList list;
        for (uint32_t number : test.added)
            list.Add(number);
        EXPECT_EQ(RangesOf(list), test.ranges);
    }
}

TEST(AckRangeList, RemovesTheRangesADatagramCarried)
{
    AckRangeList list;
    for (uint32_t number : {1u, 5u, 9u})
        list.Add(number);
    list.RemoveFront(2);
    EXPECT_EQ(RangesOf(list), (std::vector<AckRange>{{9, 9}}));
    // One range is left, so a larger count empties the list.
    list.RemoveFront(5);
    EXPECT_TRUE(list.IsEmpty());
}
} // namespace
