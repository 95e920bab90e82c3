#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/DynamicLibrary.h"
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// The runtime's allocations live until the process ends, by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

void ExitChildProcess()
{
    std::fflush(stdout);
    // The parent shows what the child wrote to standard error.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
    {
        const ::testing::TestResult* result = test->result();
        for (int i = 0; i < result->total_part_count(); ++i)
        {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.failed())
                std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                             part.message());
        }
    }
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

std::string GetTestDataFolder()
{
    return AppendPathName(GetApplicationFolder(), "Data");
}

bool LoadMonoFromTestDataFolder()
{
    const std::string application = GetApplicationFolder();
    const std::string data = GetTestDataFolder();
    return LoadMono(application, application, AppendPathName(data, "korva/mono-1-vc.dll"),
                    AppendPathName(data, "output_log.txt"), &InitializeScriptingRuntime);
}

bool BindMonoFromTestDataFolder()
{
    static DynamicLibrary library;
    if (!library.Open(AppendPathName(GetTestDataFolder(), "korva/mono-1-vc.dll")))
        return false;
    return BindFunctionTable(GetMonoFunctionTable(), library, [](const char* name) { ADD_FAILURE() << name; });
}

void LinkClassLibrariesInto(const std::string& runtimeFolder)
{
    std::filesystem::create_directories(runtimeFolder);
    const std::filesystem::path link = std::filesystem::path(runtimeFolder) / "mono";
    // The plain and the collector-stress runs of one test program share the
    // folder and may make the link at the same time: whoever comes second
    // finds it made.
    std::error_code error;
    std::filesystem::create_directory_symlink(AppendPathName(GetTestDataFolder(), "lib/mono"), link, error);
    if (error && !std::filesystem::is_symlink(link))
        ADD_FAILURE() << "cannot link the class libraries into " << runtimeFolder << ": " << error.message();
}
