#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Misc/ScreenshotRequest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(ScreenshotRequestTest, ALaterRequestReplacesTheQueuedOneAndTakingEmptiesTheQueue)
{
    QueueScreenshot("first.png");
    QueueScreenshot("second.png");
    EXPECT_EQ(TakeQueuedScreenshot(), "second.png");
    EXPECT_EQ(TakeQueuedScreenshot(), "");
}

TEST(ScreenshotRequestTest, PathsStayInsideTheGamesFolder)
{
    struct Case
    {
        const char* requested;
        const char* resolved; // "" when refused
    };
    const Case cases[] = {
        {"shot.png", "/games/sample/Data/shot.png"},
        {"shots/one.png", "/games/sample/Data/shots/one.png"},
        {"../shot.png", "/games/sample/shot.png"},
        {"./a/../b.png", "/games/sample/Data/b.png"},
        {"/games/sample/other/x.png", "/games/sample/other/x.png"},
        {"../../elsewhere.png", ""},
        {"a/../../../elsewhere.png", ""},
        {"/etc/cron.d/x", ""},
        {"/games/sample", ""},
        {"/games/samples/x.png", ""},
        {"..", ""},
        {"shots/", ""},
        {"", ""},
    };
    SetBaseFolder("/games/sample/Data");
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(ResolveScreenshotPath(c.requested), c.resolved) << c.requested;
        EXPECT_EQ(log.Contains("A screenshot may only be written inside the game's folder"), *c.resolved == '\0')
            << c.requested;
    }
    SetBaseFolder("");
}
} // namespace
