#include "Player/PlayerMain.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CommandLineCase
{
    std::vector<const char*> arguments;
    bool forceOpenGL;
    bool silentCrashes;
};

TEST(PlayerCommandLineTest, SwitchesAreCaseSensitiveSubstringsOfTheWholeLine)
{
    const CommandLineCase cases[] = {
        {{"korva-player"}, false, false},
        {{"korva-player", "-force-opengl"}, true, false},
        {{"korva-player", "-silent-crashes", "-force-opengl"}, true, true},
        // Inside a longer word still counts.
        {{"korva-player", "x-force-openglish"}, true, false},
        // Capital letters do not.
        {{"korva-player", "-SILENT-CRASHES"}, false, false},
        // Each argument is its own word: a switch split across two is none.
        {{"korva-player", "-force-", "opengl"}, false, false},
    };
    for (const CommandLineCase& c : cases)
    {
        const PlayerCommandLine parsed =
            ParsePlayerCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(parsed.forceOpenGL, c.forceOpenGL) << c.arguments.back();
        EXPECT_EQ(parsed.silentCrashes, c.silentCrashes) << c.arguments.back();
    }
}
} // namespace
