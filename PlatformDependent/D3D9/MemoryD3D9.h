#pragma once

#include "PlatformDependent/D3D9/D3D9Interfaces.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace d3d9
{
// Every call of the layer, for the record and for injected results.
enum class D3D9Call : uint8_t
{
    kLoadLibrary,
    kGetProcAddress,
    kDirect3DCreate9,
    kGetAdapterIdentifier,
    kEnumAdapterModes,
    kGetAdapterDisplayMode,
    kCheckDeviceType,
    kCheckDeviceFormat,
    kCheckDeviceMultiSampleType,
    kCheckDepthStencilMatch,
    kGetDeviceCaps,
    kCreateDevice,
    kTestCooperativeLevel,
    kReset,
    kPresent,
    kGetRenderTarget,
    kSetRenderTarget,
    kGetDepthStencilSurface,
    kSetDepthStencilSurface,
    kBeginScene,
    kEndScene,
    kClear,
    kSetRenderState,
    kCreateRenderTarget,
    kCreateOffscreenPlainSurface,
    kStretchRect,
    kGetRenderTargetData,
    kLockRect,
    kCount
};

// One recorded call: which, its first two numeric arguments (see each call)
// and what it answered.
struct D3D9CallRecord
{
    D3D9Call call;
    uint32_t first;
    uint32_t second;
    HRESULT result;
};

// What an in-memory adapter reports and accepts.
struct MemoryAdapter
{
    D3DADAPTER_IDENTIFIER9 identifier = {};
    D3DCAPS9 caps = {};
    D3DDISPLAYMODE desktop = {};
    // Full-screen modes, each in its format.
    std::vector<D3DDISPLAYMODE> modes;
    // Formats a swap chain may have as back buffer (on any listed display format).
    std::vector<D3DFORMAT> backBufferFormats;
    // Texture formats without usage, render-target and depth formats.
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    std::vector<D3DFORMAT> depthFormats;
    // Multisample types every colour and depth format takes, each with its quality count.
    std::map<D3DMULTISAMPLE_TYPE, DWORD> multiSampleTypes;
};

// A plain software adapter with shader model 3, a 1024 x 768 desktop and
// modes from 640 x 480 up, in X8R8G8B8 and R5G6B5.
MemoryAdapter MakeDefaultMemoryAdapter();

// The runtime kept in memory: adapters as configured, devices that keep their
// surfaces and state, fill surfaces on Clear and copy them on StretchRect and
// GetRenderTargetData, and answer D3DERR_INVALIDCALL where the runtime refuses
// a call. It records every call, counts its live objects so that a test can
// find a reference it leaked, and answers any call with an injected result.
// It must outlive every object it made.
class MemoryD3D9Runtime : public D3D9Library
{
public:
    explicit MemoryD3D9Runtime(std::vector<MemoryAdapter> adapters = {MakeDefaultMemoryAdapter()});
    ~MemoryD3D9Runtime() override;
    MemoryD3D9Runtime(const MemoryD3D9Runtime&) = delete;
    MemoryD3D9Runtime& operator=(const MemoryD3D9Runtime&) = delete;

    bool Load(const char* libraryName) override;
    bool FindEntryPoint(const char* name) override;
    IDirect3D9* Direct3DCreate9(UINT sdkVersion) override;
    void Free() override;

    // The next `times` calls of `call` answer `result` and change nothing
    // (for the library steps a failure; for Direct3DCreate9 a null object).
    void InjectResult(D3D9Call call, HRESULT result, int times = 1);
    // Loses every device: Present and TestCooperativeLevel answer
    // D3DERR_DEVICELOST and Reset cannot succeed until AllowReset; then
    // TestCooperativeLevel answers D3DERR_DEVICENOTRESET until a Reset.
    void LoseDevices();
    void AllowReset();

    std::vector<MemoryAdapter>& GetAdapters() { return m_Adapters; }
    const std::vector<D3D9CallRecord>& GetCalls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }
    size_t CountCalls(D3D9Call call) const;
    // Objects, devices and surfaces not yet released to zero.
    int GetLiveObjectCount() const { return m_LiveObjects; }
    bool IsLoaded() const { return m_Loaded; }

    // Used by the objects it made.
    enum class LossState
    {
        kOperational,
        kLost,
        kNotReset
    };
    LossState GetLossState() const { return m_LossState; }
    void SetLossState(LossState state) { m_LossState = state; }
    // The injected result for this call, D3D_OK when none is pending.
    HRESULT TakeInjected(D3D9Call call)
    {
        int& pending = m_Injected[static_cast<int>(call)];
        if (pending <= 0)
            return D3D_OK;
        --pending;
        return m_InjectedResult[static_cast<int>(call)];
    }
    HRESULT Record(D3D9Call call, uint32_t first, uint32_t second, HRESULT result)
    {
        m_Calls.push_back({call, first, second, result});
        return result;
    }
    void CountObject(int change) { m_LiveObjects += change; }

private:
    std::vector<MemoryAdapter> m_Adapters;
    std::vector<D3D9CallRecord> m_Calls;
    int m_Injected[static_cast<int>(D3D9Call::kCount)] = {};
    HRESULT m_InjectedResult[static_cast<int>(D3D9Call::kCount)] = {};
    int m_LiveObjects = 0;
    bool m_Loaded = false;
    LossState m_LossState = LossState::kOperational;
};
} // namespace d3d9
