/*
 * Makes 2D, cube and volume textures in ordinary memory and gives read access to their levels. The
 * create functions check a request against the adapter and settle the number of levels first; the
 * constructors then build without checking again. 2D and cube textures are chains of MemorySurface
 * objects that forward their references to the texture, while a volume texture keeps the bytes of
 * its levels itself. Locks and handed-out surfaces are recorded with the runtime, which may also
 * inject a failure before the arguments are looked at.
 */
#include "Backends/D3D9/MemoryD3D9Device.h"
#include "Backends/D3D9/MemoryD3D9Surface.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace d3d9
{
namespace
{
constexpr UINT kCubeFaceCount = 6;

// One level plus one for each halving of the longest side: 8 x 2 goes 8, 4, 2, 1 and has 4 levels,
// and a side of 5 goes 5, 2, 1 and has 3. A size of 0 would still answer 1, so callers rule it out
// beforehand.
UINT FullChainLevels(UINT width, UINT height, UINT depth = 1)
{
    UINT levels = 1;
    for (UINT side = std::max({width, height, depth}); side > 1; side >>= 1)
        ++levels;
    return levels;
}

// Stops at 1, so the short side of a chain stays valid while the long one shrinks: 8 x 2, 4 x 1, 2
// x 1, 1 x 1.
UINT Half(UINT size)
{
    return size > 1 ? size / 2 : 1;
}

bool Lists(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Render targets and depth textures live in video memory only, in formats
// the adapter can draw into; other textures in any format it samples.
bool TakesFormat(const MemoryAdapter& adapter, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    const bool pixels = GetMemorySurfaceBytesPerPixel(format) != 0;
    // Depth is tested first, so a usage with both flags is judged as a depth texture.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)
        return pool == D3DPOOL_DEFAULT && pixels && Lists(adapter.depthFormats, format);
    if ((usage & D3DUSAGE_RENDERTARGET) != 0)
        return pool == D3DPOOL_DEFAULT && pixels && Lists(adapter.renderTargetFormats, format);
    // Block formats pass only here, which keeps them from being render targets or depth textures.
    return pool != D3DPOOL_SCRATCH && (pixels || GetMemoryBlockBytes(format) != 0) &&
           Lists(adapter.textureFormats, format);
}

// The levels a texture gets: the whole chain for 0; one, kept up by the
// device, for automatic mips; 0 when the request cannot be made.
UINT LevelsToMake(const MemoryAdapter& adapter, UINT levels, DWORD usage, UINT fullChain)
{
    // Both 0 and 1 mean the single level here; asking for 2 or more is refused. This path ignores
    // fullChain, so it can answer 1 even for an empty size.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) != 0)
        return (adapter.caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) != 0 && levels <= 1 ? 1 : 0;
    if (levels > fullChain)
        return 0;
    // With a full chain of 4, a request for 0 gives 4 levels, 3 gives 3, and 5 was refused above.
    return levels == 0 ? fullChain : levels;
}

// The runtime locks video memory only when the texture was made dynamic.
bool IsLockable(DWORD usage, D3DPOOL pool)
{
    // Render targets and depth textures stay unlockable even when dynamic. Outside the default
    // pool, no dynamic flag is needed.
    return (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0 &&
           (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0);
}

// Default-pool textures count against a reset while they live.
template <typename Interface> class MemoryTextureObject : public MemoryObject<Interface>
{
public:
    MemoryTextureObject(MemoryD3D9Runtime& runtime, D3DPOOL pool)
        : MemoryObject<Interface>(runtime)
        , m_DefaultPool(pool == D3DPOOL_DEFAULT)
    {
        // The base class depends on the template parameter, so its members are found only through
        // this->.
        if (m_DefaultPool)
            this->m_Runtime.CountDefaultPoolObject(1);
    }

protected:
    // Runs from Release before the object is deleted, while m_Runtime and the pool flag can still
    // be read.
    void OnLastRelease() override
    {
        if (m_DefaultPool)
            this->m_Runtime.CountDefaultPoolObject(-1);
    }

private:
    // Kept from creation so that the count taken in the constructor is given back exactly once.
    bool m_DefaultPool;
};

// The surfaces of a chain of levels that all share one texture's count.
class LevelChain
{
public:
    // Width and height serve as the running size of the level being made. The container is only
    // stored by the surfaces, so a texture can pass itself while it is still being constructed.
    // The low 16 bits of the tag are left for the level: face 2, level 3 is recorded as 0x20003.
    void Make(MemoryD3D9Runtime& runtime, IUnknown& container, UINT width, UINT height, UINT levels, DWORD usage,
              D3DFORMAT format, D3DPOOL pool, uint32_t tagHigh)
    {
        for (UINT level = 0; level < levels; ++level)
        {
            const D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
            // The chain owns the surfaces, because their own Release goes to the texture and does
            // not delete them. Holding them by pointer also keeps their addresses fixed while the
            // vector grows.
            m_Levels.push_back(
                std::make_unique<MemorySurface>(runtime, desc, IsLockable(usage, pool), container, tagHigh | level));
            width = Half(width);
            height = Half(height);
        }
    }

    UINT Count() const { return static_cast<UINT>(m_Levels.size()); }
    // Null for a level past the end; the helpers below turn that into D3DERR_INVALIDCALL.
    MemorySurface* Find(UINT level) const { return level < m_Levels.size() ? m_Levels[level].get() : nullptr; }

private:
    std::vector<std::unique_ptr<MemorySurface>> m_Levels;
};

HRESULT DescOf(const LevelChain& chain, UINT level, D3DSURFACE_DESC* outDesc)
{
    MemorySurface* surface = chain.Find(level);
    if (surface == nullptr || outDesc == nullptr)
        return D3DERR_INVALIDCALL;
    *outDesc = surface->Desc();
    return D3D_OK;
}

// A lock of a level that does not exist still has to be recorded, with format 0 as there is no
// surface to ask. An existing surface takes the injected result and records the call itself, so
// doing either here first would do it twice for one lock.
HRESULT LockOf(MemoryD3D9Runtime& runtime, const LevelChain& chain, UINT level, uint32_t tag, D3DLOCKED_RECT* outLocked,
               const RECT* rect, DWORD flags)
{
    if (MemorySurface* surface = chain.Find(level))
        return surface->LockRect(outLocked, rect, flags);
    if (HRESULT injected = runtime.TakeInjected(D3D9Call::kLockRect))
        return runtime.Record(D3D9Call::kLockRect, 0, flags, injected, tag);
    return runtime.Record(D3D9Call::kLockRect, 0, flags, D3DERR_INVALIDCALL, tag);
}

HRESULT UnlockOf(const LevelChain& chain, UINT level)
{
    MemorySurface* surface = chain.Find(level);
    return surface != nullptr ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

// Shared by the 2D and cube getters; first and second are the values recorded with the call. On
// failure outSurface is left as it was.
HRESULT HandOutLevel(MemoryD3D9Runtime& runtime, D3D9Call call, uint32_t first, uint32_t second, MemorySurface* surface,
                     IDirect3DSurface9** outSurface)
{
    if (HRESULT injected = runtime.TakeInjected(call))
        return runtime.Record(call, first, second, injected);
    if (surface == nullptr || outSurface == nullptr)
        return runtime.Record(call, first, second, D3DERR_INVALIDCALL);
    // This raises the texture's count, since the surface forwards to its container. The caller
    // balances it by releasing the surface.
    surface->AddRef();
    *outSurface = surface;
    return runtime.Record(call, first, second, D3D_OK);
}

class MemoryTexture final : public MemoryTextureObject<IDirect3DTexture9>
{
public:
    MemoryTexture(MemoryD3D9Runtime& runtime, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                  D3DPOOL pool)
        : MemoryTextureObject(runtime, pool)
    {
        // With no high tag bits, a lock is recorded under the plain level number, the same tag
        // LockRect passes for a missing level.
        m_Levels.Make(runtime, *this, width, height, levels, usage, format, pool, 0);
    }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return m_Levels.Count(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* outDesc) override { return DescOf(m_Levels, level, outDesc); }

    HRESULT LockRect(UINT level, D3DLOCKED_RECT* outLocked, const RECT* rect, DWORD flags) override
    {
        return LockOf(m_Runtime, m_Levels, level, level, outLocked, rect, flags);
    }

    HRESULT UnlockRect(UINT level) override { return UnlockOf(m_Levels, level); }

    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** outSurface) override
    {
        return HandOutLevel(m_Runtime, D3D9Call::kGetSurfaceLevel, level, 0, m_Levels.Find(level), outSurface);
    }

    MemorySurface* Find(UINT level) const { return m_Levels.Find(level); }

private:
    LevelChain m_Levels;
};

// Six chains of equal size, one for each face, so face 0 can answer for the level count and
// descriptions of the others.
class MemoryCubeTexture final : public MemoryTextureObject<IDirect3DCubeTexture9>
{
public:
    MemoryCubeTexture(MemoryD3D9Runtime& runtime, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : MemoryTextureObject(runtime, pool)
    {
        for (UINT face = 0; face < kCubeFaceCount; ++face)
            m_Faces[face].Make(runtime, *this, edge, edge, levels, usage, format, pool, face << 16);
    }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return m_Faces[0].Count(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* outDesc) override { return DescOf(m_Faces[0], level, outDesc); }

    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* outLocked, const RECT* rect,
                     DWORD flags) override
    {
        // A face out of range is given an empty chain, so that LockOf finds no level and records
        // the refused lock like any other.
        static const LevelChain kNone;
        return LockOf(m_Runtime, face < kCubeFaceCount ? m_Faces[face] : kNone, level, face << 16 | level, outLocked,
                      rect, flags);
    }

    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override
    {
        return face < kCubeFaceCount ? UnlockOf(m_Faces[face], level) : D3DERR_INVALIDCALL;
    }

    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** outSurface) override
    {
        return HandOutLevel(m_Runtime, D3D9Call::kGetCubeMapSurface, face, level, Find(face, level), outSurface);
    }

    // The face is unsigned here, so a negative enum value turns into a large one and is refused
    // before the array is indexed.
    MemorySurface* Find(UINT face, UINT level) const
    {
        return face < kCubeFaceCount ? m_Faces[face].Find(level) : nullptr;
    }

private:
    LevelChain m_Faces[kCubeFaceCount];
};

// Volume levels are not surfaces, so this class does its own locking, with the same rules: one
// lock at a time for each level, and injected failures first.
class MemoryVolumeTexture final : public MemoryTextureObject<IDirect3DVolumeTexture9>
{
public:
    MemoryVolumeTexture(MemoryD3D9Runtime& runtime, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool)
        : MemoryTextureObject(runtime, pool)
        , m_Lockable(IsLockable(usage, pool))
    {
        const UINT bytesPerPixel = static_cast<UINT>(GetMemorySurfaceBytesPerPixel(format));
        for (UINT level = 0; level < levels; ++level)
        {
            // The reference holds only until the next emplace_back, which may move the levels.
            Level& made = m_Levels.emplace_back();
            made.desc = {format, D3DRTYPE_VOLUME, usage, pool, width, height, depth};
            made.rowPitch = width * bytesPerPixel;
            made.slicePitch = made.rowPitch * height;
            // A level of 4 x 2 x 3 pixels at 4 bytes has a row pitch of 16, a slice pitch of 32
            // and 96 bytes in all. The product is widened to size_t before multiplying.
            made.bits.assign(size_t{made.slicePitch} * depth, 0);
            width = Half(width);
            height = Half(height);
            // Depth shrinks along with the other sides: 8 x 4 x 2 is followed by 4 x 2 x 1, then 2
            // x 1 x 1.
            depth = Half(depth);
        }
    }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_Levels.size()); }

    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* outDesc) override
    {
        if (outDesc == nullptr || level >= m_Levels.size())
            return D3DERR_INVALIDCALL;
        *outDesc = m_Levels[level].desc;
        return D3D_OK;
    }

    HRESULT LockBox(UINT level, D3DLOCKED_BOX* outLocked, const D3DBOX* box, DWORD flags) override
    {
        // Looked up before any check so that refused and injected locks are recorded with the
        // format too; a level out of range records 0.
        const uint32_t format = level < m_Levels.size() ? m_Levels[level].desc.Format : 0u;
        if (HRESULT injected = m_Runtime.TakeInjected(D3D9Call::kLockBox))
            return m_Runtime.Record(D3D9Call::kLockBox, format, flags, injected, level);
        // The range test has to stand before the read of the locked flag, which indexes the same
        // vector.
        if (outLocked == nullptr || level >= m_Levels.size() || m_Levels[level].locked || !m_Lockable)
            return m_Runtime.Record(D3D9Call::kLockBox, format, flags, D3DERR_INVALIDCALL, level);
        Level& locked = m_Levels[level];
        const D3DVOLUME_DESC& desc = locked.desc;
        const D3DBOX whole = {0, 0, desc.Width, desc.Height, 0, desc.Depth};
        const D3DBOX& area = box != nullptr ? *box : whole;
        // The box edges are unsigned, so no test for negative values is needed. Empty and inverted
        // boxes are refused, and the level stays unlocked.
        if (area.Left >= area.Right || area.Top >= area.Bottom || area.Front >= area.Back || area.Right > desc.Width ||
            area.Bottom > desc.Height || area.Back > desc.Depth)
            return m_Runtime.Record(D3D9Call::kLockBox, format, flags, D3DERR_INVALIDCALL, level);
        locked.locked = true;
        outLocked->RowPitch = static_cast<int32_t>(locked.rowPitch);
        outLocked->SlicePitch = static_cast<int32_t>(locked.slicePitch);
        // Whole slices, then rows, then pixels: in the 4 x 2 x 3 level at 4 bytes, front 2, top 1,
        // left 1 starts at 2 * 32 + 16 + 4 = 84.
        outLocked->pBits = locked.bits.data() + size_t{area.Front} * locked.slicePitch +
                           size_t{area.Top} * locked.rowPitch +
                           size_t{area.Left} * static_cast<size_t>(GetMemorySurfaceBytesPerPixel(desc.Format));
        return m_Runtime.Record(D3D9Call::kLockBox, format, flags, D3D_OK, level);
    }

    HRESULT UnlockBox(UINT level) override
    {
        if (level >= m_Levels.size() || !m_Levels[level].locked)
            return D3DERR_INVALIDCALL;
        m_Levels[level].locked = false;
        return D3D_OK;
    }

    // Passes on the address of the level's bytes without taking a reference, so the view is good
    // only while the texture lives. outLevel is untouched when the level does not exist.
    bool View(UINT level, MemoryVolumeLevel& outLevel) const
    {
        if (level >= m_Levels.size())
            return false;
        const Level& viewed = m_Levels[level];
        outLevel = {viewed.desc, viewed.rowPitch, viewed.slicePitch, viewed.bits.data()};
        return true;
    }

private:
    struct Level
    {
        D3DVOLUME_DESC desc;
        UINT rowPitch = 0;
        UINT slicePitch = 0;
        std::vector<uint8_t> bits;
        // Kept for each level, so different levels can be locked at the same time.
        bool locked = false;
    };

    bool m_Lockable;
    std::vector<Level> m_Levels;
};

bool ViewSurface(const MemorySurface* surface, MemoryTextureLevel& outLevel)
{
    if (surface == nullptr)
        return false;
    outLevel = surface->View();
    return true;
}
} // namespace

HRESULT CreateMemoryTexture(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT width, UINT height,
                            UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** outTexture)
{
    // A zero side gives a full chain of 0. That is tested separately below, because LevelsToMake
    // still answers 1 for automatic mips.
    const UINT fullChain = width != 0 && height != 0 ? FullChainLevels(width, height) : 0;
    const UINT made = LevelsToMake(adapter, levels, usage, fullChain);
    if (outTexture == nullptr || fullChain == 0 || made == 0 || !TakesFormat(adapter, usage, format, pool) ||
        width > adapter.caps.MaxTextureWidth || height > adapter.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    *outTexture = new MemoryTexture(runtime, width, height, made, usage, format, pool);
    return D3D_OK;
}

HRESULT CreateMemoryCubeTexture(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT edge, UINT levels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** outTexture)
{
    const UINT fullChain = edge != 0 ? FullChainLevels(edge, edge) : 0;
    const UINT made = LevelsToMake(adapter, levels, usage, fullChain);
    // Depth cubes are refused whatever the adapter lists, and the single edge is held to the width
    // limit alone.
    if (outTexture == nullptr || fullChain == 0 || made == 0 ||
        (adapter.caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) == 0 || (usage & D3DUSAGE_DEPTHSTENCIL) != 0 ||
        !TakesFormat(adapter, usage, format, pool) || edge > adapter.caps.MaxTextureWidth)
        return D3DERR_INVALIDCALL;
    *outTexture = new MemoryCubeTexture(runtime, edge, made, usage, format, pool);
    return D3D_OK;
}

HRESULT CreateMemoryVolumeTexture(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT width, UINT height,
                                  UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DVolumeTexture9** outTexture)
{
    // LevelsToMake is not used here, since automatic mips are refused outright. The longest side
    // sets the chain: 16 x 8 x 4 has 5 levels.
    const UINT fullChain = width != 0 && height != 0 && depth != 0 ? FullChainLevels(width, height, depth) : 0;
    // Nothing draws into a volume, and it holds pixels only.
    const bool valid = outTexture != nullptr && fullChain != 0 && levels <= fullChain &&
                       (adapter.caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) != 0 &&
                       (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP)) == 0 &&
                       GetMemorySurfaceBytesPerPixel(format) != 0 && TakesFormat(adapter, usage, format, pool) &&
                       std::max({width, height, depth}) <= adapter.caps.MaxTextureWidth;
    // With the drawing usages ruled out, TakesFormat comes down to the sampled formats and a pool
    // other than scratch.
    if (!valid)
        return D3DERR_INVALIDCALL;
    *outTexture =
        new MemoryVolumeTexture(runtime, width, height, depth, levels == 0 ? fullChain : levels, usage, format, pool);
    return D3D_OK;
}

// The type is asked before the cast, because a static_cast to the wrong class would not be
// noticed. GetType tells only the kind of texture, so the object must also come from this runtime.
bool ViewMemoryTextureLevel(IDirect3DBaseTexture9* texture, UINT level, MemoryTextureLevel& outLevel)
{
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE)
        return false;
    return ViewSurface(static_cast<MemoryTexture*>(static_cast<IDirect3DTexture9*>(texture))->Find(level), outLevel);
}

// A face or level out of range comes back from Find as null, and so answers false.
bool ViewMemoryCubeFaceLevel(IDirect3DBaseTexture9* texture, D3DCUBEMAP_FACES face, UINT level,
                             MemoryTextureLevel& outLevel)
{
    if (texture == nullptr || texture->GetType() != D3DRTYPE_CUBETEXTURE)
        return false;
    return ViewSurface(static_cast<MemoryCubeTexture*>(static_cast<IDirect3DCubeTexture9*>(texture))->Find(face, level),
                       outLevel);
}

// Unlike the texture views this has no failure answer: surface must not be null and must be one of
// this runtime's. Texture levels and surfaces of their own both work.
MemoryTextureLevel ViewMemorySurface(IDirect3DSurface9* surface)
{
    return AsMemory(surface)->View();
}

// Goes straight to the texture's View, as a volume has no MemorySurface to describe and needs a
// slice pitch as well.
bool ViewMemoryVolumeLevel(IDirect3DBaseTexture9* texture, UINT level, MemoryVolumeLevel& outLevel)
{
    if (texture == nullptr || texture->GetType() != D3DRTYPE_VOLUMETEXTURE)
        return false;
    return static_cast<MemoryVolumeTexture*>(static_cast<IDirect3DVolumeTexture9*>(texture))->View(level, outLevel);
}
} // namespace d3d9
