/*
 * Checks that Clip cuts a rectangle in place to its overlap with another, and that rectangles
 * lying apart give zero size, not a negative one.
 */
#include "Runtime/Math/Rect.h"

#include <gtest/gtest.h>

namespace
{
TEST(Rect, Clip)
{
    const struct
    {
        Rectf rect, other, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}},
        {{0, 0, 10, 10}, {5, -5, 10, 10}, {5, 0, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
    };
    for (const auto& c : cases)
    {
        Rectf r = c.rect;
        r.Clip(c.other);
        EXPECT_EQ(c.expected, r);
    }
}
} // namespace
