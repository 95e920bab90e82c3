#pragma once

#include "PlatformDependent/SystemInfo/VideoMemory.h"

#include <string>

// The display driver behind the OpenGL context. The video memory budget is a
// setting of the system information layer (VideoMemory.h).

struct VideoDriverInfo
{
    std::string fileName;
    // Four 16-bit numbers, major first.
    unsigned version[4];
};

// False when the driver cannot be identified; the driver workarounds that
// need a driver file name or version then do not apply. Linux drivers are
// never identified this way.
bool GetVideoDriverInfo(VideoDriverInfo& outInfo);
