#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The runtime's allocations live until the process ends, by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

void ExitChildProcess()
{
    std::fflush(stdout);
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
                    AppendPathName(data, "output_log.txt"));
}
