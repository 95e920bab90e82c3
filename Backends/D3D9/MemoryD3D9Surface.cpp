/*
 * Keeps the pixels of one surface in a plain byte vector and serves locks, fills and scaled copies
 * from it. The constructor used decides the lifetime: a surface of its own counts references and
 * deletes itself on the last Release, while a texture's level passes both calls on to its
 * container. Row pitch is fixed at construction, and locks and pixel access both derive their
 * addresses from it.
 */
#include "Backends/D3D9/MemoryD3D9Surface.h"

#include "Backends/D3D9/MemoryD3D9Device.h"

#include <cstring>

namespace d3d9
{
int GetMemoryBlockBytes(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_DXT1:
        return 8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return 16;
    default:
        return 0;
    }
}

namespace
{
// Bytes from one row to the next, where a row of a block format is a row of blocks. Partial blocks
// round up: a DXT1 width of 5 takes (5 + 3) / 4 = 2 blocks, so 16 bytes.
UINT PitchOf(const D3DSURFACE_DESC& desc)
{
    const int block = GetMemoryBlockBytes(desc.Format);
    return block != 0 ? ((desc.Width + 3) / 4) * static_cast<UINT>(block)
                      : desc.Width * static_cast<UINT>(GetMemorySurfaceBytesPerPixel(desc.Format));
}

size_t RowsOf(const D3DSURFACE_DESC& desc)
{
    return GetMemoryBlockBytes(desc.Format) != 0 ? (desc.Height + 3) / 4 : desc.Height;
}
} // namespace

// m_Bits is sized from m_Pitch, so m_Pitch has to stay declared before m_Bits in the class.
MemorySurface::MemorySurface(MemoryD3D9Runtime& runtime, const D3DSURFACE_DESC& desc, bool lockable,
                             bool countsAgainstReset)
    : m_Runtime(runtime)
    , m_Desc(desc)
    , m_Lockable(lockable)
    , m_CountsAgainstReset(countsAgainstReset)
    , m_BytesPerPixel(GetMemorySurfaceBytesPerPixel(desc.Format))
    , m_Pitch(PitchOf(desc))
    , m_Bits(RowsOf(desc) * m_Pitch, 0)
{
    m_Runtime.CountObject(1);
    if (m_CountsAgainstReset)
        m_Runtime.CountDefaultPoolObject(1);
}

// The container is kept without an AddRef: the texture owns its levels, and a reference back would
// keep it alive forever. The level is not counted as an object of its own either.
MemorySurface::MemorySurface(MemoryD3D9Runtime& runtime, const D3DSURFACE_DESC& desc, bool lockable,
                             IUnknown& container, uint32_t lockTag)
    : m_Runtime(runtime)
    , m_Desc(desc)
    , m_Lockable(lockable)
    , m_CountsAgainstReset(false)
    , m_Container(&container)
    , m_LockTag(lockTag)
    , m_BytesPerPixel(GetMemorySurfaceBytesPerPixel(desc.Format))
    , m_Pitch(PitchOf(desc))
    , m_Bits(RowsOf(desc) * m_Pitch, 0)
{
}

MemorySurface::~MemorySurface() = default;

ULONG MemorySurface::AddRef()
{
    if (m_Container != nullptr)
        return m_Container->AddRef();
    return ++m_References;
}

ULONG MemorySurface::Release()
{
    // This may destroy the texture and this surface with it, so no member can be touched
    // afterwards.
    if (m_Container != nullptr)
        return m_Container->Release();
    const ULONG left = --m_References;
    if (left == 0)
    {
        m_Runtime.CountObject(-1);
        if (m_CountsAgainstReset)
            m_Runtime.CountDefaultPoolObject(-1);
        delete this;
    }
    return left;
}

HRESULT MemorySurface::GetDesc(D3DSURFACE_DESC* outDesc)
{
    if (outDesc == nullptr)
        return D3DERR_INVALIDCALL;
    *outDesc = m_Desc;
    return D3D_OK;
}

HRESULT MemorySurface::LockRect(D3DLOCKED_RECT* outLocked, const RECT* rect, DWORD flags)
{
    // An injected failure comes before the argument checks and leaves the surface unlocked.
    if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kLockRect))
        return m_Runtime.Record(D3D9Call::kLockRect, m_Desc.Format, flags, injected, m_LockTag);
    const RECT whole = WholeOf(m_Desc);
    const RECT& area = rect != nullptr ? *rect : whole;
    if (outLocked == nullptr || !m_Lockable || m_Locked || !IsInside(area, m_Desc.Width, m_Desc.Height))
        return m_Runtime.Record(D3D9Call::kLockRect, m_Desc.Format, flags, D3DERR_INVALIDCALL, m_LockTag);
    const int block = GetMemoryBlockBytes(m_Desc.Format);
    // Block formats are addressed by whole blocks, rounding down: left 8, top 4 in DXT1 gives row
    // 1 and column 2 * 8 = 16 bytes.
    const size_t row = static_cast<size_t>(block != 0 ? area.top / 4 : area.top);
    const size_t column = block != 0 ? static_cast<size_t>(area.left / 4) * static_cast<size_t>(block)
                                     : static_cast<size_t>(area.left) * static_cast<size_t>(m_BytesPerPixel);
    m_Locked = true;
    outLocked->Pitch = static_cast<int32_t>(m_Pitch);
    outLocked->pBits = m_Bits.data() + row * m_Pitch + column;
    return m_Runtime.Record(D3D9Call::kLockRect, m_Desc.Format, flags, D3D_OK, m_LockTag);
}

HRESULT MemorySurface::UnlockRect()
{
    if (!m_Locked)
        return D3DERR_INVALIDCALL;
    m_Locked = false;
    return D3D_OK;
}

// Writes the first m_BytesPerPixel bytes of value to each pixel. Nothing is clipped, so rect must
// lie inside the surface.
void MemorySurface::Fill(const RECT& rect, uint32_t value)
{
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
            std::memcpy(Pixel(x, y), &value, static_cast<size_t>(m_BytesPerPixel));
    }
}

// Both surfaces need the same pixel size, as only the destination's is used. Shrinking 4 columns
// to 2 reads columns 0 and 2; stretching 2 to 4 reads 0, 0, 1, 1. The 64-bit product cannot
// overflow, and an empty destination never reaches the division.
void MemorySurface::CopyFrom(const MemorySurface& source, const RECT& from, const RECT& to)
{
    const int32_t fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
    const int32_t toWidth = to.right - to.left, toHeight = to.bottom - to.top;
    for (int32_t y = 0; y < toHeight; ++y)
    {
        const int32_t sourceY = from.top + static_cast<int32_t>(int64_t{y} * fromHeight / toHeight);
        for (int32_t x = 0; x < toWidth; ++x)
        {
            const int32_t sourceX = from.left + static_cast<int32_t>(int64_t{x} * fromWidth / toWidth);
            std::memcpy(Pixel(to.left + x, to.top + y), source.Pixel(sourceX, sourceY),
                        static_cast<size_t>(m_BytesPerPixel));
        }
    }
}

uint8_t* MemorySurface::Pixel(int32_t x, int32_t y)
{
    return m_Bits.data() + static_cast<size_t>(y) * m_Pitch +
           static_cast<size_t>(x) * static_cast<size_t>(m_BytesPerPixel);
}

const uint8_t* MemorySurface::Pixel(int32_t x, int32_t y) const
{
    return const_cast<MemorySurface*>(this)->Pixel(x, y);
}
} // namespace d3d9
