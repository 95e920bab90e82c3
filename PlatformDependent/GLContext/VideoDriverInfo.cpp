#include "PlatformDependent/GLContext/VideoDriverInfo.h"

namespace
{
constexpr int kDefaultVideoMemoryMB = 64;
int s_VideoMemoryMB = kDefaultVideoMemoryMB;
} // namespace

bool GetVideoDriverInfo(VideoDriverInfo& outInfo)
{
    outInfo = VideoDriverInfo{};
    return false;
}

int GetVideoMemorySizeMB()
{
    return s_VideoMemoryMB;
}

void SetVideoMemorySizeMB(int megabytes)
{
    s_VideoMemoryMB = megabytes;
}
