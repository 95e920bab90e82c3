/*
 * Checks which addresses OpenURL hands to the launcher and that it passes them on unchanged as a
 * single argument. A recording function takes the launcher's place, so no program starts. A
 * refused address must launch nothing and leave something in the log.
 */
#include "PlatformDependent/OpenURL/OpenURL.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Filled by RecordLaunch and emptied before each case, so it holds the launches of one case.
std::vector<std::vector<std::string>> g_Launched;

bool RecordLaunch(const std::vector<std::string>& arguments)
{
    g_Launched.push_back(arguments);
    return true;
}

TEST(OpenURLTest, OnlyWebAndMailAddressesReachTheLauncherAsOneArgument)
{
    struct Case
    {
        std::string url;
        bool opened;
    };
    const std::string longest(399 - 8, 'a');
    const Case cases[] = {
        {"http://example.org/a?b=c&d=e", true},
        {"HTTPS://example.org/$(reboot); rm -rf ~", true}, // one argument: nothing reads it as a command
        {"mailto:someone@example.org", true},
        {"https://" + longest, true},        // 399 units and the terminator fit
        {"https://" + longest + "a", false}, // 400 do not
        // 401 bytes, but 399 units: a character above U+FFFF takes two.
        {"https://\xF0\x9F\x98\x80" + std::string(389, 'a'), true},
        {"https://\xF0\x9F\x98\x80" + std::string(390, 'a'), false},
        {"-https://example.org", false},
        {"--help", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"httpx://example.org", false},
        {"", false},
    };
    SetURLProgramLauncher(&RecordLaunch);
    for (const Case& c : cases)
    {
        g_Launched.clear();
        LogCapture log;
        EXPECT_EQ(OpenURL(c.url), c.opened) << c.url;
        if (c.opened)
        {
            EXPECT_EQ(g_Launched, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}})) << c.url;
        }
        else
        {
            EXPECT_TRUE(g_Launched.empty()) << c.url;
            EXPECT_FALSE(log.GetText().empty()) << c.url;
        }
    }
    // RecordLaunch must not stay installed after this test.
    SetURLProgramLauncher(nullptr);
}
} // namespace
