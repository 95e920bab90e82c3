// Binding, sampling and uploading of the Direct3D back end's textures;
// the records themselves live in TexturesD3D9.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

#include <bit>

using namespace d3d9;

namespace
{
// Callers test this before they index m_TextureUnits, so an out-of-range unit is ignored without
// touching the table.
bool IsUnitInRange(int unit)
{
    return unit >= 0 && unit < kMaxSupportedTextureUnits;
}
} // namespace

// Built anew on each call, because the free memory figure moves as render textures come and go;
// the flags are plain tests of cap bits.
D3DTextureDeviceCaps GfxDeviceD3D9::GetTextureDeviceCaps() const
{
    const D3DCAPS9& d3dCaps = GetD3DCaps();
    const GraphicsCaps& caps = GetGraphicsCaps();
    D3DTextureDeviceCaps textureCaps;
    textureCaps.mipMaps = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
    textureCaps.cubeMipMaps = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) != 0;
    textureCaps.volumeMipMaps = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP) != 0;
    textureCaps.anisotropicMagnification = (d3dCaps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0;
    // Screen buffers and render textures are subtracted from the adapter's total, and nothing else
    // is. With 256 MB and 8 MB of such buffers this gives 262144 - 8192 = 253952 KB. Working in
    // double lets the result fall below zero instead of wrapping.
    textureCaps.freeVideoMemoryKB = double(caps.videoMemoryMB) * 1024.0 -
                                    double(m_Stats.GetScreenBuffers().bytes + GetRenderTextureBytes()) / 1024.0;
    return textureCaps;
}

bool GfxDeviceD3D9::IsTexture(TextureID texture) const
{
    return m_Textures.IsTexture(texture);
}

void GfxDeviceD3D9::SetTexture(int unit, TextureID texture, TextureDimension, bool keepClientCache)
{
    if (!IsUnitInRange(unit))
        return;
    // This comes before the redundancy test, so the unit's cached state is dropped even when the
    // same texture is set again.
    if (!keepClientCache)
        m_TexEnvUnitCache.Clear(unit);
    // The table mirrors what the device holds in each unit: 0 for no texture, -1 for one deleted
    // while it was bound.
    if (m_TextureUnits[unit].texture == texture.m_ID)
    {
        m_Stats.AddRedundantTextureSet();
        return;
    }
    // Without a device the table stays as it was, so the same call made later is not mistaken for
    // a redundant one.
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    m_Textures.SetTextureD3D(*device, unit, texture);
    m_TextureUnits[unit].texture = texture.m_ID;
    m_Stats.AddTextureBind();
}

void GfxDeviceD3D9::DisableTextureUnit(int unit)
{
    if (!IsUnitInRange(unit))
        return;
    IDirect3DDevice9* device = GetD3DDevice();
    // A unit left at -1 by DeleteTexture is not 0, so it still gets its null texture on the
    // device. A missing device is counted as redundant too and leaves the entry alone.
    if (m_TextureUnits[unit].texture == 0 || device == nullptr)
    {
        m_Stats.AddRedundantTextureSet();
        return;
    }
    device->SetTexture(DWORD(unit), nullptr);
    m_TextureUnits[unit].texture = 0;
    m_TexEnvUnitCache.Clear(unit);
}

void GfxDeviceD3D9::ActivateTextureUnit(int)
{
    // Every Direct3D call names its sampler; there is no active unit.
}

void GfxDeviceD3D9::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                     TextureWrapMode wrap, int anisoLevel, bool hasMipMap)
{
    m_Textures.SetTextureParamsD3D(texture, dimension, filter, wrap, anisoLevel, hasMipMap, GetGraphicsCaps(),
                                   GetTextureDeviceCaps());
}

void GfxDeviceD3D9::SetTextureBias(int unit, float bias)
{
    IDirect3DDevice9* device = GetD3DDevice();
    // The range test must come first, since the last test indexes the table. A bias turned away
    // for want of a device is not recorded, so asking for it again later still reaches the device.
    if (!IsUnitInRange(unit) || !GetGraphicsCaps().hasMipLevelBias || device == nullptr ||
        m_TextureUnits[unit].bias == bias)
        return;
    m_TextureUnits[unit].bias = bias;
    // The state takes a DWORD that Direct3D reads as the bits of a float: a bias of 1.0 goes out
    // as 0x3F800000, where a plain conversion would send 1.
    device->SetSamplerState(DWORD(unit), D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(bias));
}

void GfxDeviceD3D9::SetTextureBorderColor(TextureID texture, TextureDimension, const ColorRGBA& color)
{
    // Where border clamping is missing the colour is dropped, not kept for later.
    if (GetGraphicsCaps().hasBorderClamp)
        m_Textures.SetTextureBorderColorD3D(texture, PackColorD3D(color));
}

void GfxDeviceD3D9::DeleteTexture(TextureID texture)
{
    m_Textures.DeleteTextureRecordD3D(texture);
    // The unit still holds the old texture on the device; the next binding must reach it.
    for (TextureUnitD3D& unit : m_TextureUnits)
    {
        // The mark is -1 because 0 would make DisableTextureUnit skip the call that takes the
        // texture off the device. It also keeps a new texture given the same id from passing as
        // already bound. Several units may hold the texture, so the loop does not stop at the
        // first.
        if (unit.texture == texture.m_ID)
            unit.texture = -1;
    }
}

void GfxDeviceD3D9::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
                                    int height, TextureFormat format, int mipCount, bool, int skipMipLevels)
{
    // With no device the upload is dropped silently; the caller gets no result to test.
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    m_Textures.UploadTexture2DD3D(*device, GetGraphicsCaps(), GetTextureDeviceCaps(), texture, dimension, data, width,
                                  height, format, mipCount, skipMipLevels);
}

void GfxDeviceD3D9::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                           int width, int height, TextureFormat format)
{
    // The device is tested but not passed on, unlike in the full uploads.
    if (GetD3DDevice() == nullptr)
        return;
    m_Textures.UploadTextureSubData2DD3D(GetGraphicsCaps(), GetTextureDeviceCaps(), texture, data, mipLevel, x, y,
                                         width, height, format);
}

void GfxDeviceD3D9::UploadTextureCube(TextureID texture, const uint8_t* data, int bytesPerFace, int faceSize,
                                      TextureFormat format, int mipCount)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    m_Textures.UploadTextureCubeD3D(*device, GetGraphicsCaps(), GetTextureDeviceCaps(), texture, data, bytesPerFace,
                                    faceSize, format, mipCount);
}

void GfxDeviceD3D9::UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                                    TextureFormat format, int mipCount)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    m_Textures.UploadTexture3DD3D(*device, GetGraphicsCaps(), GetTextureDeviceCaps(), texture, data, width, height,
                                  depth, format, mipCount);
}

void GfxDeviceD3D9::UploadTextureRect(TextureID, const uint8_t*, int, int, TextureFormat)
{
    // Rectangle textures are an OpenGL notion; this device has none.
}
