// Reading pixels back from the current render target of the Direct3D back
// end: the target is resolved when multisampled, copied into system memory
// and locked there. Rows come from the device top first; callers get the
// bottom row first. Pixels of the rectangle that lie outside the target are
// left as they were, as the OpenGL device leaves them.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace d3d9;

namespace
{
struct PixelRGBA
{
    uint8_t r, g, b, a;
};

// The part of a rectangle that lies inside the render target, in the
// rectangle's own pixels from its top left.
struct InsideRows
{
    int firstColumn = 0;
    int firstRow = 0;
    int columns = 0;
    int rows = 0;

    int EndColumn() const { return firstColumn + columns; }
    int EndRow() const { return firstRow + rows; }
};

// A rectangle of the render target, copied to system memory and locked for
// reading while the object lives. Only the part inside the target is locked:
// the runtime may hand out a rectangle past the surface unchecked, and reads
// there would leave the surface's memory.
class LockedTargetCopy
{
public:
    LockedTargetCopy() = default;
    LockedTargetCopy(const LockedTargetCopy&) = delete;
    LockedTargetCopy& operator=(const LockedTargetCopy&) = delete;
    ~LockedTargetCopy()
    {
        if (m_Locked)
            m_Copy->UnlockRect();
        for (IDirect3DSurface9* surface : {m_Copy, m_Resolved, m_Target})
        {
            if (surface != nullptr)
                surface->Release();
        }
    }

    // False when the rectangle has no pixel inside the target or a step fails.
    bool Lock(IDirect3DDevice9& device, int x, int y, int width, int height)
    {
        if (width <= 0 || height <= 0)
            return false;
        if (FAILED(device.GetRenderTarget(0, &m_Target)) || m_Target == nullptr)
            return false;
        D3DSURFACE_DESC desc;
        if (FAILED(m_Target->GetDesc(&desc)))
            return false;
        // In 64 bits: a rectangle from a script may reach past the int range.
        const int64_t left = std::max<int64_t>(x, 0);
        const int64_t top = std::max<int64_t>(y, 0);
        const int64_t right = std::min<int64_t>(int64_t{x} + width, desc.Width);
        const int64_t bottom = std::min<int64_t>(int64_t{y} + height, desc.Height);
        if (left >= right || top >= bottom)
            return false;
        m_Inside = {static_cast<int>(left - x), static_cast<int>(top - y), static_cast<int>(right - left),
                    static_cast<int>(bottom - top)};
        IDirect3DSurface9* source = m_Target;
        if (desc.MultiSampleType != D3DMULTISAMPLE_NONE)
        {
            if (FAILED(device.CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, 0,
                                                 &m_Resolved, nullptr)) ||
                FAILED(device.StretchRect(m_Target, nullptr, m_Resolved, nullptr, D3DTEXF_NONE)))
                return false;
            source = m_Resolved;
        }
        if (FAILED(device.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &m_Copy,
                                                      nullptr)) ||
            FAILED(device.GetRenderTargetData(source, m_Copy)))
            return false;
        const RECT rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                        static_cast<int32_t>(bottom)};
        if (FAILED(m_Copy->LockRect(&m_Rect, &rect, D3DLOCK_READONLY)))
            return false;
        m_Locked = true;
        m_Format = desc.Format;
        return true;
    }

    // Which of the rectangle's pixels were locked.
    const InsideRows& GetInside() const { return m_Inside; }

    static bool CanRead(D3DFORMAT format)
    {
        return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
               format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
    }
    D3DFORMAT GetFormat() const { return m_Format; }

    // Pixel column of row, both counted from the rectangle's top left; the
    // pixel must lie inside the target.
    PixelRGBA Read(int column, int row) const
    {
        column -= m_Inside.firstColumn;
        const uint8_t* line =
            static_cast<const uint8_t*>(m_Rect.pBits) + static_cast<ptrdiff_t>(row - m_Inside.firstRow) * m_Rect.Pitch;
        if (m_Format == D3DFMT_A8R8G8B8 || m_Format == D3DFMT_X8R8G8B8)
        {
            uint32_t p;
            std::memcpy(&p, line + column * 4, sizeof(p));
            return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                    static_cast<uint8_t>(p >> 24)};
        }
        uint16_t p;
        std::memcpy(&p, line + column * 2, sizeof(p));
        if (m_Format == D3DFMT_R5G6B5)
            return {static_cast<uint8_t>((p >> 11) << 3), static_cast<uint8_t>(((p >> 5) & 0x3F) << 2),
                    static_cast<uint8_t>((p & 0x1F) << 3), 255};
        // One alpha bit: set means opaque.
        return {static_cast<uint8_t>(((p >> 10) & 0x1F) << 3), static_cast<uint8_t>(((p >> 5) & 0x1F) << 3),
                static_cast<uint8_t>((p & 0x1F) << 3), static_cast<uint8_t>((p & 0x8000) != 0 ? 255 : 0)};
    }

private:
    IDirect3DSurface9* m_Target = nullptr;
    IDirect3DSurface9* m_Resolved = nullptr;
    IDirect3DSurface9* m_Copy = nullptr;
    D3DLOCKED_RECT m_Rect = {};
    InsideRows m_Inside;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;
    bool m_Locked = false;
};
} // namespace

bool GfxDeviceD3D9::ReadPixels(int x, int y, int width, int height, void* outPixels)
{
    IDirect3DDevice9* device = GetD3DDevice();
    LockedTargetCopy copy;
    if (device == nullptr || outPixels == nullptr || !copy.Lock(*device, x, y, width, height) ||
        !LockedTargetCopy::CanRead(copy.GetFormat()))
        return false;
    auto* out = static_cast<PixelRGBA*>(outPixels);
    const InsideRows& inside = copy.GetInside();
    for (int row = inside.firstRow; row < inside.EndRow(); ++row)
    {
        PixelRGBA* line = out + static_cast<ptrdiff_t>(height - 1 - row) * width;
        for (int column = inside.firstColumn; column < inside.EndColumn(); ++column)
            line[column] = copy.Read(column, row);
    }
    return true;
}

bool GfxDeviceD3D9::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    // Nothing is written outside the image.
    if ((format != kTexFormatARGB32 && format != kTexFormatRGB24) || destX < 0 || destY < 0 ||
        int64_t{destX} + width > image.GetWidth() || int64_t{destY} + height > image.GetHeight())
        return false;
    IDirect3DDevice9* device = GetD3DDevice();
    LockedTargetCopy copy;
    if (device == nullptr || !copy.Lock(*device, x, y, width, height) || !LockedTargetCopy::CanRead(copy.GetFormat()))
        return false;
    const int bytesPerPixel = format == kTexFormatARGB32 ? 4 : 3;
    const InsideRows& inside = copy.GetInside();
    for (int row = inside.firstRow; row < inside.EndRow(); ++row)
    {
        uint8_t* line = image.GetRowPtr(destY + height - 1 - row) + static_cast<ptrdiff_t>(destX) * bytesPerPixel;
        for (int column = inside.firstColumn; column < inside.EndColumn(); ++column)
        {
            const PixelRGBA pixel = copy.Read(column, row);
            uint8_t* out = line + static_cast<ptrdiff_t>(column) * bytesPerPixel;
            if (bytesPerPixel == 4)
                *out++ = pixel.a;
            out[0] = pixel.r;
            out[1] = pixel.g;
            out[2] = pixel.b;
        }
    }
    return true;
}
