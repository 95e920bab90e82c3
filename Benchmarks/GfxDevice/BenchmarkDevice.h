#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <cstdlib>

// The OpenGL device of a benchmark program, made once, headless through
// SDL's offscreen driver on whatever OpenGL the machine has; null when none
// can be made.
inline GfxDevice* GetBenchmarkDevice()
{
    static GfxDevice* s_Device = []() -> GfxDevice*
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return InitializeGfxDevice() ? &GetGfxDevice() : nullptr;
    }();
    return s_Device;
}
