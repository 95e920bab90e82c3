/*
 * Looks up a plugin by bare name in the application's "Data/Plugins" folder and expects the file's
 * full path, or the name unchanged if there is no such file.
 */
#include "PlatformDependent/RuntimeLibraries/NativePlugins.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
TEST(FindPluginPath, PluginFileInDataPluginsFolderGivesItsPathElseTheNameUnchanged)
{
    const std::string folder = AppendPathName(GetApplicationFolder(), "Data/Plugins");
    std::filesystem::create_directories(folder);
    const std::string pluginFile = AppendPathName(folder, "KorvaTestPlugin.so");
    // The temporary stream closes at the end of the statement. Plain text will do, since the
    // lookup does not load the file.
    std::ofstream(pluginFile) << "not really a library";

    EXPECT_EQ(std::string(FindPluginPath("KorvaTestPlugin")), pluginFile);
    EXPECT_EQ(std::string(FindPluginPath("NoSuchPlugin")), "NoSuchPlugin");

    std::filesystem::remove(pluginFile);
    EXPECT_EQ(std::string(FindPluginPath("KorvaTestPlugin")), "KorvaTestPlugin");
}
} // namespace
