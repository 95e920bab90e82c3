#include "Runtime/Misc/ScreenshotRequest.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <filesystem>
#include <utility>

namespace
{
std::string s_QueuedPath;

// "path" lies strictly below "folder"; both are absolute and normal.
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::filesystem::path relative = path.lexically_relative(folder);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}
} // namespace

void QueueScreenshot(std::string_view path)
{
    s_QueuedPath = path;
}

std::string TakeQueuedScreenshot()
{
    return std::exchange(s_QueuedPath, std::string());
}

std::string ResolveScreenshotPath(std::string_view path)
{
    const std::filesystem::path dataFolder = std::filesystem::path(GetBaseFolder()).lexically_normal();
    const std::filesystem::path gameFolder =
        dataFolder.has_filename() ? dataFolder.parent_path() : dataFolder.parent_path().parent_path();
    const std::filesystem::path file = std::filesystem::path(MakeAbsolutePath(path)).lexically_normal();
    if (path.empty() || !file.has_filename() || !gameFolder.is_absolute() || !IsInsideFolder(file, gameFolder))
    {
        ErrorString(FormatString("A screenshot may only be written inside the game's folder; refused \"%.*s\"",
                                 static_cast<int>(path.size()), path.data()));
        return std::string();
    }
    return file.string();
}
