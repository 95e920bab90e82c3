/*
 * Checks a sorter that returns key indices in ascending order of signed keys. Equal keys stay in
 * the order the last sort left them, so sorts chain from the minor to the major key. A reset or a
 * new key count drops that order.
 */
#include "Runtime/Graphics/Stripifier/RadixSorter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Order = std::vector<uint32_t>;

TEST(RadixSorter, SortsSignedKeysStablyInEveryByte)
{
    const struct
    {
        const char* what;
        std::vector<int32_t> keys;
        Order order;
    } cases[] = {
        {"already sorted", {1, 2, 2, 3}, {0, 1, 2, 3}},
        {"equal keys keep index order", {5, 1, 5, 1}, {1, 3, 0, 2}},
        {"negative before positive", {7, -1, 0, -300}, {3, 1, 2, 0}},
        {"upper bytes decide", {0x01000000, 0x00FF0000, 0x0000FFFF, 0x7FFFFFFF, INT32_MIN}, {4, 2, 1, 0, 3}},
        {"one key", {42}, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RadixSorter sorter;
        // The conversion wraps modulo 2^32: -1 arrives as 0xFFFFFFFF and must still sort below 0.
        std::vector<uint32_t> keys(c.keys.begin(), c.keys.end());
        EXPECT_EQ(sorter.Sort(keys.data(), keys.size()), c.order);
    }
}

TEST(RadixSorter, EachSortStartsFromThePreviousOrder)
{
    // Sorting by minor, then by major orders by major, then minor.
    const std::vector<uint32_t> minor = {2, 1, 2, 1, 0};
    const std::vector<uint32_t> major = {1, 1, 0, 0, 1};
    RadixSorter sorter;
    sorter.Sort(minor.data(), minor.size());
    // The minor sort left 4, 1, 3, 0, 2. Taking the zeros of major in that order gives 3, 2, then
    // the ones give 4, 1, 0.
    EXPECT_EQ(sorter.Sort(major.data(), major.size()), (Order{3, 2, 4, 1, 0}));

    sorter.ResetOrder();
    EXPECT_EQ(sorter.Sort(major.data(), major.size()), (Order{2, 3, 0, 1, 4}));
    // A different key count starts from index order again.
    const std::vector<uint32_t> three = {3, 3, 1};
    EXPECT_EQ(sorter.Sort(three.data(), three.size()), (Order{2, 0, 1}));
}
} // namespace
