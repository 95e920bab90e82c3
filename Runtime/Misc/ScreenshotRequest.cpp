#include "Runtime/Misc/ScreenshotRequest.h"

#include <utility>

namespace
{
std::string s_QueuedPath;
} // namespace

void QueueScreenshot(std::string_view path)
{
    s_QueuedPath = path;
}

std::string TakeQueuedScreenshot()
{
    return std::exchange(s_QueuedPath, std::string());
}
