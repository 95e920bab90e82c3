/*
 * Creates, releases and sizes the Direct3D objects behind a render texture. Creation checks the
 * request against the caps, fills in a record and then makes its surfaces; that last step can run
 * again on the same record once its objects were released. The texture is entered in the shared
 * texture records when all its objects exist, and its entry is dealt with before they are
 * released. The size function repeats the byte count of creation, so a change to formats or
 * surfaces has to be made in both.
 */
#include "Runtime/GfxDevice/d3d/RenderTextureD3D.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"
#include "Runtime/Utilities/LogAssert.h"

#include <memory>

using namespace d3d9;

namespace
{
constexpr int64_t kCubeFaceCount = 6;

// A depth render texture drawn into a driver depth format, with a small
// colour surface beside it because the device always needs a colour target.
bool UsesDF16(const GraphicsCaps& caps, int colorFormat, bool cubeMap)
{
    return colorFormat == kRTFormatDepth && caps.useDF16DepthTextures && !cubeMap;
}

// A depth texture without the driver format keeps its depth as a colour value in a 32-bit float
// channel, and so still needs a separate depth surface for depth testing.
D3DFORMAT ColorTextureFormat(const GraphicsCaps& caps, int colorFormat, bool cubeMap)
{
    if (UsesDF16(caps, colorFormat, cubeMap))
        return kFormatDF16;
    return colorFormat == kRTFormatDepth ? D3DFMT_R32F : D3DFMT_A8R8G8B8;
}

int64_t ColorBytesPerPixel(D3DFORMAT format)
{
    // A8R8G8B8 and R32F, the other two results of ColorTextureFormat, both take 4 bytes.
    return format == kFormatDF16 ? 2 : 4;
}

D3DFORMAT DepthSurfaceFormat(int depthFormat)
{
    // Any value but kRTDepth16 gives the 24-bit format, so callers must rule out kRTDepthNone
    // first.
    return depthFormat == kRTDepth16 ? D3DFMT_D16 : D3DFMT_D24S8;
}

int64_t DepthBytesPerPixel(int depthFormat)
{
    return depthFormat == kRTDepth16 ? 2 : 4;
}

bool CanRenderInto(const GraphicsCaps& caps, int width, int height, int depthFormat, bool powerOfTwo, bool cubeMap,
                   int colorFormat)
{
    // The range test on colorFormat has to precede the last line, which uses it as an index.
    if (width < 1 || height < 1 || depthFormat < kRTDepthNone || depthFormat >= kRTDepthFormatCount ||
        colorFormat < 0 || colorFormat >= kRTFormatCount)
        return false;
    if (!caps.hasRenderToTexture || (!powerOfTwo && !caps.hasRectTextures))
        return false;
    if (cubeMap && (!caps.hasRenderToCubeMap || !caps.hasCubeMaps || colorFormat == kRTFormatDepth))
        return false;
    return caps.supportsRenderTextureFormat[colorFormat];
}

// Taking the pointer by reference lets it be cleared, so a half-made record can be released and a
// second release does nothing.
template <typename Object> void ReleaseAndClear(Object*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}
} // namespace

RenderTextureD3DRecord* CreateRenderTextureD3D(IDirect3DDevice9& device, const GraphicsCaps& caps,
                                               TexturesD3D9& textures, TextureID texture, int width, int height,
                                               int depthFormat, bool powerOfTwo, bool cubeMap, bool mipMaps,
                                               int colorFormat, int64_t& outBytes)
{
    outBytes = 0;
    if (!CanRenderInto(caps, width, height, depthFormat, powerOfTwo, cubeMap, colorFormat))
        return nullptr;
    // The unique_ptr frees the record if the surfaces fail; on success release() hands it to the
    // caller, who then owns it.
    auto record = std::make_unique<RenderTextureD3DRecord>();
    record->width = width;
    // A cube's faces are square, edge the width; its depth surface matches them.
    record->height = cubeMap ? width : height;
    record->depthFormat = depthFormat;
    record->textureID = texture;
    record->colorFormat = colorFormat;
    record->cubeMap = cubeMap;
    record->powerOfTwo = powerOfTwo;
    // Stored as what will really be done, not as what was asked: the surface step reads this flag
    // for both the usage and the byte count.
    record->autoMipMaps = mipMaps && caps.hasAutoMipMapGeneration && !UsesDF16(caps, colorFormat, cubeMap);
    if (!CreateRenderTextureSurfacesD3D(device, caps, *record, textures, outBytes))
        return nullptr;
    return record.release();
}

bool CreateRenderTextureSurfacesD3D(IDirect3DDevice9& device, const GraphicsCaps& caps, RenderTextureD3DRecord& record,
                                    TexturesD3D9& textures, int64_t& outBytes)
{
    outBytes = 0;
    const UINT width = UINT(record.width), height = UINT(record.height);
    // Widened before multiplying, as the sums can pass 32 bits: a cube of edge 16384 takes 4 x
    // 268435456 x 6 = 6442450944 bytes.
    const int64_t pixels = int64_t(record.width) * record.height;
    const bool df16 = UsesDF16(caps, record.colorFormat, record.cubeMap);
    const DWORD usage = D3DUSAGE_RENDERTARGET | (record.autoMipMaps ? D3DUSAGE_AUTOGENMIPMAP : 0);
    int64_t bytes = 0;
    if (record.cubeMap)
    {
        IDirect3DCubeTexture9* cube = nullptr;
        const HRESULT result =
            device.CreateCubeTexture(width, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr);
        if (FAILED(result))
        {
            ErrorString(
                FormatString("RenderTexture creation error: CreateCubeTexture failed [%s]", D3DErrorText(result)));
            return false;
        }
        record.texture = cube;
        bytes += 4 * pixels * kCubeFaceCount;
    }
    else
    {
        const D3DFORMAT format = ColorTextureFormat(caps, record.colorFormat, record.cubeMap);
        IDirect3DTexture9* texture = nullptr;
        // In the driver depth case the texture itself is the depth target, so it is made with
        // depth-stencil usage in place of render-target usage.
        const HRESULT result = device.CreateTexture(width, height, 1, df16 ? D3DUSAGE_DEPTHSTENCIL : usage, format,
                                                    D3DPOOL_DEFAULT, &texture, nullptr);
        if (FAILED(result))
        {
            ErrorString(FormatString("RenderTexture creation error: CreateTexture failed [%s]", D3DErrorText(result)));
            return false;
        }
        record.texture = texture;
        const int64_t colorBytes = ColorBytesPerPixel(format) * pixels;
        // The levels below the top add 1/4 + 1/16 + ..., about a third: 256 x 256 at 4 bytes is
        // 262144, plus 87381.
        bytes += colorBytes + (record.autoMipMaps ? colorBytes / 3 : 0);
        if (df16)
        {
            // GetSurfaceLevel adds a reference, so depthSurface is released on its own even though
            // it is level 0 of the texture. One result variable carries both steps, and the second
            // runs only if the first succeeded.
            HRESULT made = texture->GetSurfaceLevel(0, &record.depthSurface);
            if (SUCCEEDED(made))
                made = device.CreateRenderTarget(width, height, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, 0,
                                                 &record.colorSurface, nullptr);
            if (FAILED(made))
            {
                ErrorString(
                    FormatString("RenderTexture creation error: CreateRenderTarget failed [%s]", D3DErrorText(made)));
                ReleaseRenderTextureSurfacesD3D(record, textures);
                return false;
            }
            // The R5G6B5 companion surface has the same size as the texture, at 2 bytes per pixel.
            bytes += 2 * pixels;
        }
    }
    // The driver depth texture already supplied depthSurface; making another here would overwrite
    // that pointer and leak its reference.
    if (record.depthFormat != kRTDepthNone && !df16)
    {
        const HRESULT result =
            device.CreateDepthStencilSurface(width, height, DepthSurfaceFormat(record.depthFormat), D3DMULTISAMPLE_NONE,
                                             0, 1, &record.depthSurface, nullptr);
        if (FAILED(result))
        {
            ErrorString(FormatString("RenderTexture creation error: CreateDepthStencilSurface failed [%s]",
                                     D3DErrorText(result)));
            ReleaseRenderTextureSurfacesD3D(record, textures);
            return false;
        }
        bytes += DepthBytesPerPixel(record.depthFormat) * pixels;
    }
    // Entered last, so a failure above never leaves an entry pointing at a released texture.
    // outBytes likewise stays 0 until everything exists.
    textures.AddTextureRecordD3D(record.textureID, record.texture);
    outBytes = bytes;
    return true;
}

void ReleaseRenderTextureSurfacesD3D(RenderTextureD3DRecord& record, TexturesD3D9& textures, bool keepSampling)
{
    // Its entry, also one a reset left without texture; never another texture's.
    const D3DTextureRecord* entry = textures.Find(record.textureID);
    // This has to run before the releases below, which clear record.texture and would spoil the
    // comparison.
    if (entry != nullptr && (entry->texture == record.texture || entry->texture == nullptr))
    {
        if (keepSampling)
            textures.ReleaseTextureKeepRecordD3D(record.textureID);
        else
            textures.DeleteTextureRecordD3D(record.textureID);
    }
    ReleaseAndClear(record.depthSurface);
    ReleaseAndClear(record.texture);
    ReleaseAndClear(record.colorSurface);
}

// For 512 x 512 ARGB32 with generated mip levels and 24-bit depth: 1048576 + 349525 + 1048576 =
// 2446677 bytes.
int64_t GetRenderTextureMemorySizeD3D(const GraphicsCaps& caps, int width, int height, int depthFormat, bool cubeMap,
                                      bool mipMaps, int colorFormat)
{
    if (width < 1 || height < 1 || colorFormat < 0 || colorFormat >= kRTFormatCount)
        return 0;
    const int64_t pixels = int64_t(width) * (cubeMap ? width : height);
    const bool df16 = UsesDF16(caps, colorFormat, cubeMap);
    int64_t bytes = 0;
    if (cubeMap)
    {
        bytes = 4 * pixels * kCubeFaceCount;
    }
    else
    {
        const int64_t colorBytes = ColorBytesPerPixel(ColorTextureFormat(caps, colorFormat, cubeMap)) * pixels;
        const bool autoMipMaps = mipMaps && caps.hasAutoMipMapGeneration && !df16;
        bytes = colorBytes + (autoMipMaps ? colorBytes / 3 : 0) + (df16 ? 2 * pixels : 0);
    }
    // Both depth formats are named here, so an unknown value adds nothing instead of counting as
    // 24-bit.
    if ((depthFormat == kRTDepth16 || depthFormat == kRTDepth24) && !df16)
        bytes += DepthBytesPerPixel(depthFormat) * pixels;
    return bytes;
}
