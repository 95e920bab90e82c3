// A million render-state calls through the in-memory Direct3D 9 device, which
// checks, keeps and records each one, beside appending the same records to
// a vector: what recording a call costs above storing it. The same calls to a
// method behind an interface that only checks and keeps the state show what
// any device call costs before it records anything.
#include "Backends/D3D9/MemoryD3D9.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace d3d9;

// Outside the unnamed namespace, so that the compiler cannot know every class
// behind the interface and turn its calls into direct ones, which a device's
// calls never are.
class StateKeeper
{
public:
    virtual ~StateKeeper() = default;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
};

class StateTable : public StateKeeper
{
public:
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;

private:
    DWORD m_States[kRenderStateCount] = {};
};

// Kept out of line, as a device's method is behind its interface.
[[gnu::noinline]] HRESULT StateTable::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    m_States[state] = value;
    return D3D_OK;
}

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
            calls.push_back({D3D9Call::kSetRenderState, kStates[i % kStateCount], i, D3D_OK, 0});
        benchmark::DoNotOptimize(calls.data());
    }
}
BENCHMARK(BM_AppendSameRecordsToVector)->Unit(benchmark::kMillisecond);

void BM_InterfaceCallKeepingTheStateOnly(benchmark::State& state)
{
    StateTable table;
    StateKeeper* keeper = &table;
    benchmark::DoNotOptimize(keeper);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kCallCount; ++i)
            keeper->SetRenderState(kStates[i % kStateCount], i);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InterfaceCallKeepingTheStateOnly)->Unit(benchmark::kMillisecond);
} // namespace
