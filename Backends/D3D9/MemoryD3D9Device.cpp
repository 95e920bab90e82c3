/*
 * Stands in for a Direct3D 9 device without drawing anything: it checks arguments, keeps bound
 * objects and state, fills and copies surfaces held in memory, and records results. Apart from two
 * plain getters, a device call asks the runtime once for an injected result; a nonzero one
 * replaces the normal outcome, leaves the device unchanged and still goes through Record.
 * Transforms, constants, sampler textures and the data of the latest accepted draw go into the
 * runtime's device state, while other bindings, render states and the scene flag stay in the
 * device. Present parameters must pass CheckMemoryPresentParameters before a swap chain is built
 * from them: Reset does that itself, creation leaves it to the caller.
 */
#include "Backends/D3D9/MemoryD3D9Device.h"
#include "Backends/D3D9/MemoryD3D9Surface.h"

#include <algorithm>
#include <cstring>

namespace d3d9
{
namespace
{
// Offscreen plain surfaces and both sides of StretchRect are refused for these formats. Which
// depth formats an adapter really offers is a separate question, answered by its depthFormats
// list.
bool IsDepthFormat(D3DFORMAT format)
{
    // Not an enumerator of the format type: a driver's own depth texture format.
    if (format == kFormatDF16)
        return true;
    switch (format)
    {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
        return true;
    default:
        return false;
    }
}

// Clear asks this before it accepts D3DCLEAR_STENCIL. The formats are a subset of those
// IsDepthFormat knows; a depth format without stencil bits, such as D3DFMT_D16, answers false.
bool HasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

// A linear search, so an empty list supports no format at all.
bool Lists(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// A colour as the format stores it; formats without alpha read back with full alpha.
uint32_t PackColor(D3DFORMAT format, D3DCOLOR color)
{
    // D3DCOLOR holds 8 bits per channel in the order alpha, red, green, blue from the top byte
    // down. The cases below keep the high bits of a channel and drop the rest.
    const uint32_t a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    switch (format)
    {
    case D3DFMT_X8R8G8B8:
        return color | 0xFF000000u;
    case D3DFMT_R5G6B5:
        // For example 0xFFFF8040 gives red 31, green 32 and blue 8, packed as 0xF800 | 0x0400 |
        // 0x0008 = 0xFC08.
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case D3DFMT_X1R5G5B5:
        return 0x8000u | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case D3DFMT_A1R5G5B5:
        // One bit of alpha is left, so 0x80 and above store 1 and anything lower stores 0.
        return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case D3DFMT_A4R4G4B4:
        // For example 0x80FF8040 becomes 0x8F84, the high nibble of each channel.
        return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    default:
        return color;
    }
}

// Turns a float depth into the integer the format stores, with the stencil bits below it where the
// layout has them. Adding 0.5 before the cast rounds to the nearest step instead of truncating.
uint32_t PackDepth(D3DFORMAT format, float z, DWORD stencil)
{
    // A depth outside 0 to 1 would otherwise go past the integer range of the format, and
    // converting a negative or too large float to an unsigned integer is undefined.
    const float clamped = std::clamp(z, 0.0f, 1.0f);
    switch (format)
    {
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return (static_cast<uint32_t>(clamped * 16777215.0f + 0.5f) << 8) | (stencil & 0xFF);
    case D3DFMT_D32:
        // A float carries 24 significant bits and cannot hold 4294967295 exactly, so the scaling
        // is done in double. A depth of 1.0 then gives 4294967295.5, which truncates to
        // 0xFFFFFFFF.
        return static_cast<uint32_t>(static_cast<double>(clamped) * 4294967295.0 + 0.5);
    case D3DFMT_D15S1:
        // Depth takes the upper 15 bits and stencil the lowest one. Depth 1.0 with stencil 1 gives
        // 32767 << 1 | 1 = 0xFFFF.
        return (static_cast<uint32_t>(clamped * 32767.0f + 0.5f) << 1) | (stencil & 1);
    default:
        // The 16-bit depth formats end up here and ignore the stencil value: 1.0 gives 65535 and
        // 0.5 gives 32768.
        return static_cast<uint32_t>(clamped * 65535.0f + 0.5f);
    }
}

// The objects the device only hands out and takes back.
template <typename Interface> class MemoryHandle final : public MemoryObject<Interface>
{
public:
    explicit MemoryHandle(MemoryD3D9Runtime& runtime)
        : MemoryObject<Interface>(runtime)
    {
    }
};

// Replaces the object in a slot and moves the device's reference with it. A null object just
// empties the slot, which is how OnLastRelease uses it. The slot must hold null or a pointer that
// was counted, because its old content is released.
template <typename Interface> void HoldObject(Interface*& slot, Interface* object)
{
    // The new object gains its reference before the old one loses its own. When both are the same
    // object and the slot holds the last reference, the other order would destroy it before it is
    // stored again.
    if (object != nullptr)
        object->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = object;
}

// Maps a transform type to its matrix in the device state, or to null for a type that is not kept;
// SetTransform turns that null into D3DERR_INVALIDCALL.
D3DMATRIX* TransformSlot(MemoryDeviceState& state, D3DTRANSFORMSTATETYPE type)
{
    switch (type)
    {
    case D3DTS_WORLD:
        return &state.world;
    case D3DTS_VIEW:
        return &state.view;
    case D3DTS_PROJECTION:
        return &state.projection;
    default:
        // The texture transforms are consecutive enumerators, so the distance from the first is
        // the stage: D3DTS_TEXTURE0 + 2 selects textures[2]. The upper bound keeps the index
        // inside the array.
        if (type >= D3DTS_TEXTURE0 && type < D3DTS_TEXTURE0 + kTextureStageCount)
            return &state.textures[type - D3DTS_TEXTURE0];
        return nullptr;
    }
}

// The number of vertices a draw consumes, or of indices when it is indexed. Four triangles need 12
// as a list but 6 as a strip, where each triangle after the first adds one vertex.
UINT VerticesOf(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return primitiveCount;
    case D3DPT_LINELIST:
        return primitiveCount * 2;
    case D3DPT_LINESTRIP:
        return primitiveCount + 1;
    case D3DPT_TRIANGLELIST:
        return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
        return primitiveCount + 2;
    // Zero marks a type that is not taken, triangle fans among them. The draw methods refuse a
    // count of zero, so such a draw ends as D3DERR_INVALIDCALL.
    default:
        return 0;
    }
}

// Tokens up to and with the end token when the first is the version tag
// asked for (the high word); 0 for a stream that is no shader of that kind.
UINT CountShaderTokens(const DWORD* function, DWORD versionTag)
{
    constexpr DWORD kEndToken = 0x0000FFFF;
    // The function pointer comes without a length, so this bounds the search when no end token
    // turns up; reaching it counts as no shader.
    constexpr UINT kMaxTokens = 1u << 20;
    // The low word of the version token holds the shader model's version and is masked off, so
    // every version of the right kind passes. Null is tested first because the token is read in
    // the same condition.
    if (function == nullptr || (function[0] & 0xFFFF0000u) != versionTag)
        return 0;
    for (UINT i = 1; i < kMaxTokens; ++i)
    {
        // The index is zero-based while the result counts the version and end tokens too. A stream
        // of just 0xFFFE0200 and 0x0000FFFF gives 2.
        if (function[i] == kEndToken)
            return i + 1;
    }
    return 0;
}

// The device itself, reached by callers only through IDirect3DDevice9. It holds a reference on
// every object bound to it and gives them all back in OnLastRelease. Interface pointers passed in
// are cast to the memory classes, so they must come from this same back end.
class MemoryDevice final : public MemoryObject<IDirect3DDevice9>
{
public:
    // The parameters are used as they stand. An unchecked format or size would go straight into
    // the surfaces of the swap chain.
    MemoryDevice(MemoryD3D9Runtime& runtime, const D3DDEVICE_CREATION_PARAMETERS& creation,
                 const D3DPRESENT_PARAMETERS& parameters)
        : MemoryObject(runtime)
        , m_Creation(creation)
    {
        MakeSwapChain(parameters);
    }

    // Tells the caller whether to wait or to reset. While the loss state is kLost the answer is
    // D3DERR_DEVICELOST, and Reset fails as well; in the other state that is not operational it is
    // D3DERR_DEVICENOTRESET, from which Reset can bring the device back. An injected result
    // outranks both.
    HRESULT TestCooperativeLevel() override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kTestCooperativeLevel);
        if (result == D3D_OK && m_Runtime.GetLossState() != MemoryD3D9Runtime::LossState::kOperational)
            result = m_Runtime.GetLossState() == MemoryD3D9Runtime::LossState::kLost ? D3DERR_DEVICELOST
                                                                                     : D3DERR_DEVICENOTRESET;
        return m_Runtime.Record(D3D9Call::kTestCooperativeLevel, 0, 0, result);
    }

    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* outParameters) override
    {
        if (outParameters == nullptr)
            return D3DERR_INVALIDCALL;
        *outParameters = m_Creation;
        return D3D_OK;
    }

    // Rebuilds the swap chain with new parameters. Every check comes before DropSwapChain, so a
    // refused reset leaves the old surfaces and bindings in place. Render states go back to zero,
    // while shaders, declaration, buffers, sampler textures and the runtime's device state are
    // kept.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override
    {
        // D3D_OK is zero, so the condition holds for any other injected result, and the call ends
        // before it touches the device.
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kReset))
            return m_Runtime.Record(D3D9Call::kReset, 0, 0, injected);
        if (m_Runtime.GetLossState() == MemoryD3D9Runtime::LossState::kLost)
            return m_Runtime.Record(D3D9Call::kReset, 0, 0, D3DERR_DEVICELOST);
        // The runtime refuses to reset while the caller still holds a surface
        // of the swap chain or anything else in video memory.
        if (parameters == nullptr || HoldsOutsideReferences() || m_Runtime.GetDefaultPoolObjectCount() != 0)
            return m_Runtime.Record(D3D9Call::kReset, 0, 0, D3DERR_INVALIDCALL);
        // This may also fill in the back buffer format of the caller's structure, so it has to run
        // before MakeSwapChain reads that format.
        const HRESULT checked = CheckMemoryPresentParameters(Adapter(), *parameters);
        if (FAILED(checked))
            return m_Runtime.Record(D3D9Call::kReset, 0, 0, checked);
        // The old surfaces must be let go first: MakeSwapChain overwrites the owning pointers
        // without releasing what they held.
        DropSwapChain();
        MakeSwapChain(*parameters);
        // Only a completed reset ends the loss; the refusals above leave the loss state as it was.
        m_Runtime.SetLossState(MemoryD3D9Runtime::LossState::kOperational);
        return m_Runtime.Record(D3D9Call::kReset, parameters->BackBufferWidth, parameters->BackBufferHeight, D3D_OK);
    }

    // Moves no pixels and ignores the rectangles and the window. What can be observed is the
    // result: a device in any state but operational reports D3DERR_DEVICELOST, and a scene still
    // open is D3DERR_INVALIDCALL. Loss is tested first, so it wins when both apply.
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kPresent);
        if (result == D3D_OK && m_Runtime.GetLossState() != MemoryD3D9Runtime::LossState::kOperational)
            result = D3DERR_DEVICELOST;
        if (result == D3D_OK && m_InScene)
            result = D3DERR_INVALIDCALL;
        return m_Runtime.Record(D3D9Call::kPresent, 0, 0, result);
    }

    // Hands out a counted reference that the caller must release. One kept on a surface of the
    // swap chain makes the next Reset fail, see HoldsOutsideReferences. An empty slot is
    // D3DERR_NOTFOUND, not a null surface with success.
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** outSurface) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kGetRenderTarget))
            return m_Runtime.Record(D3D9Call::kGetRenderTarget, index, 0, injected);
        if (index >= kRenderTargetCount || outSurface == nullptr)
            return m_Runtime.Record(D3D9Call::kGetRenderTarget, index, 0, D3DERR_INVALIDCALL);
        if (m_RenderTargets[index] == nullptr)
            return m_Runtime.Record(D3D9Call::kGetRenderTarget, index, 0, D3DERR_NOTFOUND);
        m_RenderTargets[index]->AddRef();
        *outSurface = m_RenderTargets[index];
        return m_Runtime.Record(D3D9Call::kGetRenderTarget, index, 0, D3D_OK);
    }

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kSetRenderTarget))
            return m_Runtime.Record(D3D9Call::kSetRenderTarget, index, 0, injected);
        // Null unbinds a target, but not at index 0: Clear and SetViewport use that one without a
        // null test. A real surface must have been created with render target usage, which rules
        // out offscreen plain and depth surfaces.
        const bool usable =
            surface == nullptr ? index != 0 : (AsMemory(surface)->Desc().Usage & D3DUSAGE_RENDERTARGET) != 0;
        // The index is checked before it is used on the array, so an index out of range never
        // reaches the slot.
        if (index >= kRenderTargetCount || !usable)
            return m_Runtime.Record(D3D9Call::kSetRenderTarget, index, 0, D3DERR_INVALIDCALL);
        Hold(m_RenderTargets[index], AsMemory(surface));
        return m_Runtime.Record(D3D9Call::kSetRenderTarget, index, 0, D3D_OK);
    }

    HRESULT GetDepthStencilSurface(IDirect3DSurface9** outSurface) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kGetDepthStencilSurface))
            return m_Runtime.Record(D3D9Call::kGetDepthStencilSurface, 0, 0, injected);
        if (outSurface == nullptr)
            return m_Runtime.Record(D3D9Call::kGetDepthStencilSurface, 0, 0, D3DERR_INVALIDCALL);
        // The device may well run without a depth buffer, either because none was asked for in the
        // present parameters or because null was set.
        if (m_DepthStencil == nullptr)
            return m_Runtime.Record(D3D9Call::kGetDepthStencilSurface, 0, 0, D3DERR_NOTFOUND);
        m_DepthStencil->AddRef();
        *outSurface = m_DepthStencil;
        return m_Runtime.Record(D3D9Call::kGetDepthStencilSurface, 0, 0, D3D_OK);
    }

    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kSetDepthStencilSurface))
            return m_Runtime.Record(D3D9Call::kSetDepthStencilSurface, 0, 0, injected);
        // Null is welcome here and takes the depth buffer away, after which Clear refuses depth
        // and stencil flags.
        if (surface != nullptr && (AsMemory(surface)->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) == 0)
            return m_Runtime.Record(D3D9Call::kSetDepthStencilSurface, 0, 0, D3DERR_INVALIDCALL);
        Hold(m_DepthStencil, AsMemory(surface));
        return m_Runtime.Record(D3D9Call::kSetDepthStencilSurface, 0, 0, D3D_OK);
    }

    // Opens the scene that the draw methods require. Scenes do not nest: a second BeginScene
    // without an EndScene fails and leaves the first one open.
    HRESULT BeginScene() override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kBeginScene);
        if (result == D3D_OK && m_InScene)
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            m_InScene = true;
        return m_Runtime.Record(D3D9Call::kBeginScene, 0, 0, result);
    }

    // Closes the scene, which must be open. Present and StretchRect are refused until this has
    // succeeded.
    HRESULT EndScene() override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kEndScene);
        if (result == D3D_OK && !m_InScene)
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            m_InScene = false;
        return m_Runtime.Record(D3D9Call::kEndScene, 0, 0, result);
    }

    // Checks the whole request first and only then fills, so a refused clear changes no surface.
    // On success colour goes to render target 0 alone, and depth to the bound depth surface.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kClear))
            return m_Runtime.Record(D3D9Call::kClear, flags, color, injected);
        // Stencil lives in the depth surface, so either flag calls for one to be bound.
        const bool needsDepth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
        const bool needsStencil = (flags & D3DCLEAR_STENCIL) != 0;
        // The order matters: needsStencil implies needsDepth, so by the time the format is asked
        // for, the test before it has already turned away a missing depth surface.
        if ((count != 0 && rects == nullptr) || flags == 0 || (needsDepth && m_DepthStencil == nullptr) ||
            (needsStencil && !HasStencil(m_DepthStencil->Desc().Format)))
            return m_Runtime.Record(D3D9Call::kClear, flags, color, D3DERR_INVALIDCALL);
        // A lost device takes every drawing call and does nothing.
        if (m_Runtime.GetLossState() != MemoryD3D9Runtime::LossState::kOperational)
            return m_Runtime.Record(D3D9Call::kClear, flags, color, D3D_OK);
        // A count of zero means the whole surface and still needs one pass. In that pass
        // FillClipped does not look at rects, which may then be null.
        for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i)
        {
            if ((flags & D3DCLEAR_TARGET) != 0)
                FillClipped(*m_RenderTargets[0], rects, count, i, PackColor(m_RenderTargets[0]->Desc().Format, color));
            if (needsDepth)
                FillClipped(*m_DepthStencil, rects, count, i, PackDepth(m_DepthStencil->Desc().Format, z, stencil));
        }
        return m_Runtime.Record(D3D9Call::kClear, flags, color, D3D_OK);
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        // Laid out so that a call taken goes straight through: the back end
        // sets states far more often than anything else.
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetRenderState);
        if (result == D3D_OK) [[likely]]
        {
            // The state number is the array index, so this bound protects the array. The value
            // itself is stored unchecked.
            if (state < kRenderStateCount) [[likely]]
                m_RenderStates[state] = value;
            else
                result = D3DERR_INVALIDCALL;
        }
        return m_Runtime.Record(D3D9Call::kSetRenderState, state, value, result);
    }

    // Reads back what SetRenderState stored. A state not set since creation or the last reset
    // reads as zero, not as the default Direct3D documents for it.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* outValue) override
    {
        if (state >= kRenderStateCount || outValue == nullptr)
            return D3DERR_INVALIDCALL;
        *outValue = m_RenderStates[state];
        return D3D_OK;
    }

    // Makes a render target the caller owns. The format must be on the adapter's list and also
    // have a known pixel size, since a surface without one could not be given storage.
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** outSurface, void*) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCreateRenderTarget))
            return m_Runtime.Record(D3D9Call::kCreateRenderTarget, width, height, injected);
        // The map goes from a sample type to its number of quality levels, and a quality counts
        // from zero: with a value of 1 only quality 0 passes. A type that is not in the map is not
        // supported, D3DMULTISAMPLE_NONE included.
        const auto samples = Adapter().multiSampleTypes.find(multiSample);
        const bool validSamples = samples != Adapter().multiSampleTypes.end() && multiSampleQuality < samples->second;
        if (outSurface == nullptr || width == 0 || height == 0 || !Lists(Adapter().renderTargetFormats, format) ||
            GetMemorySurfaceBytesPerPixel(format) == 0 || !validSamples)
            return m_Runtime.Record(D3D9Call::kCreateRenderTarget, width, height, D3DERR_INVALIDCALL);
        // A multisampled surface cannot be locked.
        *outSurface = new MemorySurface(m_Runtime,
                                        {format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample,
                                         multiSampleQuality, width, height},
                                        lockable != 0 && multiSample == D3DMULTISAMPLE_NONE, true);
        return m_Runtime.Record(D3D9Call::kCreateRenderTarget, width, height, D3D_OK);
    }

    // Makes a lockable surface with no usage flags. For that reason SetRenderTarget,
    // SetDepthStencilSurface and StretchRect as a destination all refuse it, while one in system
    // memory can receive GetRenderTargetData. The managed pool is not accepted.
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** outSurface, void*) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCreateOffscreenPlainSurface))
            return m_Runtime.Record(D3D9Call::kCreateOffscreenPlainSurface, width, height, injected);
        if (outSurface == nullptr || width == 0 || height == 0 || pool == D3DPOOL_MANAGED || IsDepthFormat(format) ||
            GetMemorySurfaceBytesPerPixel(format) == 0)
            return m_Runtime.Record(D3D9Call::kCreateOffscreenPlainSurface, width, height, D3DERR_INVALIDCALL);
        *outSurface =
            new MemorySurface(m_Runtime, {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height},
                              true, pool == D3DPOOL_DEFAULT);
        return m_Runtime.Record(D3D9Call::kCreateOffscreenPlainSurface, width, height, D3D_OK);
    }

    // Copies a rectangle between two surfaces, or within one, where a null rectangle stands for
    // the whole surface. It must be called outside a scene. The filter is only recorded and does
    // not reach the copy.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kStretchRect))
            return m_Runtime.Record(D3D9Call::kStretchRect, filter, 0, injected);
        if (source == nullptr || dest == nullptr || m_InScene)
            return m_Runtime.Record(D3D9Call::kStretchRect, filter, 0, D3DERR_INVALIDCALL);
        MemorySurface& from = *AsMemory(source);
        MemorySurface& to = *AsMemory(dest);
        const RECT fromRect = sourceRect != nullptr ? *sourceRect : WholeOf(from.Desc());
        const RECT toRect = destRect != nullptr ? *destRect : WholeOf(to.Desc());
        // Right and bottom are exclusive, so rectangles that merely touch do not overlap: 0 to 10
        // and 10 to 20 are fine side by side. Only a copy within one surface can overlap, hence
        // the comparison of addresses first.
        const bool overlaps = &from == &to && fromRect.left < toRect.right && toRect.left < fromRect.right &&
                              fromRect.top < toRect.bottom && toRect.top < fromRect.bottom;
        // Both in video memory, the destination a render target, colour only,
        // no conversion between pixel sizes, and nothing locked.
        const bool valid =
            from.Desc().Pool == D3DPOOL_DEFAULT && to.Desc().Pool == D3DPOOL_DEFAULT &&
            (to.Desc().Usage & D3DUSAGE_RENDERTARGET) != 0 && !IsDepthFormat(from.Desc().Format) &&
            !IsDepthFormat(to.Desc().Format) && GetMemorySurfaceBytesPerPixel(from.Desc().Format) != 0 &&
            GetMemorySurfaceBytesPerPixel(from.Desc().Format) == GetMemorySurfaceBytesPerPixel(to.Desc().Format) &&
            !from.IsLocked() && !to.IsLocked() && IsInside(fromRect, from.Desc().Width, from.Desc().Height) &&
            IsInside(toRect, to.Desc().Width, to.Desc().Height) && !overlaps;
        if (!valid)
            return m_Runtime.Record(D3D9Call::kStretchRect, filter, 0, D3DERR_INVALIDCALL);
        to.CopyFrom(from, fromRect, toRect);
        return m_Runtime.Record(D3D9Call::kStretchRect, filter, 0, D3D_OK);
    }

    // Reads a render target back into system memory, where the caller can lock it. Both surfaces
    // must agree in size and format and the source must not be multisampled, so the copy always
    // covers the whole surface one to one.
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kGetRenderTargetData))
            return m_Runtime.Record(D3D9Call::kGetRenderTargetData, 0, 0, injected);
        if (renderTarget == nullptr || destSurface == nullptr)
            return m_Runtime.Record(D3D9Call::kGetRenderTargetData, 0, 0, D3DERR_INVALIDCALL);
        MemorySurface& from = *AsMemory(renderTarget);
        MemorySurface& to = *AsMemory(destSurface);
        const D3DSURFACE_DESC& a = from.Desc();
        const D3DSURFACE_DESC& b = to.Desc();
        const bool valid = (a.Usage & D3DUSAGE_RENDERTARGET) != 0 && a.MultiSampleType == D3DMULTISAMPLE_NONE &&
                           b.Pool == D3DPOOL_SYSTEMMEM && a.Width == b.Width && a.Height == b.Height &&
                           a.Format == b.Format && !to.IsLocked();
        if (!valid)
            return m_Runtime.Record(D3D9Call::kGetRenderTargetData, 0, 0, D3DERR_INVALIDCALL);
        to.CopyFrom(from, WholeOf(a), WholeOf(b));
        return m_Runtime.Record(D3D9Call::kGetRenderTargetData, 0, 0, D3D_OK);
    }

    // Stores the matrix in the runtime's device state. The slot is looked up before the result is
    // known, but is written only after both it and the matrix have been found not null.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetTransform);
        D3DMATRIX* slot = TransformSlot(State(), type);
        if (result == D3D_OK && (slot == nullptr || matrix == nullptr))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            *slot = *matrix;
        return m_Runtime.Record(D3D9Call::kSetTransform, type, 0, result);
    }

    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetViewport);
        if (result == D3D_OK && viewport == nullptr)
            return m_Runtime.Record(D3D9Call::kSetViewport, 0, 0, D3DERR_INVALIDCALL);
        const D3DSURFACE_DESC& target = m_RenderTargets[0]->Desc();
        // The runtime refuses a viewport that reaches past the render target.
        if (result == D3D_OK && (uint64_t{viewport->X} + viewport->Width > target.Width ||
                                 uint64_t{viewport->Y} + viewport->Height > target.Height))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            State().viewport = *viewport;
        // The origin is packed into the one extra value: X 3 and Y 5 are recorded as 0x00030005.
        return m_Runtime.Record(D3D9Call::kSetViewport, viewport->Width, viewport->Height, result,
                                viewport->X << 16 | (viewport->Y & 0xFFFF));
    }

    // Stores the rectangle as given. Unlike the viewport it is not compared with the size of the
    // render target, and the record takes its right and bottom edges, not a width and height.
    HRESULT SetScissorRect(const RECT* rect) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetScissorRect);
        if (result == D3D_OK && rect == nullptr)
            return m_Runtime.Record(D3D9Call::kSetScissorRect, 0, 0, D3DERR_INVALIDCALL);
        if (result == D3D_OK)
            State().scissor = *rect;
        return m_Runtime.Record(D3D9Call::kSetScissorRect, static_cast<uint32_t>(rect->right),
                                static_cast<uint32_t>(rect->bottom), result);
    }

    // Copies the material into the device state, so the caller's structure need not outlive the
    // call.
    HRESULT SetMaterial(const D3DMATERIAL9* material) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetMaterial);
        if (result == D3D_OK && material == nullptr)
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            State().material = *material;
        return m_Runtime.Record(D3D9Call::kSetMaterial, 0, 0, result);
    }

    // Stores a light without switching it on; LightEnable keeps that apart. A type that is not
    // point, spot or directional is refused, zero included, so a structure left all zero fails.
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetLight);
        if (result == D3D_OK &&
            (light == nullptr || index >= 8 || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            State().lights[index] = *light;
        return m_Runtime.Record(D3D9Call::kSetLight, index, light != nullptr ? static_cast<uint32_t>(light->Type) : 0u,
                                result);
    }

    // Sets only the flag, whether or not a light was stored at that index before. Any nonzero
    // value counts as on.
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kLightEnable);
        if (result == D3D_OK && index >= 8)
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            State().lightEnabled[index] = enable != 0;
        return m_Runtime.Record(D3D9Call::kLightEnable, index, enable != 0 ? 1 : 0, result);
    }

    // Both numbers index a two-dimensional array in the device state, so each has its own bound;
    // the value is stored and recorded as it came.
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetTextureStageState);
        if (result == D3D_OK && (stage >= kTextureStageCount || type >= kTextureStageStateCount))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            State().stageStates[stage][type] = value;
        return m_Runtime.Record(D3D9Call::kSetTextureStageState, stage, type, result, value);
    }

    HRESULT SetSoftwareVertexProcessing(BOOL software) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetSoftwareVertexProcessing);
        // Only a device created for mixed vertex processing may switch to software. Switching it
        // off is accepted on any device.
        if (result == D3D_OK && (m_Creation.BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) == 0 && software != 0)
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            State().softwareVertexProcessing = software != 0;
        return m_Runtime.Record(D3D9Call::kSetSoftwareVertexProcessing, software != 0 ? 1 : 0, 0, result);
    }

    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** outDeclaration) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCreateVertexDeclaration))
            return m_Runtime.Record(D3D9Call::kCreateVertexDeclaration, 0, 0, injected);
        if (elements == nullptr || outDeclaration == nullptr)
            return m_Runtime.Record(D3D9Call::kCreateVertexDeclaration, 0, 0, D3DERR_INVALIDCALL);
        auto* declaration = new MemoryDeclaration(m_Runtime);
        // The list has no length: it ends at the element whose stream is 0xFF, which is what
        // D3DDECL_END supplies, and without it the loop would run past the array. The end mark is
        // not stored, so a position, a colour and the end mark give two elements.
        for (const D3DVERTEXELEMENT9* element = elements; element->Stream != 0xFF; ++element)
            declaration->elements.push_back(*element);
        *outDeclaration = declaration;
        return m_Runtime.Record(D3D9Call::kCreateVertexDeclaration, static_cast<uint32_t>(declaration->elements.size()),
                                0, D3D_OK);
    }

    // Keeps the object bound for CanDraw and copies its elements into the device state, where they
    // stay readable without the object. Null empties both, and draws then fail until another
    // declaration is set.
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetVertexDeclaration);
        if (result == D3D_OK)
        {
            HoldObject(m_Declaration, declaration);
            State().declaration = declaration != nullptr ? static_cast<MemoryDeclaration*>(declaration)->elements
                                                         : std::vector<D3DVERTEXELEMENT9>{};
        }
        return m_Runtime.Record(D3D9Call::kSetVertexDeclaration, declaration != nullptr ? 1 : 0, 0, result);
    }

    // Takes the vertices straight from the caller's memory, without the stream buffer. They are
    // copied before the call returns, so the caller may reuse that memory at once.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kDrawPrimitiveUP);
        const UINT vertexCount = VerticesOf(type, primitiveCount);
        if (result == D3D_OK && !CanDraw(vertices, vertexCount, stride))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
        {
            KeepVertices(vertices, vertexCount, stride);
            // A draw without indices has to clear those of an earlier one, or the state would pair
            // the new vertices with old indices.
            State().drawnIndices.clear();
        }
        return m_Runtime.Record(D3D9Call::kDrawPrimitiveUP, type, primitiveCount, result, stride);
    }

    // The indexed draw from the caller's memory. The primitive count gives the number of indices,
    // while the number of vertices comes from the caller. Only 16-bit indices are taken here.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kDrawIndexedPrimitiveUP);
        const UINT indexCount = VerticesOf(type, primitiveCount);
        if (result == D3D_OK && (!CanDraw(vertices, vertexCount, stride) || indices == nullptr ||
                                 indexFormat != D3DFMT_INDEX16 || indexCount == 0))
            result = D3DERR_INVALIDCALL;
        // The index array is read only from here on, since the check above has ruled out a null
        // pointer and a count of zero.
        if (result == D3D_OK)
        {
            const auto* first = static_cast<const uint16_t*>(indices);
            // Every index must name a vertex of the range given.
            if (std::any_of(first, first + indexCount,
                            [&](uint16_t index) { return index < minIndex || index >= minIndex + vertexCount; }))
                result = D3DERR_INVALIDCALL;
            else
            {
                KeepVertices(vertices, vertexCount, stride);
                State().drawnIndices.assign(first, first + indexCount);
            }
        }
        return m_Runtime.Record(D3D9Call::kDrawIndexedPrimitiveUP, type, primitiveCount, result, vertexCount);
    }

    // The high word 0xFFFE in the version token marks a vertex shader and 0xFFFF a pixel shader.
    // Handing one kind to the other method is therefore refused by CountShaderTokens.
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** outShader) override
    {
        return CreateShader(D3D9Call::kCreateVertexShader, 0xFFFE0000u, function, outShader);
    }

    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** outShader) override
    {
        return CreateShader(D3D9Call::kCreatePixelShader, 0xFFFF0000u, function, outShader);
    }

    // The shader is only kept alive and never run. Null is valid and leaves none bound.
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetVertexShader);
        if (result == D3D_OK)
            HoldObject(m_VertexShader, shader);
        return m_Runtime.Record(D3D9Call::kSetVertexShader, shader != nullptr ? 1 : 0, 0, result);
    }

    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetPixelShader);
        if (result == D3D_OK)
            HoldObject(m_PixelShader, shader);
        return m_Runtime.Record(D3D9Call::kSetPixelShader, shader != nullptr ? 1 : 0, 0, result);
    }

    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override
    {
        return SetConstants(D3D9Call::kSetVertexShaderConstantF, State().vertexConstants, kVertexConstantCount, start,
                            data, count);
    }

    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override
    {
        return SetConstants(D3D9Call::kSetPixelShaderConstantF, State().pixelConstants, kPixelConstantCount, start,
                            data, count);
    }

    // The checks and the storage are left to CreateMemoryTexture, which is not called when a
    // result was injected, so a simulated failure creates no object. The cube and volume versions
    // below work the same way.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** outTexture, void*) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kCreateTexture);
        if (result == D3D_OK)
            result = CreateMemoryTexture(m_Runtime, Adapter(), width, height, levels, usage, format, pool, outTexture);
        return m_Runtime.Record(D3D9Call::kCreateTexture, width, height, result, levels);
    }

    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** outTexture, void*) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kCreateCubeTexture);
        if (result == D3D_OK)
            result = CreateMemoryCubeTexture(m_Runtime, Adapter(), edgeLength, levels, usage, format, pool, outTexture);
        return m_Runtime.Record(D3D9Call::kCreateCubeTexture, edgeLength, levels, result, format);
    }

    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** outTexture, void*) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kCreateVolumeTexture);
        if (result == D3D_OK)
            result = CreateMemoryVolumeTexture(m_Runtime, Adapter(), width, height, depth, levels, usage, format, pool,
                                               outTexture);
        return m_Runtime.Record(D3D9Call::kCreateVolumeTexture, width, height, result, depth);
    }

    // The counterpart of CreateRenderTarget for depth: same size and sample checks, but the format
    // comes from the adapter's depthFormats, and the surface is not made lockable whatever the
    // format. The discard argument is ignored.
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD multiSampleQuality, BOOL, IDirect3DSurface9** outSurface, void*) override
    {
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kCreateDepthStencilSurface))
            return m_Runtime.Record(D3D9Call::kCreateDepthStencilSurface, width, height, injected, format);
        const auto samples = Adapter().multiSampleTypes.find(multiSample);
        const bool validSamples = samples != Adapter().multiSampleTypes.end() && multiSampleQuality < samples->second;
        if (outSurface == nullptr || width == 0 || height == 0 || !Lists(Adapter().depthFormats, format) ||
            GetMemorySurfaceBytesPerPixel(format) == 0 || !validSamples)
            return m_Runtime.Record(D3D9Call::kCreateDepthStencilSurface, width, height, D3DERR_INVALIDCALL, format);
        *outSurface = new MemorySurface(m_Runtime,
                                        {format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample,
                                         multiSampleQuality, width, height},
                                        false, true);
        return m_Runtime.Record(D3D9Call::kCreateDepthStencilSurface, width, height, D3D_OK, format);
    }

    // The reference is held by a slot in the runtime's device state, not by a member of the
    // device. The texture therefore stays alive until it is replaced, set to null or dropped in
    // OnLastRelease; Reset does not unbind it.
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetTexture);
        if (result == D3D_OK && sampler >= kSamplerCount)
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            HoldObject(State().samplerTextures[sampler], texture);
        return m_Runtime.Record(D3D9Call::kSetTexture, sampler, texture != nullptr ? 1 : 0, result);
    }

    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetSamplerState);
        // Sampler state types start at 1, so 0 is refused although the array has a place for it.
        if (result == D3D_OK && (sampler >= kSamplerCount || type == 0 || type >= kSamplerStateCount))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            State().samplerStates[sampler][type] = value;
        return m_Runtime.Record(D3D9Call::kSetSamplerState, sampler, type, result, value);
    }

    // A vertex format code is refused: draws get the layout from a vertex declaration, so a buffer
    // has to be created with an fvf of 0.
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** outBuffer,
                               void*) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kCreateVertexBuffer);
        if (result == D3D_OK)
            result =
                fvf != 0 ? D3DERR_INVALIDCALL : CreateMemoryVertexBuffer(m_Runtime, length, usage, pool, outBuffer);
        return m_Runtime.Record(D3D9Call::kCreateVertexBuffer, length, usage, result, pool);
    }

    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** outBuffer, void*) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kCreateIndexBuffer);
        if (result == D3D_OK)
            result = CreateMemoryIndexBuffer(m_Runtime, Adapter(), length, usage, format, pool, outBuffer);
        return m_Runtime.Record(D3D9Call::kCreateIndexBuffer, length, usage, result, format);
    }

    // Binds the buffer together with the byte offset and stride that StreamVertices uses. None of
    // them is compared with the size of the buffer here; a combination that does not fit shows up
    // as a failed draw.
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetStreamSource);
        // The engine interleaves everything into stream 0.
        if (result == D3D_OK && stream != 0)
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
        {
            HoldObject(m_StreamBuffer, buffer);
            m_StreamOffset = offset;
            m_StreamStride = stride;
        }
        return m_Runtime.Record(D3D9Call::kSetStreamSource, buffer != nullptr ? 1 : 0, offset, result, stride);
    }

    // Binds the buffer for DrawIndexedPrimitive. Its index format is not kept beside it but asked
    // for again in ReadIndices.
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override
    {
        const HRESULT result = m_Runtime.TakeInjected(D3D9Call::kSetIndices);
        if (result == D3D_OK)
            HoldObject(m_IndexBuffer, buffer);
        return m_Runtime.Record(D3D9Call::kSetIndices, buffer != nullptr ? 1 : 0, 0, result);
    }

    // Draws from the bound stream and keeps a copy of exactly the vertices used, so later writes
    // to the buffer do not change what was recorded.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kDrawPrimitive);
        const UINT vertexCount = VerticesOf(type, primitiveCount);
        // When the stream does not hold the range, the span is empty and its data pointer null.
        // CanDraw then refuses the draw, so no separate range check is needed.
        const std::span<const uint8_t> vertices = StreamVertices(startVertex, vertexCount);
        if (result == D3D_OK && !CanDraw(vertices.data(), vertexCount, m_StreamStride))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
        {
            KeepVertices(vertices.data(), vertexCount, m_StreamStride);
            State().drawnIndices.clear();
        }
        return m_Runtime.Record(D3D9Call::kDrawPrimitive, type, primitiveCount, result, startVertex);
    }

    // Draws from the bound index and vertex buffers. Indices are read first, then the vertex range
    // is found and each index is tested against it; only when all that holds does the device state
    // change.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override
    {
        HRESULT result = m_Runtime.TakeInjected(D3D9Call::kDrawIndexedPrimitive);
        const UINT indexCount = VerticesOf(type, primitiveCount);
        std::vector<uint32_t> indices;
        // The base vertex is signed in the interface. Negative ones are refused, so the cast to
        // unsigned further down keeps its value.
        if (result == D3D_OK && (baseVertex < 0 || !ReadIndices(startIndex, indexCount, indices)))
            result = D3DERR_INVALIDCALL;
        // Every index names a vertex of the range given, which lies in the
        // stream from the base vertex on.
        const uint64_t rangeEnd = uint64_t{minIndex} + vertexCount;
        // With base vertex 100, minIndex 4 and vertexCount 8, rangeEnd is 12: the span covers
        // vertices 100 to 111 of the stream and valid indices run from 4 to 11. The sum is made in
        // 64 bits and tested before it is cast back, so that it cannot wrap to a small range.
        const std::span<const uint8_t> vertices =
            result == D3D_OK && rangeEnd <= 0xFFFFFFFFu
                ? StreamVertices(static_cast<UINT>(baseVertex), static_cast<UINT>(rangeEnd))
                : std::span<const uint8_t>{};
        // CanDraw gets the caller's vertexCount and not rangeEnd, so a count of zero is refused
        // even when minIndex makes the range itself not empty.
        if (result == D3D_OK && (!CanDraw(vertices.data(), vertexCount, m_StreamStride) ||
                                 std::any_of(indices.begin(), indices.end(),
                                             [&](uint32_t index) { return index < minIndex || index >= rangeEnd; })))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
        {
            // The copy starts at the base vertex and includes those below minIndex, so a recorded
            // index can be used on drawnVertices directly, with no offset to subtract.
            KeepVertices(vertices.data(), static_cast<UINT>(rangeEnd), m_StreamStride);
            State().drawnIndices = std::move(indices);
        }
        return m_Runtime.Record(D3D9Call::kDrawIndexedPrimitive, type, primitiveCount, result, startIndex);
    }

private:
    // The size of the target array; valid indices for SetRenderTarget and GetRenderTarget are 0 to
    // 3.
    static constexpr DWORD kRenderTargetCount = 4;
    // These two bound the memcpy in SetConstants, so the constant arrays of the device state must
    // have at least this many registers.
    static constexpr UINT kVertexConstantCount = 256;
    static constexpr UINT kPixelConstantCount = 224;

    // A declaration that remembers its elements, without the end mark. SetVertexDeclaration casts
    // every non-null declaration to this type.
    struct MemoryDeclaration final : MemoryObject<IDirect3DVertexDeclaration9>
    {
        explicit MemoryDeclaration(MemoryD3D9Runtime& runtime)
            : MemoryObject(runtime)
        {
        }
        std::vector<D3DVERTEXELEMENT9> elements;
    };

    // The state belongs to the runtime, so it outlives the device and can be examined after the
    // device is gone.
    MemoryDeviceState& State() { return m_Runtime.GetDeviceState(); }

    // The runtime draws only inside a scene, with a declaration and vertices.
    bool CanDraw(const void* vertices, UINT vertexCount, UINT stride) const
    {
        // Stream draws rely on the null test as well, because a range outside the buffer arrives
        // here as a null pointer. A stride of zero would leave nothing to copy.
        return m_InScene && m_Declaration != nullptr && vertices != nullptr && vertexCount != 0 && stride != 0;
    }

    // count vertices of the bound stream from first; empty when the stream
    // does not hold them.
    std::span<const uint8_t> StreamVertices(UINT first, UINT count) const
    {
        const std::span<const uint8_t> bytes = ViewMemoryBuffer(m_StreamBuffer);
        // With offset 16, stride 12, first 2 and count 3 the range starts at byte 40 and is 36
        // bytes long, so the buffer needs 76 bytes. Widening one factor first keeps the products
        // from wrapping at 32 bits.
        const uint64_t start = m_StreamOffset + uint64_t{first} * m_StreamStride;
        const uint64_t length = uint64_t{count} * m_StreamStride;
        if (bytes.empty() || count == 0 || start + length > bytes.size())
            return {};
        return bytes.subspan(static_cast<size_t>(start), static_cast<size_t>(length));
    }

    // count indices of the bound index buffer from first; false when it does
    // not hold them.
    bool ReadIndices(UINT first, UINT count, std::vector<uint32_t>& outIndices) const
    {
        D3DFORMAT format = D3DFMT_UNKNOWN;
        const std::span<const uint8_t> bytes = ViewMemoryBuffer(m_IndexBuffer, &format);
        const size_t size = format == D3DFMT_INDEX32 ? 4 : 2;
        // With 16-bit indices, first 4 and count 6 the buffer must hold (4 + 6) * 2 = 20 bytes.
        if (bytes.empty() || count == 0 || (uint64_t{first} + count) * size > bytes.size())
            return false;
        outIndices.resize(count);
        for (UINT i = 0; i < count; ++i)
        {
            const uint8_t* at = bytes.data() + (size_t{first} + i) * size;
            // Indices are little-endian, as the runtime lays them out.
            uint32_t value = 0;
            // Runs from the highest byte down to byte 0: the bytes 34 12 give 0x12 first and then
            // 0x1234. Reading single bytes also puts no demand on the alignment of the address.
            for (size_t byte = size; byte-- > 0;)
                value = value << 8 | at[byte];
            outIndices[i] = value;
        }
        return true;
    }

    // Replaces the vertices of the previous draw with a copy of raw bytes. The stride is not
    // stored with them, but the *UP draws and SetStreamSource record it.
    void KeepVertices(const void* vertices, UINT vertexCount, UINT stride)
    {
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        State().drawnVertices.assign(bytes, bytes + size_t{vertexCount} * stride);
    }

    // Shared by both shader kinds. Only the token count is kept, in the record; the object made is
    // an empty handle, so the tokens need not stay valid after the call. A refusal for a null
    // output still records the number of tokens found.
    template <typename Interface>
    HRESULT CreateShader(D3D9Call call, DWORD versionTag, const DWORD* function, Interface** outShader)
    {
        if (HRESULT injected = m_Runtime.TakeInjected(call))
            return m_Runtime.Record(call, 0, 0, injected);
        const UINT tokens = CountShaderTokens(function, versionTag);
        if (outShader == nullptr || tokens == 0)
            return m_Runtime.Record(call, tokens, 0, D3DERR_INVALIDCALL);
        *outShader = new MemoryHandle<Interface>(m_Runtime);
        return m_Runtime.Record(call, tokens, 0, D3D_OK);
    }

    // A register is four floats, 16 bytes, and start and count are in registers. For vertex
    // constants start 250 with count 10 ends at 260, past 256, so it is refused as a whole and not
    // cut short.
    HRESULT SetConstants(D3D9Call call, float (*registers)[4], UINT registerCount, UINT start, const float* data,
                         UINT count)
    {
        HRESULT result = m_Runtime.TakeInjected(call);
        if (result == D3D_OK && (data == nullptr || uint64_t{start} + count > registerCount))
            result = D3DERR_INVALIDCALL;
        if (result == D3D_OK)
            std::memcpy(registers[start], data, sizeof(float) * 4 * count);
        return m_Runtime.Record(call, start, count, result);
    }

    // By index: the test that made the runtime may add adapters later.
    const MemoryAdapter& Adapter() const { return m_Runtime.GetAdapters()[m_Creation.AdapterOrdinal]; }

    // HoldObject for the device's surface pointers, with the same order of AddRef before Release
    // so that binding a surface again to its own slot cannot destroy it.
    static void Hold(MemorySurface*& slot, MemorySurface* surface)
    {
        if (surface != nullptr)
            surface->AddRef();
        if (slot != nullptr)
            slot->Release();
        slot = surface;
    }

    // Fills one rectangle of a clear, or the whole surface when count is 0. The value is already
    // packed for the format of the surface.
    void FillClipped(MemorySurface& surface, const D3DRECT* rects, DWORD count, DWORD index, uint32_t value)
    {
        const D3DSURFACE_DESC& desc = surface.Desc();
        RECT area = WholeOf(desc);
        if (count != 0)
        {
            const D3DRECT& r = rects[index];
            // On a surface 640 wide, a rectangle from -10 to 700 becomes 0 to 640. One that lies
            // outside altogether comes out with left at or past right, or top at or past bottom,
            // and is skipped.
            area = {std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, area.right), std::min(r.y2, area.bottom)};
            if (area.left >= area.right || area.top >= area.bottom)
                return;
        }
        surface.Fill(area, value);
    }

    // The swap chain's surfaces referenced by anyone but the device.
    bool HoldsOutsideReferences() const
    {
        const auto inside = [this](const MemorySurface* surface)
        {
            // One reference comes from creation and belongs to m_BackBuffer or m_AutoDepth; each
            // slot where the surface is bound adds another. A back buffer bound only as target 0
            // gives 2, so a count of 3 means someone got it through GetRenderTarget and has not
            // released it.
            ULONG held = 1;
            for (MemorySurface* target : m_RenderTargets)
                held += target == surface ? 1 : 0;
            held += m_DepthStencil == surface ? 1 : 0;
            return held;
        };
        return m_BackBuffer->GetReferences() != inside(m_BackBuffer) ||
               (m_AutoDepth != nullptr && m_AutoDepth->GetReferences() != inside(m_AutoDepth));
    }

    // Builds the surfaces and binds them as target 0 and depth buffer. The previous ones must be
    // gone already: the two owning pointers are simply assigned, and m_AutoDepth stays null here
    // when no depth buffer is asked for.
    void MakeSwapChain(const D3DPRESENT_PARAMETERS& parameters)
    {
        m_Parameters = parameters;
        // A scene left open before a reset does not carry over, so the first BeginScene afterwards
        // succeeds.
        m_InScene = false;
        std::fill(std::begin(m_RenderStates), std::end(m_RenderStates), 0u);
        m_BackBuffer = new MemorySurface(m_Runtime,
                                         {parameters.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                                          D3DPOOL_DEFAULT, parameters.MultiSampleType, parameters.MultiSampleQuality,
                                          parameters.BackBufferWidth, parameters.BackBufferHeight},
                                         (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
        // Adds a second reference for the binding, so that setting another render target later
        // does not destroy the back buffer.
        Hold(m_RenderTargets[0], m_BackBuffer);
        if (parameters.EnableAutoDepthStencil != 0)
        {
            m_AutoDepth = new MemorySurface(m_Runtime,
                                            {parameters.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                                             D3DPOOL_DEFAULT, parameters.MultiSampleType, parameters.MultiSampleQuality,
                                             parameters.BackBufferWidth, parameters.BackBufferHeight},
                                            false);
            Hold(m_DepthStencil, m_AutoDepth);
        }
    }

    // Empties all bindings, including targets the caller had set, and then gives up the references
    // from creation. The pointers end as null, so a second call does nothing.
    void DropSwapChain()
    {
        for (MemorySurface*& target : m_RenderTargets)
            Hold(target, nullptr);
        Hold(m_DepthStencil, nullptr);
        Hold(m_BackBuffer, nullptr);
        Hold(m_AutoDepth, nullptr);
    }

    // Gives back every reference the device took, in the same null-safe way whether or not
    // something is bound.
    void OnLastRelease() override
    {
        DropSwapChain();
        HoldObject(m_Declaration, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
        HoldObject(m_VertexShader, static_cast<IDirect3DVertexShader9*>(nullptr));
        HoldObject(m_PixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
        HoldObject(m_StreamBuffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
        HoldObject(m_IndexBuffer, static_cast<IDirect3DIndexBuffer9*>(nullptr));
        // These slots lie in the runtime's state and do not vanish with the device. Left alone,
        // they would keep the textures alive with nobody to release them.
        for (IDirect3DBaseTexture9*& texture : State().samplerTextures)
            HoldObject(texture, static_cast<IDirect3DBaseTexture9*>(nullptr));
    }

    // Read again after creation: the adapter ordinal by Adapter() and the behaviour flags by
    // SetSoftwareVertexProcessing.
    D3DDEVICE_CREATION_PARAMETERS m_Creation;
    D3DPRESENT_PARAMETERS m_Parameters = {};
    // Holds the reference from creation, apart from any binding in m_RenderTargets.
    MemorySurface* m_BackBuffer = nullptr;
    // Null when the present parameters did not ask for a depth buffer; the same ownership as the
    // back buffer.
    MemorySurface* m_AutoDepth = nullptr;
    // Index 0 is filled from MakeSwapChain until DropSwapChain; the others start empty and may be
    // null.
    MemorySurface* m_RenderTargets[kRenderTargetCount] = {};
    // The depth surface in use, which may be m_AutoDepth, one the caller set, or null.
    MemorySurface* m_DepthStencil = nullptr;
    bool m_InScene = false;
    DWORD m_RenderStates[kRenderStateCount] = {};
    // Draws only test that one is bound; the elements themselves are in the device state.
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
    IDirect3DVertexShader9* m_VertexShader = nullptr;
    IDirect3DPixelShader9* m_PixelShader = nullptr;
    IDirect3DVertexBuffer9* m_StreamBuffer = nullptr;
    // In bytes, added once before the first vertex.
    UINT m_StreamOffset = 0;
    UINT m_StreamStride = 0;
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
};
} // namespace

// Doubles as the test for whether a surface can be kept in memory: zero means no, and the creation
// paths here refuse such a format. Block-compressed formats, which have no whole number of bytes
// per pixel, fall under that.
int GetMemorySurfaceBytesPerPixel(D3DFORMAT format)
{
    if (format == kFormatDF16)
        return 2;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_R32F:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

// Shared rules for creating a device and resetting it. It changes only the back buffer format, and
// does so before the checks, so the caller may see it filled in even when the result is
// D3DERR_INVALIDCALL.
HRESULT CheckMemoryPresentParameters(const MemoryAdapter& adapter, D3DPRESENT_PARAMETERS& parameters)
{
    // In a window an unknown format means that of the desktop. In full screen it stays unknown and
    // has to pass the adapter's list like any other.
    if (parameters.Windowed != 0 && parameters.BackBufferFormat == D3DFMT_UNKNOWN)
        parameters.BackBufferFormat = adapter.desktop.Format;
    const auto samples = adapter.multiSampleTypes.find(parameters.MultiSampleType);
    // Multisampling also demands the discard swap effect, as Direct3D 9 does, since the other
    // effects promise something about the contents of the back buffer.
    const bool validSamples =
        samples != adapter.multiSampleTypes.end() && parameters.MultiSampleQuality < samples->second &&
        (parameters.MultiSampleType == D3DMULTISAMPLE_NONE || parameters.SwapEffect == D3DSWAPEFFECT_DISCARD);
    const bool validDepth =
        parameters.EnableAutoDepthStencil == 0 || Lists(adapter.depthFormats, parameters.AutoDepthStencilFormat);
    // A window may have any size that is not zero. In full screen width and height must match one
    // of the adapter's modes; refresh rate and format are not compared, and an empty list of modes
    // refuses everything.
    bool validMode = parameters.Windowed != 0;
    if (!validMode)
    {
        for (const D3DDISPLAYMODE& mode : adapter.modes)
            validMode |= mode.Width == parameters.BackBufferWidth && mode.Height == parameters.BackBufferHeight;
    }
    // The swap effects taken are discard, flip and copy, which are consecutive enumerators, so a
    // zeroed structure fails here.
    const bool valid =
        parameters.BackBufferWidth != 0 && parameters.BackBufferHeight != 0 && parameters.BackBufferCount <= 3 &&
        Lists(adapter.backBufferFormats, parameters.BackBufferFormat) &&
        GetMemorySurfaceBytesPerPixel(parameters.BackBufferFormat) != 0 && validSamples && validDepth && validMode &&
        parameters.SwapEffect >= D3DSWAPEFFECT_DISCARD && parameters.SwapEffect <= D3DSWAPEFFECT_COPY;
    return valid ? D3D_OK : D3DERR_INVALIDCALL;
}

IDirect3DDevice9* CreateMemoryDevice(MemoryD3D9Runtime& runtime, const D3DDEVICE_CREATION_PARAMETERS& creation,
                                     const D3DPRESENT_PARAMETERS& parameters)
{
    // Gives the new device an empty state. The assignment releases nothing, so textures bound
    // through an earlier device must have been dropped by its OnLastRelease before this runs. It
    // also has to come before the constructor, so that nothing set by the new device is wiped.
    runtime.GetDeviceState() = {};
    return new MemoryDevice(runtime, creation, parameters);
}
} // namespace d3d9
