#pragma once

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>
#include <map>

namespace d3d9
{
class IDirect3DBaseTexture9;
class IDirect3DDevice9;
} // namespace d3d9

struct GraphicsCaps;

// The sampling a texture is drawn with, sent each time it is bound.
struct D3DTextureRecord
{
    // Null after a failed creation: the id stays without texture until deleted.
    d3d9::IDirect3DBaseTexture9* texture = nullptr;
    d3d9::D3DTEXTUREADDRESS address = d3d9::D3DTADDRESS_CLAMP;
    d3d9::D3DTEXTUREFILTERTYPE minFilter = d3d9::D3DTEXF_POINT;
    d3d9::D3DTEXTUREFILTERTYPE magFilter = d3d9::D3DTEXF_POINT;
    d3d9::D3DTEXTUREFILTERTYPE mipFilter = d3d9::D3DTEXF_NONE;
    d3d9::DWORD maxAnisotropy = 1;
    d3d9::D3DCOLOR borderColor = 0;
};

// What the device knows of its adapter that the texture code needs.
struct D3DTextureDeviceCaps
{
    bool mipMaps = false;
    bool cubeMipMaps = false;
    bool volumeMipMaps = false;
    bool anisotropicMagnification = false;
    // Video memory left for one texture: the adapter's less the screen
    // buffers and render textures, in KB.
    double freeVideoMemoryKB = 0.0;
};

// The Direct3D back end's textures, one record per engine texture id. They
// live in the managed pool, so a device reset keeps them. Main thread only.
class TexturesD3D9
{
public:
    TexturesD3D9() = default;
    // Releases every texture.
    ~TexturesD3D9();
    TexturesD3D9(const TexturesD3D9&) = delete;
    TexturesD3D9& operator=(const TexturesD3D9&) = delete;

    void ReleaseAll();

    bool IsTexture(TextureID texture) const { return m_Records.count(texture.m_ID) != 0; }
    const D3DTextureRecord* Find(TextureID texture) const;

    // Binds the texture and its sampling to the sampler; nothing without a record.
    void SetTextureD3D(d3d9::IDirect3DDevice9& device, int unit, TextureID texture) const;
    // Stores the sampling of an existing record for its next binding.
    void SetTextureParamsD3D(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                             TextureWrapMode wrap, int anisotropy, bool hasMipMaps, const GraphicsCaps& caps,
                             const D3DTextureDeviceCaps& deviceCaps);
    // The record samples with this border colour from now on.
    void SetTextureBorderColorD3D(TextureID texture, d3d9::D3DCOLOR color);
    void DeleteTextureRecordD3D(TextureID texture);
    // Enters a texture made elsewhere (a render texture) under the id; the
    // record takes a reference of its own. A record left without texture
    // keeps its sampling, any other starts with the default one.
    void AddTextureRecordD3D(TextureID id, d3d9::IDirect3DBaseTexture9* texture);
    // Gives back the record's texture but keeps the record and its sampling
    // for the texture that will take its place.
    void ReleaseTextureKeepRecordD3D(TextureID id);

    // Creates the texture on first upload and writes its levels: dropped
    // levels skipped, shrunk to the device's size and memory limits, block
    // levels decompressed where the chosen format is not a block format.
    void UploadTexture2DD3D(d3d9::IDirect3DDevice9& device, const GraphicsCaps& caps,
                            const D3DTextureDeviceCaps& deviceCaps, TextureID texture, TextureDimension dimension,
                            const uint8_t* data, int width, int height, TextureFormat format, int mipCount,
                            int skipMipLevels);
    // Creates the cube texture on first upload and writes the six faces
    // (+X, -X, +Y, -Y, +Z, -Z, bytesPerFace apart), each with its levels.
    void UploadTextureCubeD3D(d3d9::IDirect3DDevice9& device, const GraphicsCaps& caps,
                              const D3DTextureDeviceCaps& deviceCaps, TextureID texture, const uint8_t* data,
                              int bytesPerFace, int faceSize, TextureFormat format, int mipCount);
    // Creates the volume texture on first upload and writes its levels slice
    // by slice; Alpha16 goes into L16, L8 or A8R8G8B8, whichever the device has.
    void UploadTexture3DD3D(d3d9::IDirect3DDevice9& device, const GraphicsCaps& caps,
                            const D3DTextureDeviceCaps& deviceCaps, TextureID texture, const uint8_t* data, int width,
                            int height, int depth, TextureFormat format, int mipCount);
    // Writes a rectangle of one level of an existing texture; a rectangle
    // reaching past the level is logged and writes nothing.
    void UploadTextureSubData2DD3D(const GraphicsCaps& caps, const D3DTextureDeviceCaps& deviceCaps, TextureID texture,
                                   const uint8_t* data, int mipLevel, int x, int y, int width, int height,
                                   TextureFormat format);

private:
    std::map<int32_t, D3DTextureRecord> m_Records;
};
