// Render textures of the Direct3D back end: making them, switching the
// render target between them and the back buffer, and giving back their
// video memory before a reset and when they are destroyed.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/RenderTextureD3D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>

using namespace d3d9;

namespace
{
// Sizes are computed in 64 bits but handed out as int. A total of 3221225472 bytes comes back as
// 2147483647 instead of wrapping to a negative number.
int ClampToInt(int64_t bytes)
{
    return int(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max()));
}
} // namespace

// Returns an empty handle and a size of 0 when there is no device or the record cannot be made. On
// success the record goes into m_RenderTextures, which owns it until DestroyRenderTexture, and the
// handle merely points at it.
RenderTextureHandle GfxDeviceD3D9::CreateRenderTexture(TextureID texture, int width, int height, int depthFormat,
                                                       bool powerOfTwo, bool cubeMap, bool mipMaps, int colorFormat,
                                                       int& outByteSize)
{
    outByteSize = 0;
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return {};
    int64_t bytes = 0;
    RenderTextureD3DRecord* record =
        CreateRenderTextureD3D(*device, GetGraphicsCaps(), m_Textures, texture, width, height, depthFormat, powerOfTwo,
                               cubeMap, mipMaps, colorFormat, bytes);
    if (record == nullptr)
        return {};
    m_RenderTextures.push_back(record);
    outByteSize = ClampToInt(bytes);
    // The clamped size is what gets added, because the caller holds that same number and passes it
    // back to DestroyRenderTexture to be subtracted.
    m_RenderTextureBytes += outByteSize;
    return RenderTextureHandle{record};
}

int GfxDeviceD3D9::GetRenderTextureMemorySize(int width, int height, int depthFormat, bool cubeMap, bool mipMaps,
                                              int colorFormat) const
{
    return ClampToInt(
        GetRenderTextureMemorySizeD3D(GetGraphicsCaps(), width, height, depthFormat, cubeMap, mipMaps, colorFormat));
}

// byteSize must be the value CreateRenderTexture gave for this handle, or m_RenderTextureBytes
// drifts. An empty handle changes no total, and the handle is emptied at the end so the caller
// keeps no pointer to the deleted record.
void GfxDeviceD3D9::DestroyRenderTexture(RenderTextureHandle& handle, int byteSize)
{
    TouchPassState();
    RenderTextureD3DRecord* record = RenderTextureD3DRecord::FromHandle(handle);
    if (record == nullptr)
        return;
    m_RenderTextureBytes -= byteSize;
    // The switch to the back buffer comes before the surfaces are released, since the device holds
    // its own reference to a surface that is still bound as target.
    if (record == m_ActiveRenderTexture)
    {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetActiveRenderTextureD3D(nullptr, -1);
    }
    UnbindTextureFromUnits(record->textureID);
    ReleaseRenderTextureSurfacesD3D(*record, m_Textures);
    m_RenderTextures.erase(std::remove(m_RenderTextures.begin(), m_RenderTextures.end(), record),
                           m_RenderTextures.end());
    delete record;
    handle = RenderTextureHandle{};
}

void GfxDeviceD3D9::SetActiveRenderTexture(RenderTextureHandle handle, int cubeFace)
{
    TouchPassState();
    SetActiveRenderTextureD3D(RenderTextureD3DRecord::FromHandle(handle), cubeFace);
    m_LightCache.ClearAll();
}

RenderTextureHandle GfxDeviceD3D9::GetActiveRenderTexture() const
{
    return RenderTextureHandle{m_ActiveRenderTexture};
}

int GfxDeviceD3D9::GetActiveCubeFace() const
{
    return m_ActiveCubeFace;
}

// Empties the units whose cached binding is this texture. With alsoUnknown it also empties units
// cached as -1, whose real binding could be this texture.
void GfxDeviceD3D9::UnbindTextureFromUnits(TextureID texture, bool alsoUnknown)
{
    IDirect3DDevice9* device = GetD3DDevice();
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        const int32_t bound = m_TextureUnits[unit].texture;
        const bool unknown = alsoUnknown && bound == -1;
        if (bound != texture.m_ID && !unknown)
            continue;
        if (device != nullptr)
            device->SetTexture(DWORD(unit), nullptr);
        // A unit the cache had forgotten is known to be empty now.
        m_TextureUnits[unit].texture = unknown ? 0 : -1;
    }
}

// Shared by the public setter, destruction and the release before a reset. A null record means the
// back buffer. The same record with another cube face counts as a change, because each face is a
// surface of its own.
void GfxDeviceD3D9::SetActiveRenderTextureD3D(RenderTextureD3DRecord* record, int cubeFace)
{
    if (record == m_ActiveRenderTexture && cubeFace == m_ActiveCubeFace)
        return;
    m_Stats.AddRenderTargetChange();
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    if (record == nullptr)
    {
        RestoreD3DBackBuffer();
        m_ActiveRenderTexture = nullptr;
        m_ActiveCubeFace = cubeFace;
        return;
    }
    // A reset took its video memory; it is made again now that it is drawn into.
    int64_t bytes = 0;
    if (record->texture == nullptr &&
        !CreateRenderTextureSurfacesD3D(*device, GetGraphicsCaps(), *record, m_Textures, bytes))
    {
        // Falling back to the back buffer leaves no active record, so asking for this texture
        // again passes the equality test at the top and tries once more to make the surfaces.
        RestoreD3DBackBuffer();
        m_ActiveRenderTexture = nullptr;
        m_ActiveCubeFace = -1;
        return;
    }
    // A texture is never sampled while it is the target; a unit whose
    // binding the cache forgot (after the state was invalidated) may hold it.
    UnbindTextureFromUnits(record->textureID, true);

    IDirect3DSurface9* surface = nullptr;
    HRESULT result = D3D_OK;
    // Tells whether this call took a reference on the surface. GetCubeMapSurface and
    // GetSurfaceLevel add one that must be given back, while colorSurface belongs to the record
    // and must not be released here.
    bool obtained = false;
    if (record->cubeMap)
    {
        result = static_cast<IDirect3DCubeTexture9*>(record->texture)
                     ->GetCubeMapSurface(D3DCUBEMAP_FACES(cubeFace), 0, &surface);
        obtained = true;
    }
    else if (record->colorSurface != nullptr)
    {
        surface = record->colorSurface;
    }
    else
    {
        result = static_cast<IDirect3DTexture9*>(record->texture)->GetSurfaceLevel(0, &surface);
        obtained = true;
    }
    if (FAILED(result) || surface == nullptr)
    {
        ErrorString(FormatString("RenderTexture error: failed to retrieve color surface [%s]", D3DErrorText(result)));
    }
    else
    {
        const HRESULT set = device->SetRenderTarget(0, surface);
        if (FAILED(set))
            ErrorString(FormatString("RenderTexture error: failed to set render target [%s]", D3DErrorText(set)));
        // Releasing right after binding is fine because the device keeps its own reference to the
        // current target.
        if (obtained)
            surface->Release();
    }

    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    if (record->depthSurface != nullptr)
    {
        const HRESULT set = device->SetDepthStencilSurface(record->depthSurface);
        if (FAILED(set))
            ErrorString(FormatString("RenderTexture error: failed to set depth stencil [%s]", D3DErrorText(set)));
        D3DSURFACE_DESC desc = {};
        if (SUCCEEDED(record->depthSurface->GetDesc(&desc)))
            depthFormat = desc.Format;
    }
    else
    {
        // Without this the depth surface of the previous target would stay bound and be used with
        // the new colour surface.
        device->SetDepthStencilSurface(nullptr);
    }
    m_ActiveRenderTexture = record;
    m_ActiveCubeFace = cubeFace;
    // depthFormat is still D3DFMT_UNKNOWN here when the record has no depth surface or its
    // description could not be read.
    SetD3DRenderTarget(record->height, depthFormat);
}

// Direct3D 9 refuses a reset while video memory resources are alive, so the surfaces go but the
// records stay listed. Handles therefore remain valid, and SetActiveRenderTextureD3D makes the
// surfaces again when it finds a null texture.
void GfxDeviceD3D9::ReleaseRenderTexturesD3D()
{
    // The target is switched first so that the device lets go of the active surface before the
    // loop releases it.
    if (m_ActiveRenderTexture != nullptr)
        SetActiveRenderTextureD3D(nullptr, -1);
    for (RenderTextureD3DRecord* record : m_RenderTextures)
    {
        UnbindTextureFromUnits(record->textureID);
        ReleaseRenderTextureSurfacesD3D(*record, m_Textures, true);
    }
}
