/*
 * Emulates the Direct3D 9 library and its adapter queries in memory. A successful Load opens the
 * way to Direct3DCreate9, and the object made there answers mode, format and capability queries
 * from the runtime's adapter list until CreateDevice builds a device. Both classes share the
 * runtime's injected results and its call record: a recorded query first takes a pending injected
 * result, then checks its arguments, then answers, and returns through Record. The record is one
 * block of memory that is enlarged here when full.
 */
#include "Backends/D3D9/MemoryD3D9.h"

#include "Backends/D3D9/MemoryD3D9Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace d3d9
{
const char* GetD3D9CallName(D3D9Call call)
{
    // Indexed by the value of D3D9Call, so the order must follow the enum entry by entry.
    static const char* const kNames[] = {
        "LoadLibrary",
        "GetProcAddress",
        "Direct3DCreate9",
        "GetAdapterIdentifier",
        "EnumAdapterModes",
        "GetAdapterDisplayMode",
        "CheckDeviceType",
        "CheckDeviceFormat",
        "CheckDeviceMultiSampleType",
        "CheckDepthStencilMatch",
        "GetDeviceCaps",
        "CreateDevice",
        "TestCooperativeLevel",
        "Reset",
        "Present",
        "GetRenderTarget",
        "SetRenderTarget",
        "GetDepthStencilSurface",
        "SetDepthStencilSurface",
        "BeginScene",
        "EndScene",
        "Clear",
        "SetRenderState",
        "CreateRenderTarget",
        "CreateOffscreenPlainSurface",
        "StretchRect",
        "GetRenderTargetData",
        "LockRect",
        "SetTransform",
        "SetViewport",
        "SetScissorRect",
        "SetMaterial",
        "SetLight",
        "LightEnable",
        "SetTextureStageState",
        "SetSoftwareVertexProcessing",
        "CreateVertexDeclaration",
        "SetVertexDeclaration",
        "DrawPrimitiveUP",
        "DrawIndexedPrimitiveUP",
        "CreateVertexShader",
        "CreatePixelShader",
        "SetVertexShader",
        "SetPixelShader",
        "SetVertexShaderConstantF",
        "SetPixelShaderConstantF",
        "CreateTexture",
        "SetTexture",
        "SetSamplerState",
        "CreateVertexBuffer",
        "CreateIndexBuffer",
        "Lock",
        "SetStreamSource",
        "SetIndices",
        "DrawPrimitive",
        "DrawIndexedPrimitive",
        "CreateCubeTexture",
        "CreateVolumeTexture",
        "CreateDepthStencilSurface",
        "GetSurfaceLevel",
        "GetCubeMapSurface",
        "LockBox",
    };
    // Catches a name added or dropped on one side, but not two names swapped.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(D3D9Call::kCount));
    // kCount itself and values beyond it give "?" instead of reading past the table.
    return call < D3D9Call::kCount ? kNames[static_cast<int>(call)] : "?";
}

namespace
{
bool Lists(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// The desktop format counts even if no full-screen mode lists it.
bool IsDisplayFormat(const MemoryAdapter& adapter, D3DFORMAT format)
{
    if (adapter.desktop.Format == format)
        return true;
    return std::any_of(adapter.modes.begin(), adapter.modes.end(),
                       [format](const D3DDISPLAYMODE& mode) { return mode.Format == format; });
}

// Holds no adapter data of its own. It reads the runtime's list on each query, so a change made
// through GetAdapters shows in the next answer, also for an object created earlier.
class MemoryDirect3D9 final : public MemoryObject<IDirect3D9>
{
public:
    explicit MemoryDirect3D9(MemoryD3D9Runtime& runtime)
        : MemoryObject(runtime)
    {
    }

    // Not recorded and not open to injection, so the methods below can use it for their range
    // checks without adding to the record.
    UINT GetAdapterCount() override { return static_cast<UINT>(m_Runtime.GetAdapters().size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* outIdentifier) override
    {
        // Any non-zero result ends the call here, before the output is touched, and wins over bad
        // arguments. An injected D3D_OK uses up one of its times and lets the call go on as usual.
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kGetAdapterIdentifier))
            return m_Runtime.Record(D3D9Call::kGetAdapterIdentifier, adapter, flags, injected);
        if (adapter >= GetAdapterCount() || outIdentifier == nullptr)
            return m_Runtime.Record(D3D9Call::kGetAdapterIdentifier, adapter, flags, D3DERR_INVALIDCALL);
        *outIdentifier = m_Runtime.GetAdapters()[adapter].identifier;
        return m_Runtime.Record(D3D9Call::kGetAdapterIdentifier, adapter, flags, D3D_OK);
    }

    // Gives the upper bound for the mode index of EnumAdapterModes with the same format. An
    // adapter out of range has 0 modes, and the call leaves no record.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        if (adapter >= GetAdapterCount())
            return 0;
        const std::vector<D3DDISPLAYMODE>& modes = m_Runtime.GetAdapters()[adapter].modes;
        return static_cast<UINT>(std::count_if(modes.begin(), modes.end(),
                                               [format](const D3DDISPLAYMODE& mode) { return mode.Format == format; }));
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* outMode) override
    {
        // The record keeps the format and mode index here, not the adapter.
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kEnumAdapterModes))
            return m_Runtime.Record(D3D9Call::kEnumAdapterModes, format, mode, injected);
        if (adapter >= GetAdapterCount() || outMode == nullptr)
            return m_Runtime.Record(D3D9Call::kEnumAdapterModes, format, mode, D3DERR_INVALIDCALL);
        // Counts the modes of the asked format alone, so mode is an index among those and not into
        // the whole list. With the default adapter, R5G6B5 and mode 1 skip three X8R8G8B8 entries
        // and 640 x 480, and answer 800 x 600.
        UINT index = 0;
        for (const D3DDISPLAYMODE& candidate : m_Runtime.GetAdapters()[adapter].modes)
        {
            if (candidate.Format != format)
                continue;
            // The increment must happen for each match, found or not, or later modes could not be
            // reached.
            if (index++ == mode)
            {
                *outMode = candidate;
                return m_Runtime.Record(D3D9Call::kEnumAdapterModes, format, mode, D3D_OK);
            }
        }
        // The index lies past the last mode of this format, which is also the answer for a format
        // with no modes at all.
        return m_Runtime.Record(D3D9Call::kEnumAdapterModes, format, mode, D3DERR_INVALIDCALL);
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* outMode) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kGetAdapterDisplayMode))
            return m_Runtime.Record(D3D9Call::kGetAdapterDisplayMode, adapter, 0, injected);
        if (adapter >= GetAdapterCount() || outMode == nullptr)
            return m_Runtime.Record(D3D9Call::kGetAdapterDisplayMode, adapter, 0, D3DERR_INVALIDCALL);
        *outMode = m_Runtime.GetAdapters()[adapter].desktop;
        return m_Runtime.Record(D3D9Call::kGetAdapterDisplayMode, adapter, 0, D3D_OK);
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override
    {
        (void)deviceType;
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCheckDeviceType))
            return m_Runtime.Record(D3D9Call::kCheckDeviceType, adapterFormat, backBufferFormat, injected);
        // A bad adapter is an invalid call, while a combination the adapter lacks is
        // D3DERR_NOTAVAILABLE. Callers can tell the two apart.
        if (adapter >= GetAdapterCount())
            return m_Runtime.Record(D3D9Call::kCheckDeviceType, adapterFormat, backBufferFormat, D3DERR_INVALIDCALL);
        const MemoryAdapter& a = m_Runtime.GetAdapters()[adapter];
        // A window shows on the desktop as it is: only its format can be the adapter's.
        const bool displayable = windowed ? adapterFormat == a.desktop.Format : IsDisplayFormat(a, adapterFormat);
        // With the default adapter, an X8R8G8B8 display takes an A8R8G8B8 back buffer, but
        // A8R8G8B8 as the display format is refused because neither the desktop nor a mode has it.
        const HRESULT result =
            displayable && Lists(a.backBufferFormats, backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return m_Runtime.Record(D3D9Call::kCheckDeviceType, adapterFormat, backBufferFormat, result);
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        (void)deviceType;
        (void)adapterFormat;
        (void)resourceType;
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCheckDeviceFormat))
            return m_Runtime.Record(D3D9Call::kCheckDeviceFormat, usage, checkFormat, injected);
        if (adapter >= GetAdapterCount())
            return m_Runtime.Record(D3D9Call::kCheckDeviceFormat, usage, checkFormat, D3DERR_INVALIDCALL);
        const MemoryAdapter& a = m_Runtime.GetAdapters()[adapter];
        // Depth usage is tested first, so a usage with both bits is looked up among the depth
        // formats alone. Other usage bits do not affect the choice: without these two the texture
        // list decides.
        const std::vector<D3DFORMAT>& formats = (usage & D3DUSAGE_DEPTHSTENCIL) != 0   ? a.depthFormats
                                                : (usage & D3DUSAGE_RENDERTARGET) != 0 ? a.renderTargetFormats
                                                                                       : a.textureFormats;
        const HRESULT result = Lists(formats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return m_Runtime.Record(D3D9Call::kCheckDeviceFormat, usage, checkFormat, result);
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType, DWORD* outQualityLevels) override
    {
        (void)deviceType;
        (void)windowed;
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCheckDeviceMultiSampleType))
            return m_Runtime.Record(D3D9Call::kCheckDeviceMultiSampleType, surfaceFormat, multiSampleType, injected);
        // The multisample types end at 16 samples, so 17 is an invalid call, while a type within
        // the range that the adapter does not list is merely unavailable.
        if (adapter >= GetAdapterCount() || multiSampleType > 16)
            return m_Runtime.Record(D3D9Call::kCheckDeviceMultiSampleType, surfaceFormat, multiSampleType,
                                    D3DERR_INVALIDCALL);
        const MemoryAdapter& a = m_Runtime.GetAdapters()[adapter];
        const auto found = a.multiSampleTypes.find(multiSampleType);
        // The adapter keeps one list of types for all formats, so the format just has to be one
        // that can be rendered to or used as depth. A texture-only format such as DXT1 is refused
        // whatever the type.
        const bool knownFormat = Lists(a.backBufferFormats, surfaceFormat) || Lists(a.depthFormats, surfaceFormat) ||
                                 Lists(a.renderTargetFormats, surfaceFormat);
        if (found == a.multiSampleTypes.end() || !knownFormat)
            return m_Runtime.Record(D3D9Call::kCheckDeviceMultiSampleType, surfaceFormat, multiSampleType,
                                    D3DERR_NOTAVAILABLE);
        // The quality count is optional, and is written on success alone.
        if (outQualityLevels != nullptr)
            *outQualityLevels = found->second;
        return m_Runtime.Record(D3D9Call::kCheckDeviceMultiSampleType, surfaceFormat, multiSampleType, D3D_OK);
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override
    {
        (void)deviceType;
        (void)adapterFormat;
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCheckDepthStencilMatch))
            return m_Runtime.Record(D3D9Call::kCheckDepthStencilMatch, renderTargetFormat, depthStencilFormat,
                                    injected);
        if (adapter >= GetAdapterCount())
            return m_Runtime.Record(D3D9Call::kCheckDepthStencilMatch, renderTargetFormat, depthStencilFormat,
                                    D3DERR_INVALIDCALL);
        // Depends on the depth format alone: any render target format matches a listed depth
        // format.
        const HRESULT result =
            Lists(m_Runtime.GetAdapters()[adapter].depthFormats, depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return m_Runtime.Record(D3D9Call::kCheckDepthStencilMatch, renderTargetFormat, depthStencilFormat, result);
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* outCaps) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kGetDeviceCaps))
            return m_Runtime.Record(D3D9Call::kGetDeviceCaps, adapter, deviceType, injected);
        if (adapter >= GetAdapterCount() || outCaps == nullptr)
            return m_Runtime.Record(D3D9Call::kGetDeviceCaps, adapter, deviceType, D3DERR_INVALIDCALL);
        *outCaps = m_Runtime.GetAdapters()[adapter].caps;
        // The configured caps carry a fixed type and ordinal, so both are replaced after the copy
        // by what the caller asked for.
        outCaps->DeviceType = deviceType;
        outCaps->AdapterOrdinal = adapter;
        return m_Runtime.Record(D3D9Call::kGetDeviceCaps, adapter, deviceType, D3D_OK);
    }

    // Runs all checks before making the device, so a refused call leaves outDevice unwritten.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** outDevice) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCreateDevice))
            return m_Runtime.Record(D3D9Call::kCreateDevice, adapter, deviceType, injected);
        if (adapter >= GetAdapterCount() || parameters == nullptr || outDevice == nullptr)
            return m_Runtime.Record(D3D9Call::kCreateDevice, adapter, deviceType, D3DERR_INVALIDCALL);
        const MemoryAdapter& a = m_Runtime.GetAdapters()[adapter];
        const DWORD processing =
            behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                             D3DCREATE_MIXED_VERTEXPROCESSING);
        // A single set bit leaves nothing after clearing the lowest one. Hardware alone, 0x40 &
        // 0x3F, gives 0 and passes; hardware with mixed, 0xC0 & 0xBF, leaves 0x80 and is refused.
        // Zero needs its own test because no bit set would pass too.
        const bool oneProcessing = processing != 0 && (processing & (processing - 1)) == 0;
        // Without hardware transform and lighting in the caps, hardware and mixed processing are
        // both refused and software remains.
        const bool hardwareAllowed =
            (a.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0 || processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        if (!oneProcessing || !hardwareAllowed)
            return m_Runtime.Record(D3D9Call::kCreateDevice, adapter, deviceType, D3DERR_INVALIDCALL);
        // The reason for a refusal is passed on as it is, not replaced by D3DERR_INVALIDCALL.
        const HRESULT checked = CheckMemoryPresentParameters(a, *parameters);
        if (FAILED(checked))
            return m_Runtime.Record(D3D9Call::kCreateDevice, adapter, deviceType, checked);
        *outDevice = CreateMemoryDevice(m_Runtime, {adapter, deviceType, focusWindow, behaviorFlags}, *parameters);
        return m_Runtime.Record(D3D9Call::kCreateDevice, adapter, deviceType, D3D_OK);
    }
};

// Cuts text that is too long and still ends it with a zero, provided size is the full size of the
// destination array and not 0.
void CopyText(char* destination, size_t size, const char* text)
{
    std::snprintf(destination, size, "%s", text);
}
} // namespace

// The lists and caps set here steer the checks above, so changing one changes which formats and
// devices are accepted.
MemoryAdapter MakeDefaultMemoryAdapter()
{
    MemoryAdapter adapter;
    CopyText(adapter.identifier.Driver, sizeof(adapter.identifier.Driver), "memory.dll");
    CopyText(adapter.identifier.Description, sizeof(adapter.identifier.Description), "In-memory adapter");
    CopyText(adapter.identifier.DeviceName, sizeof(adapter.identifier.DeviceName), "\\\\.\\DISPLAY1");
    // Sets the highest and lowest of the four 16-bit parts to 1, which reads as version 1.0.0.1.
    adapter.identifier.DriverVersion = (uint64_t{1} << 48) | 1;

    D3DCAPS9& caps = adapter.caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    // The transform and lighting bit is what lets CreateDevice accept hardware and mixed vertex
    // processing.
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ANISOTROPY;
    caps.SrcBlendCaps = D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_BLENDFACTOR;
    // Copies the value set just above, so the source caps must be assigned first.
    caps.DestBlendCaps = caps.SrcBlendCaps;
    caps.TextureCaps = D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                       D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxAnisotropy = 16;
    caps.TextureOpCaps = D3DTEXOPCAPS_DOTPRODUCT3;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    // Lies above 0xFFFF, which CreateMemoryIndexBuffer requires before it takes 32-bit indices.
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.MaxPixelShader30InstructionSlots = 32768;

    adapter.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // Three sizes in each of two formats make six modes, grouped by format and rising in size.
    // That order is what EnumAdapterModes reports, and GetAdapterModeCount answers 3 for either
    // format.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
    {
        for (const auto& size : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}})
            adapter.modes.push_back({size.first, size.second, 60, format});
    }
    adapter.backBufferFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    adapter.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4,
                              D3DFMT_A1R5G5B5, D3DFMT_A8,       D3DFMT_L8,     D3DFMT_A8L8,
                              D3DFMT_L16,      D3DFMT_DXT1,     D3DFMT_DXT3,   D3DFMT_DXT5};
    // R32F is absent from the texture formats, so CheckDeviceFormat accepts it with render-target
    // usage but not as a plain texture.
    adapter.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R32F};
    adapter.depthFormats = {D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D16};
    // A quality count of 1 leaves quality level 0 as the one to ask for.
    adapter.multiSampleTypes = {{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_4_SAMPLES, 1}};
    return adapter;
}

MemoryD3D9Runtime::MemoryD3D9Runtime(std::vector<MemoryAdapter> adapters)
    : m_Adapters(std::move(adapters))
{
}

MemoryD3D9Runtime::~MemoryD3D9Runtime() = default;

// A failed Load also clears an earlier success. The comparison is exact, so another spelling or a
// path in front of the name fails.
bool MemoryD3D9Runtime::Load(const char* libraryName)
{
    // Taken before the name is looked at, so a pending injection is used up by a wrong name as
    // well.
    const HRESULT injected = TakeInjected(D3D9Call::kLoadLibrary);
    m_Loaded = injected == D3D_OK && std::strcmp(libraryName, "d3d9.dll") == 0;
    // An injected failure is recorded as E_FAIL, not with its own code, since the caller sees just
    // true or false.
    Record(D3D9Call::kLoadLibrary, 0, 0, m_Loaded ? D3D_OK : E_FAIL);
    return m_Loaded;
}

bool MemoryD3D9Runtime::FindEntryPoint(const char* name)
{
    // The order matters: before a successful Load the injected result is not taken and stays
    // pending for a later call.
    const bool found =
        m_Loaded && TakeInjected(D3D9Call::kGetProcAddress) == D3D_OK && std::strcmp(name, "Direct3DCreate9") == 0;
    Record(D3D9Call::kGetProcAddress, 0, 0, found ? D3D_OK : E_FAIL);
    return found;
}

IDirect3D9* MemoryD3D9Runtime::Direct3DCreate9(UINT sdkVersion)
{
    // Requires a loaded library but not an earlier FindEntryPoint. A wrong SDK version still uses
    // up a pending injection, because the version is compared last.
    const bool created =
        m_Loaded && TakeInjected(D3D9Call::kDirect3DCreate9) == D3D_OK && sdkVersion == D3D_SDK_VERSION;
    Record(D3D9Call::kDirect3DCreate9, sdkVersion, 0, created ? D3D_OK : E_FAIL);
    return created ? new MemoryDirect3D9(*this) : nullptr;
}

// Closes the library steps until the next Load. Objects already made, the record and pending
// injections stay as they are, and nothing is recorded.
void MemoryD3D9Runtime::Free()
{
    m_Loaded = false;
}

// Replaces what was pending for this call rather than queueing behind it: 3 times followed by 1
// time leaves 1. Passing 0 times cancels the injection.
void MemoryD3D9Runtime::InjectResult(D3D9Call call, HRESULT result, int times)
{
    m_Injected[static_cast<int>(call)] = times;
    m_InjectedResult[static_cast<int>(call)] = result;
}

void MemoryD3D9Runtime::LoseDevices()
{
    m_LossState = LossState::kLost;
}

// Acts on lost devices alone, so calling it while they are operational does not force them into a
// reset.
void MemoryD3D9Runtime::AllowReset()
{
    if (m_LossState == LossState::kLost)
        m_LossState = LossState::kNotReset;
}

// Counts since the last ClearCalls, walking the whole record.
size_t MemoryD3D9Runtime::CountCalls(D3D9Call call) const
{
    const std::span<const D3D9CallRecord> calls = GetCalls();
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                             [call](const D3D9CallRecord& record) { return record.call == call; }));
}

// Reached from Record when no slot is left, which includes the very first call, when all three
// pointers are still null.
HRESULT MemoryD3D9Runtime::RecordAfterGrowing(D3D9Call call, uint32_t first, uint32_t second, HRESULT result,
                                              uint32_t third)
{
    constexpr size_t kFirstCapacity = 256;
    // Must be taken while m_CallsEnd still points into the old block. With no storage yet, null
    // minus null gives 0.
    const size_t count = static_cast<size_t>(m_CallsEnd - m_CallStorage.get());
    // Room goes from 0 to 256, then 512, then 1024, so doubling keeps the copying rare.
    const size_t capacity = std::max(kFirstCapacity, count * 2);
    std::unique_ptr<D3D9CallRecord[]> grown = std::make_unique_for_overwrite<D3D9CallRecord[]>(capacity);
    std::copy(m_CallStorage.get(), m_CallsEnd, grown.get());
    // Frees the old block, so the records must have been copied by now and both pointers below
    // must be set anew.
    m_CallStorage = std::move(grown);
    m_CallsEnd = m_CallStorage.get() + count;
    m_CallsLimit = m_CallStorage.get() + capacity;
    // There is room now, so Record writes the entry and does not come back here.
    return Record(call, first, second, result, third);
}
} // namespace d3d9
