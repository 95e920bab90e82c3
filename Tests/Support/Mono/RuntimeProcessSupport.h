#pragma once

#include <gtest/gtest.h>

#include <string>

// Helpers for tests that start the scripting runtime. The runtime starts
// once per process, so each such test runs its scenario in a child process
// (RunInChildProcess) and the parent only checks that the child succeeded.

// Ends the child with 0 when no check of the scenario failed, else 1.
[[noreturn]] void ExitChildProcess();

// "<folder of the test program>/Data", laid out by the data-folder builder.
std::string GetTestDataFolder();
// LoadMono as the player calls it, on the test program's data folder (with the
// seeded missing-handle fault when KORVA_TEST_DROP_WRAPPER_HANDLE asks for it).
bool LoadMonoFromTestDataFolder();
// Binds the runtime library of the test data folder without starting the
// runtime, so a test can start it on other folders.
bool BindMonoFromTestDataFolder();
// Gives runtimeFolder a link "mono" to the runtime's class libraries (as the
// data-folder builder does for "lib"), so the runtime can start on it.
void LinkClassLibrariesInto(const std::string& runtimeFolder);

// Runs the scenario in a fresh child process; the child's gtest failures are
// printed there and make the test fail here.
template <class Scenario> void RunInChildProcess(Scenario scenario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((scenario(), ExitChildProcess()), ::testing::ExitedWithCode(0), "");
}
