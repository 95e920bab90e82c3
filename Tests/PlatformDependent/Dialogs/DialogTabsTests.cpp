/*
 * Checks the two layout steps of a tabbed dialog: the area left for a page beside the tabs, and
 * the place of a page within that area. Both are pure arithmetic on rectangles, so no window is
 * needed.
 */
#include "PlatformDependent/Dialogs/DialogTabs.h"

#include <gtest/gtest.h>

namespace
{
void ExpectRect(const DialogRect& actual, const DialogRect& expected, const char* what)
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.width, expected.width) << what;
    EXPECT_EQ(actual.height, expected.height) << what;
}

// A tab control of 300 x 200 at (10, 20) whose first tab is 60 x 22.
TEST(GetTabPageRect, LeavesRoomForTheTabsOnTheirSide)
{
    struct Case
    {
        const char* what;
        TabPlacement placement;
        DialogRect expected;
    };
    // Top: x is 10 + 4, y is 20 + 22 + 6, the width 300 - 12 and the height 200 - 22 - 16. Left: x
    // is 10 + 60 + 4 and the width 300 - 60 - 12.
    const Case cases[] = {
        {"top", TabPlacement::kTop, {14, 48, 288, 162}},
        {"bottom", TabPlacement::kBottom, {14, 26, 288, 162}},
        {"left", TabPlacement::kLeft, {74, 26, 228, 188}},
        {"right", TabPlacement::kRight, {14, 26, 228, 188}},
    };
    for (const Case& c : cases)
        ExpectRect(GetTabPageRect({10, 20, 300, 200}, 60, 22, c.placement), c.expected, c.what);
}

// A smaller page is centred (integer halves); a larger one keeps its size at
// the area's corner.
TEST(PositionTabPage, CentresASmallerPageAndNeverResizesALargerOne)
{
    struct Case
    {
        const char* what;
        int width, height;
        DialogRect expected;
    };
    // Each axis is treated separately. For "smaller", x is 4 + 99 / 2 = 53 and y is 50 + 50 / 2 =
    // 75; "wider" stays at x 4 but is still centred vertically at 50 + 40 / 2 = 70.
    const Case cases[] = {
        {"smaller", 101, 50, {53, 75, 101, 50}},
        {"same", 200, 100, {4, 50, 200, 100}},
        {"wider", 250, 60, {4, 70, 250, 60}},
        {"larger", 400, 300, {4, 50, 400, 300}},
    };
    for (const Case& c : cases)
        ExpectRect(PositionTabPage({4, 50, 200, 100}, c.width, c.height), c.expected, c.what);
}
} // namespace
