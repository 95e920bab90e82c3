#pragma once

#include "Backends/D3D9/D3D9Interfaces.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <type_traits>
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
    kLockRect, // format, flags, and for a texture its level, for a cube face << 16 | level (third)
    // The drawing state; see MemoryDeviceState for what each keeps.
    kSetTransform,                // state type
    kSetViewport,                 // width, height
    kSetScissorRect,              // right, bottom
    kSetMaterial,                 // (nothing)
    kSetLight,                    // index, light type
    kLightEnable,                 // index, enable
    kSetTextureStageState,        // stage, state type, value
    kSetSoftwareVertexProcessing, // software
    kCreateVertexDeclaration,     // element count
    kSetVertexDeclaration,        // declaration set (0 or 1)
    kDrawPrimitiveUP,             // primitive type, primitive count, stride
    kDrawIndexedPrimitiveUP,      // primitive type, primitive count, vertex count
    kCreateVertexShader,          // token count
    kCreatePixelShader,           // token count
    kSetVertexShader,             // shader set (0 or 1)
    kSetPixelShader,              // shader set (0 or 1)
    kSetVertexShaderConstantF,    // start register, register count
    kSetPixelShaderConstantF,     // start register, register count
    kCreateTexture,               // width, height, levels asked (third)
    kSetTexture,                  // sampler, texture set (0 or 1)
    kSetSamplerState,             // sampler, state type, value (third)
    kCreateVertexBuffer,          // length, usage, pool (third)
    kCreateIndexBuffer,           // length, usage, index format (third)
    kLock,                        // resource type, flags, offset (third)
    kSetStreamSource,             // buffer set (0 or 1), offset, stride (third)
    kSetIndices,                  // buffer set (0 or 1)
    kDrawPrimitive,               // primitive type, primitive count, start vertex (third)
    kDrawIndexedPrimitive,        // primitive type, primitive count, start index (third)
    kCreateCubeTexture,           // edge, levels asked, format (third)
    kCreateVolumeTexture,         // width, height, depth (third)
    kCreateDepthStencilSurface,   // width, height, format (third)
    kGetSurfaceLevel,             // level
    kGetCubeMapSurface,           // face, level
    kLockBox,                     // format, flags, level (third)
    kCount
};

// The name of a call as the runtime publishes it, for readable logs.
const char* GetD3D9CallName(D3D9Call call);

// One recorded call: which, its first numeric arguments (see each call) and
// what it answered. Trivial to make, so that the runtime's room for the next
// records is not filled before they are written.
struct D3D9CallRecord
{
    D3D9Call call;
    uint32_t first;
    uint32_t second;
    HRESULT result;
    uint32_t third;
};
static_assert(std::is_trivially_default_constructible_v<D3D9CallRecord>);

// The drawing state of the last device the runtime made, as the calls above
// left it, and what the last draw was given.
struct MemoryDeviceState
{
    D3DMATRIX world = {};
    D3DMATRIX view = {};
    D3DMATRIX projection = {};
    D3DMATRIX textures[kTextureStageCount] = {};
    D3DVIEWPORT9 viewport = {};
    RECT scissor = {};
    D3DMATERIAL9 material = {};
    D3DLIGHT9 lights[8] = {};
    bool lightEnabled[8] = {};
    DWORD stageStates[kTextureStageCount][kTextureStageStateCount] = {};
    float vertexConstants[256][4] = {};
    float pixelConstants[256][4] = {};
    bool softwareVertexProcessing = false;
    // The elements of the declaration last set, without the end element.
    std::vector<D3DVERTEXELEMENT9> declaration;
    // The vertex bytes and indices of the last draw; for a draw from
    // buffers the vertices from the base vertex on, as the indices name them.
    std::vector<uint8_t> drawnVertices;
    std::vector<uint32_t> drawnIndices;
    // Per sampler: the texture bound (the device holds a reference while it
    // lives) and the sampler states by type.
    IDirect3DBaseTexture9* samplerTextures[kSamplerCount] = {};
    DWORD samplerStates[kSamplerCount][kSamplerStateCount] = {};
};

// One level of an in-memory texture as it holds it: rows (of blocks, for
// the block formats) pitch bytes apart.
struct MemoryTextureLevel
{
    D3DSURFACE_DESC desc;
    UINT pitch;
    const uint8_t* bits;
};

// The level of a texture the in-memory runtime made; false for another
// kind of texture or a level it does not have.
bool ViewMemoryTextureLevel(IDirect3DBaseTexture9* texture, UINT level, MemoryTextureLevel& outLevel);
// The same for one face of a cube texture.
bool ViewMemoryCubeFaceLevel(IDirect3DBaseTexture9* texture, D3DCUBEMAP_FACES face, UINT level,
                             MemoryTextureLevel& outLevel);
// Any surface of the in-memory runtime (a render target, a texture's level).
MemoryTextureLevel ViewMemorySurface(IDirect3DSurface9* surface);

// One level of an in-memory volume texture: slices slicePitch bytes apart,
// rows rowPitch bytes apart within each.
struct MemoryVolumeLevel
{
    D3DVOLUME_DESC desc;
    UINT rowPitch;
    UINT slicePitch;
    const uint8_t* bits;
};
bool ViewMemoryVolumeLevel(IDirect3DBaseTexture9* texture, UINT level, MemoryVolumeLevel& outLevel);

// The bytes of a vertex or index buffer the in-memory runtime made (and its
// index format, D3DFMT_UNKNOWN for a vertex buffer); empty for anything else.
std::span<const uint8_t> ViewMemoryBuffer(IDirect3DResourceBuffer9* buffer, D3DFORMAT* outFormat = nullptr);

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
    // The calls recorded since the last ClearCalls, oldest first.
    std::span<const D3D9CallRecord> GetCalls() const
    {
        return {m_CallStorage.get(), static_cast<size_t>(m_CallsEnd - m_CallStorage.get())};
    }
    void ClearCalls() { m_CallsEnd = m_CallStorage.get(); }
    size_t CountCalls(D3D9Call call) const;
    // Objects, devices and surfaces not yet released to zero.
    int GetLiveObjectCount() const { return m_LiveObjects; }
    // Of those, the default-pool resources the device made, which a Reset
    // refuses to outlive.
    int GetDefaultPoolObjectCount() const { return m_DefaultPoolObjects; }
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
        if (pending <= 0) [[likely]]
            return D3D_OK;
        --pending;
        return m_InjectedResult[static_cast<int>(call)];
    }
    // Every device call ends here, so the record is written field by field
    // where it lands: one built aside and copied in is read back as a whole
    // before its field stores have landed, which stalls each call.
    HRESULT Record(D3D9Call call, uint32_t first, uint32_t second, HRESULT result, uint32_t third = 0)
    {
        if (m_CallsEnd == m_CallsLimit) [[unlikely]]
            return RecordAfterGrowing(call, first, second, result, third);
        D3D9CallRecord& record = *m_CallsEnd++;
        record.call = call;
        record.first = first;
        record.second = second;
        record.result = result;
        record.third = third;
        return result;
    }
    MemoryDeviceState& GetDeviceState() { return m_DeviceState; }
    void CountObject(int change) { m_LiveObjects += change; }
    void CountDefaultPoolObject(int change) { m_DefaultPoolObjects += change; }

private:
    // Out of line and called last, so that a device call keeps no registers
    // across it and needs no frame of its own.
    HRESULT RecordAfterGrowing(D3D9Call call, uint32_t first, uint32_t second, HRESULT result, uint32_t third);

    std::vector<MemoryAdapter> m_Adapters;
    // The records live in the storage's front up to m_CallsEnd; the rest, up
    // to m_CallsLimit, is room for the next ones, kept across ClearCalls and
    // left unwritten until a record lands there.
    std::unique_ptr<D3D9CallRecord[]> m_CallStorage;
    D3D9CallRecord* m_CallsEnd = nullptr;
    D3D9CallRecord* m_CallsLimit = nullptr;
    int m_Injected[static_cast<int>(D3D9Call::kCount)] = {};
    HRESULT m_InjectedResult[static_cast<int>(D3D9Call::kCount)] = {};
    int m_LiveObjects = 0;
    int m_DefaultPoolObjects = 0;
    MemoryDeviceState m_DeviceState;
    bool m_Loaded = false;
    LossState m_LossState = LossState::kOperational;
};
} // namespace d3d9
