/*
 * Keeps a Direct3D 9 texture in ordinary memory, one buffer per mip level, so that code using the
 * interface can lock and fill it. CreateMemoryTexture checks a request against the adapter and
 * refuses what does not fit; the constructor then lays out the levels with no checks of its own.
 * LockRect hands out a pointer into a level's buffer and holds that level as locked until
 * UnlockRect, and ViewMemoryTextureLevel reaches the same bytes through the base interface. Lock
 * results, including those the runtime injects, are recorded on the runtime.
 */
#include "PlatformDependent/D3D9/MemoryD3D9Device.h"

#include <algorithm>
#include <vector>

namespace d3d9
{
namespace
{
// Bytes of one 4 x 4 block of the block formats; 0 for the others.
int BlockBytes(D3DFORMAT format)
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

// Counts the halvings that bring the longer side down to 1, plus the top level: 256 x 64 gives 9.
// A size of 0 x 0 would give 1 here, so the caller tests for zero first.
UINT FullChainLevels(UINT width, UINT height)
{
    UINT levels = 1;
    for (UINT side = width > height ? width : height; side > 1; side >>= 1)
        ++levels;
    return levels;
}

class MemoryTexture final : public MemoryObject<IDirect3DTexture9>
{
public:
    MemoryTexture(MemoryD3D9Runtime& runtime, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                  D3DPOOL pool)
        : MemoryObject(runtime)
    {
        for (UINT level = 0; level < levels; ++level)
        {
            Level& made = m_Levels.emplace_back();
            made.desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
            const int block = BlockBytes(format);
            // Block formats lock as rows of blocks.
            const size_t rows = block != 0 ? (height + 3) / 4 : height;
            // A partly covered block still takes a whole one: a 10 x 10 DXT1 level has a pitch of
            // 3 * 8 = 24 and 3 rows, 72 bytes.
            made.pitch = block != 0 ? ((width + 3) / 4) * static_cast<UINT>(block)
                                    : width * static_cast<UINT>(GetMemorySurfaceBytesPerPixel(format));
            made.bits.assign(rows * made.pitch, 0);
            // A side that has reached 1 stays there while the other goes on halving: 4 x 1 is
            // followed by 2 x 1.
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_Levels.size()); }

    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* outDesc) override
    {
        if (outDesc == nullptr || level >= m_Levels.size())
            return D3DERR_INVALIDCALL;
        *outDesc = m_Levels[level].desc;
        return D3D_OK;
    }

    HRESULT LockRect(UINT level, D3DLOCKED_RECT* outLocked, const RECT* rect, DWORD flags) override
    {
        // An injected result comes before the argument checks, so the level may be out of range
        // here; FormatOf answers 0 for such a level.
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kLockRect))
            return m_Runtime.Record(D3D9Call::kLockRect, FormatOf(level), flags, injected, level);
        // A level takes one lock at a time, whatever part of it the rectangle covers.
        if (outLocked == nullptr || level >= m_Levels.size() || m_Levels[level].locked)
            return m_Runtime.Record(D3D9Call::kLockRect, FormatOf(level), flags, D3DERR_INVALIDCALL, level);
        Level& locked = m_Levels[level];
        const RECT whole{0, 0, static_cast<int32_t>(locked.desc.Width), static_cast<int32_t>(locked.desc.Height)};
        const RECT& area = rect != nullptr ? *rect : whole;
        if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
            area.right > whole.right || area.bottom > whole.bottom)
            return m_Runtime.Record(D3D9Call::kLockRect, FormatOf(level), flags, D3DERR_INVALIDCALL, level);
        const int block = BlockBytes(locked.desc.Format);
        // Offsets count in whole blocks: in a DXT1 level with a pitch of 24, a lock at left 8, top
        // 4 starts at row 1, column 2 * 8 = 16, which is 40 bytes in.
        const size_t row = static_cast<size_t>(block != 0 ? area.top / 4 : area.top);
        const size_t column = block != 0 ? static_cast<size_t>(area.left / 4) * static_cast<size_t>(block)
                                         : static_cast<size_t>(area.left) *
                                               static_cast<size_t>(GetMemorySurfaceBytesPerPixel(locked.desc.Format));
        locked.locked = true;
        outLocked->Pitch = static_cast<int32_t>(locked.pitch);
        outLocked->pBits = locked.bits.data() + row * locked.pitch + column;
        return m_Runtime.Record(D3D9Call::kLockRect, FormatOf(level), flags, D3D_OK, level);
    }

    HRESULT UnlockRect(UINT level) override
    {
        if (level >= m_Levels.size() || !m_Levels[level].locked)
            return D3DERR_INVALIDCALL;
        m_Levels[level].locked = false;
        return D3D_OK;
    }

    // The levels are built once in the constructor and not resized later, so the address of the
    // bits holds for the life of the texture.
    bool View(UINT level, MemoryTextureLevel& outLevel) const
    {
        if (level >= m_Levels.size())
            return false;
        outLevel = {m_Levels[level].desc, m_Levels[level].pitch, m_Levels[level].bits.data()};
        return true;
    }

private:
    struct Level
    {
        D3DSURFACE_DESC desc;
        UINT pitch = 0;
        std::vector<uint8_t> bits;
        bool locked = false;
    };

    uint32_t FormatOf(UINT level) const { return level < m_Levels.size() ? m_Levels[level].desc.Format : 0u; }

    std::vector<Level> m_Levels;
};
} // namespace

HRESULT CreateMemoryTexture(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT width, UINT height,
                            UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** outTexture)
{
    const UINT fullChain = width != 0 && height != 0 ? FullChainLevels(width, height) : 0;
    // A listed format must also have a known size, or the constructor would build levels with a
    // pitch of 0.
    const bool takesFormat = std::find(adapter.textureFormats.begin(), adapter.textureFormats.end(), format) !=
                                 adapter.textureFormats.end() &&
                             (BlockBytes(format) != 0 || GetMemorySurfaceBytesPerPixel(format) != 0);
    if (outTexture == nullptr || fullChain == 0 || levels > fullChain || !takesFormat || pool == D3DPOOL_SCRATCH ||
        width > adapter.caps.MaxTextureWidth || height > adapter.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    *outTexture = new MemoryTexture(runtime, width, height, levels == 0 ? fullChain : levels, usage, format, pool);
    return D3D_OK;
}

bool ViewMemoryTextureLevel(IDirect3DBaseTexture9* texture, UINT level, MemoryTextureLevel& outLevel)
{
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE)
        return false;
    // The cast down is not checked at run time: GetType rules out other kinds of texture, but the
    // object must also have come from CreateMemoryTexture.
    return static_cast<const MemoryTexture*>(static_cast<IDirect3DTexture9*>(texture))->View(level, outLevel);
}
} // namespace d3d9
