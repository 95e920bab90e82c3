#pragma once

#include <string>

// The display driver behind the OpenGL context and the video memory budget.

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

// Video memory in MB. A setting rather than a hardware query, so that every
// memory-dependent choice is the same on every machine; 64 unless changed.
int GetVideoMemorySizeMB();
void SetVideoMemorySizeMB(int megabytes);
