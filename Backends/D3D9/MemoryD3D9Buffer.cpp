/*
 * Keeps vertex and index buffers as plain bytes in memory. The create functions check the
 * arguments and make one class template in two forms, whose Lock hands out a pointer straight into
 * the bytes until Unlock. ViewMemoryBuffer reads the same bytes back, using the resource type to
 * find the form.
 */
#include "Backends/D3D9/MemoryD3D9Device.h"

#include <vector>

namespace d3d9
{
namespace
{
template <typename Interface, D3DRESOURCETYPE kType> class MemoryBuffer final : public MemoryObject<Interface>
{
public:
    MemoryBuffer(MemoryD3D9Runtime& runtime, UINT length, DWORD usage, D3DFORMAT format)
        : MemoryObject<Interface>(runtime)
        , m_Bytes(length, 0)
        , m_Usage(usage)
        , m_Format(format)
    {
    }

    D3DRESOURCETYPE GetType() override { return kType; }

    HRESULT Lock(UINT offset, UINT size, void** outData, DWORD flags) override
    {
        // The base class depends on a template parameter, so its member is found through this->
        // alone.
        MemoryD3D9Runtime& runtime = this->m_Runtime;
        if (HRESULT injected = runtime.TakeInjected(D3D9Call::kLock))
            return runtime.Record(D3D9Call::kLock, kType, flags, injected, offset);
        // Discarding and not overwriting are promises only a dynamic buffer
        // can take.
        const bool dynamicOnly = (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) != 0;
        // Added in 64 bits so that a large offset cannot wrap round: 0xFFFFFFF0 + 0x20 would be
        // 0x10 in 32 bits. In a 64-byte buffer, offset 48 takes size 16 but not 17. A second Lock
        // before Unlock is refused.
        if (outData == nullptr || m_Locked || uint64_t{offset} + size > m_Bytes.size() ||
            (dynamicOnly && (m_Usage & D3DUSAGE_DYNAMIC) == 0))
            return runtime.Record(D3D9Call::kLock, kType, flags, D3DERR_INVALIDCALL, offset);
        m_Locked = true;
        *outData = m_Bytes.data() + offset;
        return runtime.Record(D3D9Call::kLock, kType, flags, D3D_OK, offset);
    }

    // Leaves no record, unlike Lock.
    HRESULT Unlock() override
    {
        if (!m_Locked)
            return D3DERR_INVALIDCALL;
        m_Locked = false;
        return D3D_OK;
    }

    std::span<const uint8_t> View(D3DFORMAT* outFormat) const
    {
        if (outFormat != nullptr)
            *outFormat = m_Format;
        // The bytes keep their size from construction on, so this view and a locked pointer stay
        // valid while the buffer lives.
        return m_Bytes;
    }

private:
    std::vector<uint8_t> m_Bytes;
    DWORD m_Usage;
    D3DFORMAT m_Format;
    bool m_Locked = false;
};

using MemoryVertexBuffer = MemoryBuffer<IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER>;
using MemoryIndexBuffer = MemoryBuffer<IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER>;

// Managed memory cannot be combined with dynamic usage, and scratch memory holds no buffers.
bool TakesPool(D3DPOOL pool, DWORD usage)
{
    return pool != D3DPOOL_SCRATCH && !(pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC) != 0);
}
} // namespace

HRESULT CreateMemoryVertexBuffer(MemoryD3D9Runtime& runtime, UINT length, DWORD usage, D3DPOOL pool,
                                 IDirect3DVertexBuffer9** outBuffer)
{
    if (outBuffer == nullptr || length == 0 || !TakesPool(pool, usage))
        return D3DERR_INVALIDCALL;
    *outBuffer = new MemoryVertexBuffer(runtime, length, usage, D3DFMT_UNKNOWN);
    return D3D_OK;
}

HRESULT CreateMemoryIndexBuffer(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT length, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** outBuffer)
{
    // 32-bit indices need an adapter whose highest vertex index exceeds 16 bits.
    const bool takesFormat =
        format == D3DFMT_INDEX16 || (format == D3DFMT_INDEX32 && adapter.caps.MaxVertexIndex > 0xFFFF);
    if (outBuffer == nullptr || length == 0 || !takesFormat || !TakesPool(pool, usage))
        return D3DERR_INVALIDCALL;
    *outBuffer = new MemoryIndexBuffer(runtime, length, usage, format);
    return D3D_OK;
}

std::span<const uint8_t> ViewMemoryBuffer(IDirect3DResourceBuffer9* buffer, D3DFORMAT* outFormat)
{
    // For a null or other resource the view is empty and outFormat is left unwritten.
    if (buffer == nullptr)
        return {};
    switch (buffer->GetType())
    {
    case D3DRTYPE_VERTEXBUFFER:
        return static_cast<const MemoryVertexBuffer*>(static_cast<IDirect3DVertexBuffer9*>(buffer))->View(outFormat);
    case D3DRTYPE_INDEXBUFFER:
        return static_cast<const MemoryIndexBuffer*>(static_cast<IDirect3DIndexBuffer9*>(buffer))->View(outFormat);
    default:
        return {};
    }
}
} // namespace d3d9
