#pragma once

#include <span>
#include <string>
#include <vector>

// Runs C# test suites (Tests/Support/Mono/ScriptTestHarness.cs) inside the
// player's scripting runtime. The runtime starts once per process, so a test
// starts it inside RunInChildProcess, registers the native functions its
// scripts need, and then runs one or more suites.

struct ScriptSuiteResult
{
    int passed = 0;
    int failed = 0;
    // "N passed, M failed", then "Suite.Test: message" per failed test.
    std::string report;
};

// Starts the runtime on the test program's data folder and loads, as the
// player does, the engine assembly and then the harness and the given test
// assemblies (file names in the data folder's "lib") into the script domain.
// False when any of them does not load.
bool StartScriptTestRuntime(const std::vector<std::string>& testAssemblies);
// Runs every [Test] method of the suite (a full class name). A suite that does
// not exist or a runner that throws counts as one failure.
ScriptSuiteResult RunScriptSuite(const char* suiteName);
void StopScriptTestRuntime();

// A native function that a suite declares as an internal call.
struct ScriptTestFunction
{
    const char* scriptingName; // "Namespace.Class::Method"
    const void* function;
};
// Adds them to the started runtime (before the suite first calls them).
void AddScriptTestFunctions(std::span<const ScriptTestFunction> functions);
// Runs the suite and expects at least one test and no failure, with the
// runner's report as the message.
void ExpectScriptSuitePasses(const char* suiteName);
