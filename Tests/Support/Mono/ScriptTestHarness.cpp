/*
 * Starts the scripting runtime on the test data folder, calls a C# test runner through the Mono
 * embedding API and turns its text report into pass and fail counts. StartScriptTestRuntime
 * creates the MonoManager that the other steps share through s_Manager, so it has to succeed
 * before a suite runs. RunScriptSuite returns its own problems as a result with one failure, which
 * lets ExpectScriptSuitePasses treat them like failed tests.
 */
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Player/PlayerStartup.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace MonoAPI;

namespace
{
constexpr const char* kHarnessAssembly = "KorvaTestHarness.dll";
constexpr const char* kRunnerNamespace = "KorvaEngine.Testing";
constexpr const char* kRunnerClass = "TestRunner";
// Index 1 is never loaded by the player; script assemblies start after it.
constexpr size_t kFirstScriptAssemblyIndex = 2;

MonoManager* s_Manager = nullptr;

ScriptSuiteResult Failure(std::string report)
{
    ScriptSuiteResult result;
    result.failed = 1;
    result.report = std::move(report);
    return result;
}
} // namespace

bool StartScriptTestRuntime(const std::vector<std::string>& testAssemblies)
{
    if (!LoadMonoFromTestDataFolder())
        return false;
    s_Manager = CreateObject<MonoManager>();
    GetManagerTable().managers[kMonoManagerSlot] = s_Manager;

    std::vector<std::string> assemblies{kHarnessAssembly};
    assemblies.insert(assemblies.end(), testAssemblies.begin(), testAssemblies.end());
    const std::string folder = GetAssemblyFolder();
    // With one test assembly, the harness takes index 2 and the test assembly index 3.
    for (size_t i = 0; i < assemblies.size(); ++i)
        s_Manager->SetAssemblyEntry(kFirstScriptAssemblyIndex + i, AppendPathName(folder, assemblies[i]),
                                    assemblies[i]);
    s_Manager->AfterLoad(kAfterLoadFromFile);

    for (size_t i = 0; i < s_Manager->GetAssemblyCount(); ++i)
    {
        // Index 1 has no image even after a good start. s_Manager is already set here, so a failed
        // start shows only in the return value.
        if (i != 1 && s_Manager->GetAssemblyImage(i) == nullptr)
            return false;
    }
    return true;
}

ScriptSuiteResult RunScriptSuite(const char* suiteName)
{
    if (s_Manager == nullptr)
        return Failure("the scripting runtime is not started");
    MonoClass* runner = s_Manager->FindClass(kRunnerClass, kRunnerNamespace);
    // The 1 is the parameter count: an overload of Run with another count is not found.
    MonoMethod* run = runner != nullptr ? mono_class_get_method_from_name(runner, "Run", 1) : nullptr;
    if (run == nullptr)
        return Failure("no test runner in the loaded assemblies");

    void* arguments[] = {mono_string_new_wrapper(suiteName)};
    MonoObject* exception = nullptr;
    // The null instance means Run has to be static. What it throws comes back in exception.
    MonoObject* report = mono_runtime_invoke(run, nullptr, arguments, &exception);
    if (exception != nullptr || report == nullptr)
        return Failure(std::string("the test runner threw running ") + suiteName);

    // The returned text is a separate allocation, released with g_free once the report holds a
    // copy.
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(report));
    ScriptSuiteResult result;
    result.report = text != nullptr ? text : "";
    g_free(text);
    // "12 passed, 1 failed" converts two values, 12 and 1; another count means the report does not
    // start with the totals.
    if (std::sscanf(result.report.c_str(), "%d passed, %d failed", &result.passed, &result.failed) != 2)
        return Failure("unreadable report: " + result.report);
    return result;
}

void StopScriptTestRuntime()
{
    StopScriptingRuntime();
    UnloadMono();
    if (s_Manager != nullptr)
    {
        // Cleared before the object is destroyed, so the table holds no dangling pointer.
        GetManagerTable().managers[kMonoManagerSlot] = nullptr;
        DestroyObject(s_Manager);
        s_Manager = nullptr;
    }
}

void AddScriptTestFunctions(std::span<const ScriptTestFunction> functions)
{
    for (const ScriptTestFunction& function : functions)
        mono_add_internal_call(function.scriptingName, function.function);
}

void ExpectScriptSuitePasses(const char* suiteName)
{
    const ScriptSuiteResult result = RunScriptSuite(suiteName);
    EXPECT_EQ(result.failed, 0) << suiteName << "\n" << result.report;
    // An empty suite has 0 failures too, so this check is what catches it.
    EXPECT_GT(result.passed, 0) << suiteName << "\n" << result.report;
}
