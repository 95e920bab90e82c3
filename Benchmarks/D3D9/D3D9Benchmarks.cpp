// A million render-state calls through the in-memory Direct3D 9 device, which
// checks, keeps and records each one, beside appending the same records to
// a vector: what recording a call costs above storing it.
#include "PlatformDependent/D3D9/MemoryD3D9.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace d3d9;

namespace
{
constexpr uint32_t kCallCount = 1000000;
constexpr D3DRENDERSTATETYPE kStates[] = {D3DRS_ZENABLE,   D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_SRCBLEND,
                                          D3DRS_DESTBLEND, D3DRS_CULLMODE,     D3DRS_ZFUNC,           D3DRS_LIGHTING};
constexpr uint32_t kStateCount = sizeof(kStates) / sizeof(kStates[0]);

void BM_MemoryDeviceRecordsStateCalls(benchmark::State& state)
{
    MemoryD3D9Runtime runtime;
    runtime.Load("d3d9.dll");
    IDirect3D9* d3d = runtime.Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 64;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    IDirect3DDevice9* device = nullptr;
    if (d3d == nullptr || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                   &parameters, &device)))
    {
        state.SkipWithError("no in-memory device");
        return;
    }
    for (auto _ : state)
    {
        runtime.ClearCalls();
        for (uint32_t i = 0; i < kCallCount; ++i)
            device->SetRenderState(kStates[i % kStateCount], i);
        benchmark::DoNotOptimize(runtime.GetCalls().data());
    }
    device->Release();
    d3d->Release();
}
BENCHMARK(BM_MemoryDeviceRecordsStateCalls)->Unit(benchmark::kMillisecond);

void BM_AppendSameRecordsToVector(benchmark::State& state)
{
    std::vector<D3D9CallRecord> calls;
    for (auto _ : state)
    {
        calls.clear();
        for (uint32_t i = 0; i < kCallCount; ++i)
            calls.push_back({D3D9Call::kSetRenderState, kStates[i % kStateCount], i, D3D_OK});
        benchmark::DoNotOptimize(calls.data());
    }
}
BENCHMARK(BM_AppendSameRecordsToVector)->Unit(benchmark::kMillisecond);
} // namespace
