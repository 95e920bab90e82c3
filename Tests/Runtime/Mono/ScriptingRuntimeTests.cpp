#include "Runtime/Mono/ScriptingRuntime.h"

#include "PlatformDependent/CrashReporter/CrashReporter.h"
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindingRegistry.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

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

// Death tests run their child as a fresh start of this program: the folder
// for the child's crash reports is handed down through the environment.
class CrashReportFolder
{
public:
    CrashReportFolder()
    {
        if (const char* inherited = std::getenv(kVariable))
        {
            m_Path = inherited;
            return;
        }
        m_Owned = std::make_unique<TemporaryFolder>();
        m_Path = m_Owned->GetPath();
        setenv(kVariable, m_Path.c_str(), 1);
    }
    ~CrashReportFolder()
    {
        if (m_Owned)
            unsetenv(kVariable);
    }
    CrashReportFolder(const CrashReportFolder&) = delete;
    CrashReportFolder& operator=(const CrashReportFolder&) = delete;

    const std::string& GetPath() const { return m_Path; }

private:
    static constexpr const char* kVariable = "KORVA_TEST_CRASH_REPORT_FOLDER";
    std::unique_ptr<TemporaryFolder> m_Owned;
    std::string m_Path;
};

// The crash reports a process made in the folder.
std::vector<std::filesystem::path> CrashFoldersIn(const std::string& folder)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().filename().string().rfind("Crash_", 0) == 0)
            found.push_back(entry.path());
    }
    return found;
}

// The crash reporter installed before the runtime starts, as the player does.
void InstallCrashReporterIn(const std::string& folder)
{
    static CrashReporter* s_Reporter = new CrashReporter("Korva Player", "test", folder);
    s_Reporter->SetCrashCallback(nullptr, true);
    s_Reporter->Install();
}

// With the crash reporter installed, a script's null access is still the
// script's exception, not a crash.
TEST(ScriptingRuntimeCrashReports, AScriptsNullAccessIsNoCrash)
{
    const CrashReportFolder reports;
    RunInChildProcess(
        [&reports]
        {
            InstallCrashReporterIn(reports.GetPath());
            ScriptingTestRuntime runtime;
            EXPECT_EQ(runtime.CallStaticForString("EngineCalls", "ReadThroughNull"), "caught");
        });
    EXPECT_TRUE(CrashFoldersIn(reports.GetPath()).empty());
}

// A fault in engine code under a script reaches the reporter through the
// runtime: the report names the engine function, and the process still ends
// by the fault.
TEST(ScriptingRuntimeCrashReports, AFaultInEngineCodeIsReported)
{
    const CrashReportFolder reports;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallCrashReporterIn(reports.GetPath());
            ScriptingTestRuntime runtime;
            MonoAPI::mono_add_internal_call("EngineCalls::FaultInEngine",
                                            reinterpret_cast<const void*>(&FaultInEngine));
            runtime.CallStatic("EngineCalls", "Fault");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::vector<std::filesystem::path> folders = CrashFoldersIn(reports.GetPath());
    ASSERT_EQ(folders.size(), 1u);
    std::ifstream file(folders[0] / "error.log", std::ios::binary);
    std::ostringstream errorLog;
    errorLog << file.rdbuf();
    EXPECT_NE(errorLog.str().find("caused an Access Violation"), std::string::npos);
    EXPECT_NE(errorLog.str().find("FaultInEngine"), std::string::npos);
}

// An abort stays the reporter's while the runtime owns the fault signals.
TEST(ScriptingRuntimeCrashReports, AnAbortAfterTheRuntimeStartedIsReported)
{
    const CrashReportFolder reports;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallCrashReporterIn(reports.GetPath());
            ScriptingTestRuntime runtime;
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(CrashFoldersIn(reports.GetPath()).size(), 1u);
}
} // namespace
