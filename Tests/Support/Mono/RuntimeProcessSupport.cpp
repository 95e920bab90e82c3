#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/DynamicLibrary.h"
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Player/PlayerStartup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ManagedWrapperHost.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// The runtime's allocations live until the process ends, by design. So do the
// shim's scanned blocks: the runtime cannot withdraw a root, so freed blocks
// wait in the shim for reuse, and a test that unloads the shim before the
// process ends may leave that list unreachable.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\nleak:GC_malloc_uncollectable\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

namespace
{
// A seeded fault for checking the collector-stress runs: with
// KORVA_TEST_DROP_WRAPPER_HANDLE=N in the environment, the Nth wrapper bound
// after the runtime starts is held through a weak handle instead of a pinned
// strong one, as if the engine had forgotten to keep it. Plain runs rarely
// collect while that wrapper is in use; the stress runs must fail with it.
class HandleDroppingWrapperHost final : public ManagedWrapperHost
{
public:
    void Arm(ManagedWrapperHost* runtimeHost, long count)
    {
        m_RuntimeHost = runtimeHost;
        m_Left = count;
        SetManagedWrapperHost(this);
    }

    uint32_t NewPinnedHandle(ManagedObject* wrapper) override
    {
        if (--m_Left > 0)
            return m_RuntimeHost->NewPinnedHandle(wrapper);
        // One handle dropped; the runtime's own host serves from here on, so
        // shutting the runtime down finds it installed.
        SetManagedWrapperHost(m_RuntimeHost);
        return m_RuntimeHost->NewWeakHandle(wrapper);
    }
    uint32_t NewWeakHandle(ManagedObject* wrapper) override { return m_RuntimeHost->NewWeakHandle(wrapper); }
    ManagedObject* GetHandleTarget(uint32_t handle) override { return m_RuntimeHost->GetHandleTarget(handle); }
    void FreeHandle(uint32_t handle) override { m_RuntimeHost->FreeHandle(handle); }
    void ClearCachedObjectPointer(ManagedObject* wrapper) override { m_RuntimeHost->ClearCachedObjectPointer(wrapper); }
    void CollectGarbage() override { m_RuntimeHost->CollectGarbage(); }

private:
    ManagedWrapperHost* m_RuntimeHost = nullptr;
    long m_Left = 0;
};

HandleDroppingWrapperHost s_HandleDropper;

bool InitializeScriptingRuntimeForTests(std::string_view runtimeFolder, std::string_view assemblyFolder,
                                        int argumentCount, char** arguments)
{
    if (!StartScriptingRuntime(runtimeFolder, assemblyFolder, argumentCount, arguments))
        return false;
    const char* drop = std::getenv("KORVA_TEST_DROP_WRAPPER_HANDLE");
    const long count = drop != nullptr ? std::strtol(drop, nullptr, 10) : 0;
    if (count > 0 && GetManagedWrapperHost() != nullptr)
        s_HandleDropper.Arm(GetManagedWrapperHost(), count);
    return true;
}
} // namespace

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
                    AppendPathName(data, "output_log.txt"), &InitializeScriptingRuntimeForTests);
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
