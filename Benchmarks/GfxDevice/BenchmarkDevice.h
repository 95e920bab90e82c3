#pragma once

#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertySheetScopes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The OpenGL device of a benchmark program, made once, headless through
// SDL's offscreen driver on whatever OpenGL the machine has; null, with the
// benchmark skipped, when none can be made.
inline GfxDevice* GetBenchmarkDevice(benchmark::State& state)
{
    static GfxDevice* s_Device = []() -> GfxDevice*
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return InitializeGfxDevice() ? &GetGfxDevice() : nullptr;
    }();
    if (s_Device == nullptr)
        state.SkipWithError("no OpenGL device");
    return s_Device;
}

// The engine's classes and the device reading the property sheets, as the
// player wires them; null, with the benchmark skipped, when no OpenGL device
// can be made.
inline GfxDevice* StartEngineWithDevice(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    SetShaderPropertyScopes(&GetPropertySheetScopes());
    return GetBenchmarkDevice(state);
}
