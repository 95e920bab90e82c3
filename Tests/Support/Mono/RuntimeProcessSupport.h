#pragma once

#include <string>

// Helpers for tests that start the scripting runtime. The runtime starts
// once per process, so each such test runs its scenario in a child process
// (RunInChildProcess) and the parent only checks that the child succeeded.

// Runs the scenario in a fresh child process; the child's gtest failures are
// printed there and make the test fail here.
#define KORVA_RUN_IN_CHILD_PROCESS(scenario)                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        EXPECT_EXIT(                                                                                                   \
            {                                                                                                          \
                scenario;                                                                                              \
                ExitChildProcess();                                                                                    \
            },                                                                                                         \
            ::testing::ExitedWithCode(0), "");                                                                         \
    } while (false)

// Ends the child with 0 when no check of the scenario failed, else 1.
[[noreturn]] void ExitChildProcess();

// "<folder of the test program>/Data", laid out by the data-folder builder.
std::string GetTestDataFolder();
// LoadMono as the player calls it, on the test program's data folder.
bool LoadMonoFromTestDataFolder();
