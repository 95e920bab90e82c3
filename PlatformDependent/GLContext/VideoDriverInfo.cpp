/*
 * Reports every driver as unidentified, after emptying the caller's record.
 */
#include "PlatformDependent/GLContext/VideoDriverInfo.h"

bool GetVideoDriverInfo(VideoDriverInfo& outInfo)
{
    outInfo = VideoDriverInfo{};
    return false;
}
