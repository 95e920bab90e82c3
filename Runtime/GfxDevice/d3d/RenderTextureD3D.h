#pragma once

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

namespace d3d9
{
class IDirect3DBaseTexture9;
class IDirect3DDevice9;
class IDirect3DSurface9;
} // namespace d3d9

struct GraphicsCaps;
class TexturesD3D9;

// One render texture of the Direct3D back end: a video-memory texture (2D or
// cube) to draw into, an optional depth surface, and, for driver depth
// textures, a colour surface to draw alongside. Its texture is also in the
// device's texture records under its id, so it can be sampled. The objects
// go with a device reset and are made again the next time it is the target.
struct RenderTextureD3DRecord
{
    d3d9::IDirect3DBaseTexture9* texture = nullptr;
    d3d9::IDirect3DSurface9* depthSurface = nullptr;
    d3d9::IDirect3DSurface9* colorSurface = nullptr;
    int width = 0;
    int height = 0;
    // 0 none, 1 16-bit, 2 24-bit.
    int depthFormat = 0;
    TextureID textureID;
    // 0 ARGB32, 1 depth.
    int colorFormat = 0;
    bool cubeMap = false;
    bool powerOfTwo = false;
    bool autoMipMaps = false;

    static RenderTextureD3DRecord* FromHandle(RenderTextureHandle handle)
    {
        return static_cast<RenderTextureD3DRecord*>(handle.m_Object);
    }
};

// A new record with its objects made, and the bytes they take; null and 0
// when the device cannot render into such a texture (nothing is asked of
// Direct3D then) or a creation failed (logged, nothing kept).
RenderTextureD3DRecord* CreateRenderTextureD3D(d3d9::IDirect3DDevice9& device, const GraphicsCaps& caps,
                                               TexturesD3D9& textures, TextureID texture, int width, int height,
                                               int depthFormat, bool powerOfTwo, bool cubeMap, bool mipMaps,
                                               int colorFormat, int64_t& outBytes);
// Makes the record's texture and depth surface and enters the texture in the
// records; false, logged, with nothing kept on a failure.
bool CreateRenderTextureSurfacesD3D(d3d9::IDirect3DDevice9& device, const GraphicsCaps& caps,
                                    RenderTextureD3DRecord& record, TexturesD3D9& textures, int64_t& outBytes);
// Gives back every object; the record stays, empty. The texture leaves the
// records, or, for one made again later (after a reset), its entry stays
// without texture and keeps the sampling set for it.
void ReleaseRenderTextureSurfacesD3D(RenderTextureD3DRecord& record, TexturesD3D9& textures, bool keepSampling = false);
// What CreateRenderTextureD3D would count, without making anything.
int64_t GetRenderTextureMemorySizeD3D(const GraphicsCaps& caps, int width, int height, int depthFormat, bool cubeMap,
                                      bool mipMaps, int colorFormat);
