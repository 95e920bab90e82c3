#pragma once

#include "Backends/D3D9/MemoryD3D9.h"

#include <vector>

namespace d3d9
{
// Bytes of one 4 x 4 block of the block formats; 0 for the others.
int GetMemoryBlockBytes(D3DFORMAT format);

// Pixels (rows of blocks, for the block formats) of one surface of the
// in-memory runtime: a swap-chain buffer, a surface the device made, or one
// level (one face's level) of a texture. A texture's surfaces share its
// reference count, as the runtime's do: holding one keeps the texture alive,
// and the texture deletes them when it goes.
class MemorySurface final : public IDirect3DSurface9
{
public:
    // A surface of its own; default-pool ones the device made count against a reset.
    MemorySurface(MemoryD3D9Runtime& runtime, const D3DSURFACE_DESC& desc, bool lockable,
                  bool countsAgainstReset = false);
    // A level of a texture; lockTag is what its locks record third.
    MemorySurface(MemoryD3D9Runtime& runtime, const D3DSURFACE_DESC& desc, bool lockable, IUnknown& container,
                  uint32_t lockTag);
    ~MemorySurface() override;
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* outDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* outLocked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    const D3DSURFACE_DESC& Desc() const { return m_Desc; }
    bool IsLocked() const { return m_Locked; }
    // Its own references; a texture's surface answers the texture's.
    ULONG GetReferences() const { return m_References; }
    MemoryTextureLevel View() const { return {m_Desc, m_Pitch, m_Bits.data()}; }

    // Pixel formats only (the block formats are never render targets).
    void Fill(const RECT& rect, uint32_t value);
    // Nearest-pixel copy from the source rectangle onto the destination one.
    void CopyFrom(const MemorySurface& source, const RECT& from, const RECT& to);

private:
    uint8_t* Pixel(int32_t x, int32_t y);
    const uint8_t* Pixel(int32_t x, int32_t y) const;

    MemoryD3D9Runtime& m_Runtime;
    D3DSURFACE_DESC m_Desc;
    bool m_Lockable;
    bool m_CountsAgainstReset;
    IUnknown* m_Container = nullptr;
    uint32_t m_LockTag = 0;
    ULONG m_References = 1;
    bool m_Locked = false;
    int m_BytesPerPixel;
    UINT m_Pitch;
    std::vector<uint8_t> m_Bits;
};

// Only surfaces of this runtime reach its devices.
inline MemorySurface* AsMemory(IDirect3DSurface9* surface)
{
    return static_cast<MemorySurface*>(surface);
}

inline RECT WholeOf(const D3DSURFACE_DESC& desc)
{
    return {0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
}

inline bool IsInside(const RECT& rect, UINT width, UINT height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}
} // namespace d3d9
