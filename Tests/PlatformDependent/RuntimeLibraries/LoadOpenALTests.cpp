/*
 * Binds OpenAL's functions from a library in a given folder into pointers shared by the whole
 * process. A load either fills the entire table or leaves nothing bound, and a further load is
 * refused until UnloadOpenAL has run.
 */
#include "PlatformDependent/RuntimeLibraries/LoadOpenAL.h"

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class LoadOpenALTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No sound card here: OpenAL's null back end only.
        setenv("ALSOFT_DRIVERS", "null", 1);
        // A library left loaded by an earlier test would make the next LoadOpenAL fail as already
        // loaded.
        UnloadOpenAL();
    }
    void TearDown() override { UnloadOpenAL(); }
};

TEST_F(LoadOpenALTest, MissingLibraryNamesTheFolder)
{
    LogCapture log;
    EXPECT_FALSE(LoadOpenAL("/nonexistent/korva"));
    EXPECT_TRUE(log.Contains("LoadOpenAL: failed to load from /nonexistent/korva"));
    EXPECT_FALSE(IsOpenALLoaded());
}

TEST_F(LoadOpenALTest, LibraryLackingTheLastEntryFailsWithoutPartialTable)
{
    LogCapture log;
    EXPECT_FALSE(LoadOpenAL(AppendPathName(KORVA_FAKE_LIBRARY_FOLDER, "OpenALLackingLast")));
    EXPECT_TRUE(log.Contains("OpenAL function alSpeedOfSound not found"));
    EXPECT_FALSE(log.Contains("OpenAL function alEnable not found"));
    EXPECT_FALSE(IsOpenALLoaded());
    // The library does have alEnable, as the log check shows, yet its pointer must be null again
    // after the failure.
    EXPECT_EQ(OpenALAPI::alEnable, nullptr);
}

TEST_F(LoadOpenALTest, DataFolderWrapperBindsEveryEntryAndASecondLoadIsRefused)
{
    const std::string folder = AppendPathName(GetTestDataFolder(), "korva");
    ASSERT_TRUE(LoadOpenAL(folder));
    const FunctionTable& table = GetOpenALFunctionTable();
    for (size_t i = 0; i < table.count; ++i)
        EXPECT_NE(*table.slots[i], nullptr) << table.names[i];

    LogCapture log;
    EXPECT_FALSE(LoadOpenAL(folder));
    EXPECT_TRUE(log.Contains("LoadOpenAL: OpenAL already loaded"));
    EXPECT_TRUE(IsOpenALLoaded());
    ASSERT_NE(OpenALAPI::alcOpenDevice, nullptr);
    // Opening a device calls through the bound pointers, which shows that the refused second load
    // left the first one working.
    ALCdevice* device = OpenALAPI::alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr) << "the first load stopped working";
    EXPECT_TRUE(OpenALAPI::alcCloseDevice(device));

    UnloadOpenAL();
    // The second call finds nothing loaded and must do no harm.
    UnloadOpenAL();
    EXPECT_FALSE(IsOpenALLoaded());
    EXPECT_EQ(OpenALAPI::alGetString, nullptr);
}
} // namespace
