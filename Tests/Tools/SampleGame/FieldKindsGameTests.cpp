/*
 * Runs two built programs as separate processes and judges them by what they leave behind: exit
 * codes, printed text and files. The first test starts the player on a finished game's data and
 * reads the verdict of the game's own scripts from the log. The second feeds the level builder
 * small scenes that parse but refer to things the level lacks, and expects the exact error, with
 * its line, and no level file.
 */
#include "Tests/Player/Executable/PlayerProcess.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace
{
// The game of FieldKindsGame/: its level written by the level builder, its
// scripts checking every stored field and the scripts they find by name.
TEST(FieldKindsGameTest, TheBuiltGameReadsEveryFieldKindAndFindsItsScriptsByName)
{
    PlayerProcess player;
    // The player finds its data through these links, so they must be in place before it starts.
    for (const char* entry : {"mainData", "prefabData", "lib", "etc", "korva"})
        player.LinkDataFile(entry, std::string(KORVA_FIELD_KINDS_DATA_FOLDER) + "/" + entry);
    player.Start({"-silent-crashes"});
    EXPECT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();
    const std::string log = player.ReadLog();
    // The game's last line: "FieldKinds: N checks, F failed", with checks
    // made (a script that stopped before its first check says 0 of them).
    int checks = 0;
    // Starts at a value that could not pass the check for zero failures.
    int failed = -1;
    // Searches from the end, so an earlier line with the same prefix cannot be taken for the
    // summary.
    const size_t line = log.rfind("FieldKinds: ");
    ASSERT_NE(line, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + line, "FieldKinds: %d checks, %d failed", &checks, &failed), 2) << log;
    EXPECT_GT(checks, 0) << log;
    EXPECT_EQ(failed, 0) << log;
    EXPECT_EQ(log.find("check failed"), std::string::npos) << log;
}

struct BuilderRun
{
    int exitCode = -1;
    std::string output;
};

BuilderRun RunBuilder(const std::string& scene, const std::string& mainData)
{
    // The order of the redirections matters: errors are first sent to the pipe, then normal output
    // is dropped. The other way round both would be dropped and the output would always be empty.
    const std::string command =
        "'" KORVA_SAMPLE_BUILDER "' '" + scene + "' '" + mainData + "' lib/Game.dll 2>&1 >/dev/null";
    BuilderRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, count);
    const int status = pclose(pipe);
    // A builder ended by a signal has no exit code and reports -1, so a crash is not mistaken for
    // the refusal with code 1 that the test expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// What the scene text reads well but names nothing the level has.
TEST(FieldKindsGameTest, TheBuilderNamesTheLineOfAValueThatNamesNothingOfTheLevel)
{
    struct Case
    {
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"field t object Nobody", "line 6: no object named Nobody\n"},
        {"field t component Light Box", "line 6: Box has no Light\n"},
        {"field t component Mover Box", "line 6: Box has no Mover\n"},
        {"field t asset \"Lamp Material\"", "line 6: no asset of the level is named Lamp Material\n"},
        {"field t Bag[] { a int 1 }, { a int 2 },\n    { a float 3 }",
         "line 7: an element of t holds other fields than its first\n"},
        {"field t Bag { inner Bag[] { a int 1 }, { b int 1 } }",
         "line 6: an element of inner holds other fields than its first\n"},
    };
    const TemporaryFolder folder;
    for (const Case& c : cases)
    {
        const std::string scene = folder.WriteFile("scene.txt", std::string("object Box\n"
                                                                            "  mesh Cube\n"
                                                                            "  color 1 0 0\n"
                                                                            "object Checker\n"
                                                                            "  script Checks\n"
                                                                            "  ") +
                                                                    c.field + "\n");
        const std::string mainData = folder.GetPath() + "/mainData";
        const BuilderRun run = RunBuilder(scene, mainData);
        EXPECT_EQ(run.exitCode, 1) << c.field;
        EXPECT_EQ(run.output, c.message) << c.field;
        // The folder is shared by all cases, so a level file left by one of them would also fail
        // those after it.
        EXPECT_FALSE(std::filesystem::exists(mainData)) << c.field;
    }
}
} // namespace
