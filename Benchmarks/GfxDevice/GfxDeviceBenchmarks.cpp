// The OpenGL device's state cache against the driver calls it saves. Runs
// headless through SDL's offscreen driver on whatever OpenGL the machine has.
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

#include <benchmark/benchmark.h>

namespace
{
// A pass that sets the same blend, depth and cull state as the one before:
// the common case while drawing many objects with one material.
void BM_DeviceSetsUnchangedState(benchmark::State& state)
{
    GfxDevice* device = GetBenchmarkDevice(state);
    if (device == nullptr)
        return;
    for (auto _ : state)
    {
        device->SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        device->SetDepthState(kFuncLEqual, kDepthWriteOff);
        device->SetCullMode(kCullBack);
    }
}
BENCHMARK(BM_DeviceSetsUnchangedState);

// Reference: the same state sent straight to the driver every time.
void BM_DriverSetsUnchangedState(benchmark::State& state)
{
    if (GetBenchmarkDevice(state) == nullptr)
        return;
    const GLFunctions& gl = GetGLFunctions();
    for (auto _ : state)
    {
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Enable(GL_BLEND);
        gl.DepthFunc(GL_LEQUAL);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthMask(GL_FALSE);
        gl.CullFace(GL_BACK);
        gl.Enable(GL_CULL_FACE);
    }
}
BENCHMARK(BM_DriverSetsUnchangedState);

// Alternating between two passes: every call changes something, so the cache
// only adds its compare to the driver's work.
void BM_DeviceSetsAlternatingState(benchmark::State& state)
{
    GfxDevice* device = GetBenchmarkDevice(state);
    if (device == nullptr)
        return;
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        device->SetBlendFactors(flip ? kBlendSrcAlpha : kBlendOne, flip ? kBlendOneMinusSrcAlpha : kBlendOne);
        device->SetCullMode(flip ? kCullBack : kCullFront);
    }
}
BENCHMARK(BM_DeviceSetsAlternatingState);

void BM_DriverSetsAlternatingState(benchmark::State& state)
{
    if (GetBenchmarkDevice(state) == nullptr)
        return;
    const GLFunctions& gl = GetGLFunctions();
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        gl.BlendFunc(flip ? GL_SRC_ALPHA : GL_ONE, flip ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        gl.CullFace(flip ? GL_BACK : GL_FRONT);
    }
}
BENCHMARK(BM_DriverSetsAlternatingState);
} // namespace
