/*
 * Loads the Mono library, binds its entry points into a function table and starts the runtime
 * through a function handed to LoadMono. Each failing stage (opening the library, finding the
 * functions, starting the runtime) must log its own message and leave the library unloaded and
 * every table slot null. Fake libraries lacking chosen functions drive the second stage, and a
 * start function that returns false drives the third. The loaded state and the table belong to the
 * whole process, so the tests that get as far as the start run in a child process.
 */
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each fake sits in a folder of its own under the same file name, so the folder alone selects
// which functions are lacking.
std::string FakeLibrary(const char* name)
{
    return AppendPathName(AppendPathName(KORVA_FAKE_LIBRARY_FOLDER, name), "mono-1-vc.dll");
}

// A slot is the address of a function pointer, so the pointer behind it is what has to be null.
// One bound function is enough to return false.
bool IsMonoTableEmpty()
{
    const FunctionTable& table = GetMonoFunctionTable();
    for (size_t i = 0; i < table.count; ++i)
    {
        if (*table.slots[i] != nullptr)
            return false;
    }
    return true;
}

// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LoadMono, LibraryThatCannotBeLoadedIsReportedAndLeavesTableEmpty)
{
    LogCapture log;
    EXPECT_FALSE(LoadMono("/nonexistent", "/nonexistent", "/nonexistent/korva/mono-1-vc.dll", "/dev/null",
                          &InitializeScriptingRuntime));
    EXPECT_TRUE(log.Contains("mono: failed to load dll"));
    EXPECT_FALSE(IsMonoLoaded());
    EXPECT_TRUE(IsMonoTableEmpty());
}

// Every missing name is reported, in list order, and no partial table stays.
TEST(LoadMono, EachMissingEntryPointIsReportedAndNothingStaysBound)
{
    struct Case
    {
        const char* library;
        std::vector<std::string> missing;
    };
    // One case lacks two functions, to show that the search goes on after the first miss; the
    // other lacks one.
    const Case cases[] = {
        {"MonoLackingTwo", {"mono_jit_init", "g_mem_set_vtable"}},
        {"MonoLackingLast", {"mono_reflection_type_get_type"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.library);
        LogCapture log;
        EXPECT_FALSE(
            LoadMono("/nonexistent", "/nonexistent", FakeLibrary(c.library), "/dev/null", &InitializeScriptingRuntime));
        // Each message must be found at or after the position of the one before it, which proves
        // the order of the reports.
        size_t previous = 0;
        for (const std::string& name : c.missing)
        {
            const size_t position = log.GetText().find("mono: function " + name + " not found");
            // Stops here on a miss, since npos as the previous position would make the next order
            // check meaningless.
            ASSERT_NE(position, std::string::npos) << name;
            EXPECT_GE(position, previous) << "reported out of list order: " << name;
            previous = position;
        }
        // This function is in neither list of missing names, so reporting it would mean that found
        // functions are logged too.
        EXPECT_EQ(log.GetText().find("mono: function mono_add_internal_call not found"), std::string::npos);
        EXPECT_FALSE(IsMonoLoaded());
        EXPECT_TRUE(IsMonoTableEmpty());
    }
}

// The loader starts the runtime through the function it is handed, with the
// runtime folders under "Data/lib"; a start that fails is reported and
// leaves no library open and nothing bound.
TEST(LoadMono, RefusedStartIsReportedAndUnloadsTheLibrary)
{
    RunInChildProcess(
        []
        {
            // Static storage lets the lambda below fill this in without capturing anything.
            static std::vector<std::string> startFolders;
            const ScriptingRuntimeStart refuse =
                [](std::string_view runtimeFolder, std::string_view assemblyFolder, int, char**)
            {
                startFolders = {std::string(runtimeFolder), std::string(assemblyFolder)};
                return false;
            };
            LogCapture log;
            const std::string application = GetApplicationFolder();
            // The two folder arguments differ on purpose, so the check below shows which one each
            // runtime folder was derived from.
            EXPECT_FALSE(LoadMono(application, "/second", AppendPathName(GetTestDataFolder(), "korva/mono-1-vc.dll"),
                                  "/dev/null", refuse));
            EXPECT_EQ(startFolders,
                      (std::vector<std::string>{AppendPathName(GetTestDataFolder(), "lib"), "/second/Data/lib"}));
            EXPECT_TRUE(log.Contains("mono: initialization failed"));
            EXPECT_FALSE(IsMonoLoaded());
            EXPECT_TRUE(IsMonoTableEmpty());
        });
}

TEST(LoadMono, UnloadWithoutLoadOrTwiceIsHarmless)
{
    UnloadMono();
    UnloadMono();
    EXPECT_FALSE(IsMonoLoaded());
}

// The full path of the player: the data folder's runtime library is loaded,
// the runtime starts with the runtime folders under "Data/lib", its output is
// appended to the log, and it shuts down and unloads cleanly.
TEST(LoadMono, StartsTheRuntimeFromTheDataFolderAndShutsDown)
{
    // Mono cannot be started again in a process that has shut it down, so the full cycle gets a
    // process to itself.
    RunInChildProcess(
        []
        {
            const std::string logPath = AppendPathName(GetTestDataFolder(), "output_log.txt");
            {
                // The inner scope closes the stream, so the line is in the file before LoadMono
                // gets the same path.
                std::ofstream log(logPath, std::ios::trunc);
                log << "player output before the runtime\n";
            }
            const std::string application = GetApplicationFolder();
            ASSERT_TRUE(LoadMono(application, application, AppendPathName(GetTestDataFolder(), "korva/mono-1-vc.dll"),
                                 logPath, &InitializeScriptingRuntime));
            EXPECT_TRUE(IsMonoLoaded());
            EXPECT_FALSE(IsMonoTableEmpty());
            const std::string libFolder = AppendPathName(GetTestDataFolder(), "lib");
            // Both folders are the same here because the application folder was passed for both
            // arguments.
            EXPECT_EQ(GetRuntimeFolder(), libFolder);
            EXPECT_EQ(GetAssemblyFolder(), libFolder);
            EXPECT_EQ(GetEngineAssemblyPath(), AppendPathName(libFolder, "KorvaEngine.dll"));
            EXPECT_NE(GetDomainLoaderImage(), nullptr);

            // The runtime is shut down while its library is still loaded; UnloadMono then empties
            // the table.
            ShutdownScriptingRuntime();
            UnloadMono();
            EXPECT_FALSE(IsMonoLoaded());
            EXPECT_TRUE(IsMonoTableEmpty());
            // rfind with position 0 matches only at the very start, so this tests for a prefix and
            // allows output after it.
            EXPECT_EQ(ReadText(logPath).rfind("player output before the runtime\n", 0), 0u)
                << "the runtime's output redirection truncated the log";
        });
}
} // namespace
