#include "Runtime/Mono/ScriptingRuntime.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindingRegistry.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>

namespace
{
std::vector<int> s_BindingCalls;

void RegisterMathForTest()
{
    s_BindingCalls.push_back(kMathBindings);
}

void RegisterBaseClassForTest()
{
    s_BindingCalls.push_back(kBaseClassBindings);
}

void RegisterUtilsForTest()
{
    s_BindingCalls.push_back(kUtilsBindings);
}

// Registered out of order, as static initialisers of different files run.
const ScriptBindingRegistration s_Utils(kUtilsBindings, &RegisterUtilsForTest);
const ScriptBindingRegistration s_Math(kMathBindings, &RegisterMathForTest);
const ScriptBindingRegistration s_BaseClass(kBaseClassBindings, &RegisterBaseClassForTest);

char s_ProgramName[] = "MonoTests";
char* s_Arguments[] = {s_ProgramName, nullptr};

std::string GetDataLibFolder()
{
    return AppendPathName(GetTestDataFolder(), "lib");
}

TEST(ScriptingRuntime, StartRegistersBindingTablesInTableOrder)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(BindMonoFromTestDataFolder());
            s_BindingCalls.clear();
            ASSERT_TRUE(InitializeScriptingRuntime(GetDataLibFolder(), GetDataLibFolder(), 1, s_Arguments));
            EXPECT_EQ(s_BindingCalls, (std::vector<int>{kBaseClassBindings, kMathBindings, kUtilsBindings}));
            EXPECT_EQ(GetDomainLoaderPath(), AppendPathName(GetDataLibFolder(), "KorvaDomainLoad.exe"));
            ShutdownScriptingRuntime();
        });
}

TEST(ScriptingRuntime, MissingDomainLoaderFailsTheStart)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(BindMonoFromTestDataFolder());
            const std::string runtimeFolder = AppendPathName(GetApplicationFolder(), "NoLoader/lib");
            LinkClassLibrariesInto(runtimeFolder);
            LogCapture log;
            EXPECT_FALSE(InitializeScriptingRuntime(runtimeFolder, GetDataLibFolder(), 1, s_Arguments));
            EXPECT_TRUE(log.Contains("Failed to open domain loading assembly\n"));
        });
}

// A loader that returns from its domain creation without reporting a domain
// leaves the manager without a script domain.
TEST(ScriptingRuntime, LoaderThatNeverReportsADomainEndsTheReloadWithoutDomain)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(BindMonoFromTestDataFolder());
            LinkClassLibrariesInto(KORVA_SILENT_LOADER_FOLDER);
            ASSERT_TRUE(InitializeScriptingRuntime(KORVA_SILENT_LOADER_FOLDER, GetDataLibFolder(), 1, s_Arguments));
            EXPECT_EQ(CreateScriptDomain(), nullptr);

            MonoManager* manager = CreateObject<MonoManager>();
            GetManagerTable().managers[kMonoManagerSlot] = manager;
            LogCapture log;
            manager->SetAssemblyEntry(0, GetEngineAssemblyPath(), "Korva Engine Special");
            EXPECT_EQ(manager->ReloadAllAssemblies(), kScriptDomainUnavailable);
            EXPECT_TRUE(log.Contains("Failed to create domain\n"));
            EXPECT_EQ(MonoAPI::mono_domain_get(), MonoAPI::mono_get_root_domain());
            ShutdownScriptingRuntime();
            DestroyObject(manager);
        });
}

// A null access in script code is the runtime's to handle: the script gets an
// exception and catches it.
TEST(ScriptingRuntime, NullAccessInScriptCodeBecomesAnExceptionTheScriptCatches)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            EXPECT_EQ(runtime.CallStaticForString("EngineCalls", "ReadThroughNull"), "caught");
        });
}

void FaultInEngine()
{
    // An unmapped address, not null: the sanitizers leave it to the fault.
    volatile uintptr_t unmapped = 16;
    *reinterpret_cast<volatile int*>(unmapped) = 1;
}

// A fault in engine code leaves the engine in an unknown state even while a
// script is on the stack: it ends the process instead of becoming a script
// exception.
TEST(ScriptingRuntime, FaultInEngineCodeCalledFromAScriptEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptingTestRuntime runtime;
            MonoAPI::mono_add_internal_call("EngineCalls::FaultInEngine",
                                            reinterpret_cast<const void*>(&FaultInEngine));
            runtime.CallStatic("EngineCalls", "Fault");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}
} // namespace
