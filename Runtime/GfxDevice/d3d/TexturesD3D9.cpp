/*
 * Keeps one record per texture id, holding a Direct3D 9 texture and the sampler states sent
 * whenever that id is bound. The first upload for an id creates its texture, and later uploads
 * write into that same texture even if they ask for another size. Source levels pass through
 * shared helpers that decode blocks, copy them, or convert pixels into the locked level. Sampling
 * setters need an existing record, so they come after an upload or after a texture is entered from
 * outside. Each record owns one reference, given back on deletion, on replacement, or when
 * everything is released.
 */
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageBlitter.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/GfxDevice/TextureUploadPlan.h"
#include "Runtime/GfxDevice/d3d/D3D9TextureFormats.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace d3d9;

namespace
{
// Indexed by wrap mode. The third mode has no address mode of its own here and clamps like the
// second.
constexpr D3DTEXTUREADDRESS kAddressModes[kTexWrapCount] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP};
// Filtering inside one level, indexed by filter mode. The last two modes are equal here and differ
// only in kMipFilters, where the third blends between levels.
constexpr D3DTEXTUREFILTERTYPE kSideFilters[kTexFilterCount] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR};
constexpr D3DTEXTUREFILTERTYPE kMipFilters[kTexFilterCount] = {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR};

// Next side of a mip chain, rounded down and held at 1: 5 gives 2, then 1, then stays 1. An 8x2
// level is therefore followed by 4x1, 2x1 and 1x1.
int Half(int size)
{
    return std::max(size / 2, 1);
}

// Cube and volume textures share the record map with 2D ones, so the kind is checked before the
// cast. A null texture and one of another kind both give null, and callers need a single test.
IDirect3DTexture9* As2D(IDirect3DBaseTexture9* texture)
{
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE)
        return nullptr;
    return static_cast<IDirect3DTexture9*>(texture);
}

// The blocks of a level, row of blocks by row of blocks, into a locked level of the same size.
void CopyBlockRows(TextureFormat format, const uint8_t* source, int width, int height, const D3DLOCKED_RECT& locked)
{
    // A strip four pixels high is exactly one row of blocks, so its image size is the length of a
    // source row in bytes. A height of 6 gives (6 + 3) / 4 = 2 rows of blocks, the second only
    // partly used by the image.
    const size_t rowBytes = size_t(ComputeImageSize(width, 4, format));
    const int blockRows = (height + 3) / 4;
    auto* destination = static_cast<uint8_t*>(locked.pBits);
    // For block formats the locked pitch counts bytes per row of blocks and may exceed rowBytes,
    // so the rows cannot be copied in one piece.
    for (int row = 0; row < blockRows; ++row)
        std::memcpy(destination + size_t(row) * size_t(locked.Pitch), source + size_t(row) * rowBytes, rowBytes);
}

// Describes locked memory to the blitter. It may be used only until the level is unlocked, since
// the pointer is not valid after that.
ImageSurface LockedSurface(const D3DLOCKED_RECT& locked, int width, int height, const PixelFormat& format)
{
    return ImageSurface(width, height, locked.Pitch, format, static_cast<uint8_t*>(locked.pBits),
                        size_t(locked.Pitch) * size_t(height));
}

// Source pixels the blitter reads but never writes.
ImageSurface SourceSurface(const uint8_t* data, int width, int height, int pitch, const PixelFormat& format)
{
    return ImageSurface(width, height, pitch, format, const_cast<uint8_t*>(data), size_t(pitch) * size_t(height));
}

// One source level into a locked level of the texture: blocks decoded into
// the stand-in's layout, blocks copied as they are when both sizes match
// (a level scaled down has no blocks of its own size), pixels through the
// blitter, which scales when the sizes differ. decoded is the scratch
// buffer for decoded blocks, kept across the levels of one upload.
void WriteLevel(TextureFormat format, const TextureFormatEntry& entry, bool decompress, const uint8_t* data,
                int sourceWidth, int sourceHeight, const D3DLOCKED_RECT& locked, int textureWidth, int textureHeight,
                std::vector<uint8_t>& decoded)
{
    const ImageSurface destination = LockedSurface(locked, textureWidth, textureHeight, entry.pixelFormat);
    if (decompress)
    {
        // Decoded blocks cover whole blocks.
        const int decodedPitch = std::max((sourceWidth + 3) & ~3, 4);
        // Four bytes per decoded pixel, with both sides rounded up to multiples of 4. A 6x5 level
        // needs 8 * 8 * 4 = 256 bytes, and a 1x1 level still needs 4 * 4 * 4 = 64 because its
        // block decodes whole.
        const size_t needed = size_t(decodedPitch) * size_t(std::max((sourceHeight + 3) & ~3, 4)) * 4;
        // The buffer only grows, so the first and largest level sets its size and the smaller ones
        // reuse it.
        if (decoded.size() < needed)
            decoded.resize(needed);
        // The decoder takes the pitch in pixels, while the surface below takes it in bytes, hence
        // the factor 4 there. The surface has the real source size, which keeps the padding pixels
        // of partial blocks out of the blit.
        DecompressDXTImage(format, sourceWidth, sourceHeight, data, decodedPitch, decoded.data());
        ImageBlitter::Blit(destination,
                           SourceSurface(decoded.data(), sourceWidth, sourceHeight, decodedPitch * 4,
                                         GetPixelFormatForTextureFormat(kTexFormatRGBA32)),
                           kBlitScaleBilinear);
    }
    else if (IsCompressedTextureFormat(format))
    {
        // With unequal sizes nothing is written and the level keeps what it held. The caller still
        // unlocks it and goes on with the next level.
        if (sourceWidth == textureWidth && sourceHeight == textureHeight)
            CopyBlockRows(format, data, sourceWidth, sourceHeight, locked);
    }
    else
    {
        // Source rows are packed without padding, so their pitch follows from the width alone. The
        // blitter converts between the two pixel formats in the same pass as it scales.
        ImageBlitter::Blit(destination,
                           SourceSurface(data, sourceWidth, sourceHeight, GetRowBytes(sourceWidth, format),
                                         GetPixelFormatForTextureFormat(format)),
                           kBlitScaleBilinear);
    }
}

// The record's texture, made on first upload: also a failed creation leaves
// a record, which stays without texture until the id is deleted.
template <typename Create>
IDirect3DBaseTexture9* FindOrCreate(std::map<int32_t, D3DTextureRecord>& records, TextureID id, Create create)
{
    auto found = records.find(id.m_ID);
    // create runs only for an id without a record. For a known id the size and format wanted now
    // have no influence, which is why the uploads ask each level for its real description before
    // writing.
    if (found == records.end())
    {
        // The record starts with the default sampling. SetTextureParamsD3D ignores ids without a
        // record, so sampling set before the first upload would be lost.
        D3DTextureRecord record;
        record.texture = create();
        // The reference obtained at creation passes to the map with the copied pointer, so no
        // AddRef is needed.
        found = records.emplace(id.m_ID, record).first;
    }
    return found->second.texture;
}

// Alpha16 volumes: each 16-bit sample's row into L16 as it is, into L8 as
// its high byte, into A8R8G8B8 as that byte in red, green and blue, opaque.
void WriteAlpha16Row(D3DFORMAT format, const uint8_t* source, int width, uint8_t* destination)
{
    if (format == D3DFMT_L16)
    {
        std::memcpy(destination, source, size_t(width) * 2);
        return;
    }
    // A sample 0xABCD lies in memory as CD AB, and AB is kept. L8 receives the single byte AB,
    // A8R8G8B8 the bytes AB AB AB FF.
    for (int x = 0; x < width; ++x)
    {
        // Samples are little-endian: the high byte comes second.
        const uint8_t high = source[size_t(x) * 2 + 1];
        if (format == D3DFMT_L8)
        {
            destination[x] = high;
            continue;
        }
        // A8R8G8B8 lies in memory as blue, green, red, alpha, so the fourth byte is the opaque
        // alpha.
        uint8_t* pixel = destination + size_t(x) * 4;
        pixel[0] = high;
        pixel[1] = high;
        pixel[2] = high;
        pixel[3] = 0xFF;
    }
}
} // namespace

TexturesD3D9::~TexturesD3D9()
{
    ReleaseAll();
}

// Forgets the ids as well as giving back the references, so a later upload under an old id creates
// a new texture. The object stays usable afterwards.
void TexturesD3D9::ReleaseAll()
{
    for (auto& [id, record] : m_Records)
    {
        if (record.texture != nullptr)
            record.texture->Release();
    }
    m_Records.clear();
}

// The result points into the map. Adding or erasing other ids leaves it valid, but deleting this
// id or replacing its record ends it. A record whose texture is null is still found, so callers
// test the texture separately.
const D3DTextureRecord* TexturesD3D9::Find(TextureID texture) const
{
    const auto found = m_Records.find(texture.m_ID);
    return found != m_Records.end() ? &found->second : nullptr;
}

// Sampler states belong to the device's sampler and not to the texture, so the whole set is sent
// with each binding. Otherwise the texture would be drawn with the states of the one bound before
// it.
void TexturesD3D9::SetTextureD3D(IDirect3DDevice9& device, int unit, TextureID texture) const
{
    const D3DTextureRecord* record = Find(texture);
    // The sampler keeps its earlier texture and states here. A record with a null texture goes on
    // instead and unbinds the sampler.
    if (record == nullptr)
        return;
    const DWORD sampler = DWORD(unit);
    device.SetTexture(sampler, record->texture);
    device.SetSamplerState(sampler, D3DSAMP_ADDRESSU, record->address);
    device.SetSamplerState(sampler, D3DSAMP_ADDRESSV, record->address);
    device.SetSamplerState(sampler, D3DSAMP_ADDRESSW, record->address);
    device.SetSamplerState(sampler, D3DSAMP_MINFILTER, record->minFilter);
    device.SetSamplerState(sampler, D3DSAMP_MAGFILTER, record->magFilter);
    device.SetSamplerState(sampler, D3DSAMP_MIPFILTER, record->mipFilter);
    device.SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, record->maxAnisotropy);
    // Only border addressing reads this colour, so in the other modes the sampler may keep an old
    // one.
    if (record->address == D3DTADDRESS_BORDER)
        device.SetSamplerState(sampler, D3DSAMP_BORDERCOLOR, record->borderColor);
}

// Changes the record alone, and the device sees the result at the next SetTextureD3D. It
// overwrites the address mode, so a border colour has to be set after this call to stay in force.
void TexturesD3D9::SetTextureParamsD3D(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                       TextureWrapMode wrap, int anisotropy, bool hasMipMaps, const GraphicsCaps& caps,
                                       const D3DTextureDeviceCaps& deviceCaps)
{
    const auto found = m_Records.find(texture.m_ID);
    // Both modes index the tables above, so a value out of range must stop here. The record is
    // then left entirely as it was.
    if (found == m_Records.end() || filter < 0 || filter >= kTexFilterCount || wrap < 0 || wrap >= kTexWrapCount)
        return;
    D3DTextureRecord& record = found->second;
    // Volume textures never sample anisotropically.
    const int level =
        caps.hasAnisoFilter && dimension != kTexDim3D ? std::clamp(anisotropy, 1, std::max(caps.maxAnisoLevel, 1)) : 1;
    // A texture without mips has no level to blend towards.
    if (filter == kTexFilterTrilinear && !hasMipMaps)
        filter = kTexFilterBilinear;
    // level runs from 1 to the device's limit: a request of 16 with a limit of 8 gives 8, and a
    // request of 0 gives 1. The inner std::max matters when the limit is below 1, because
    // std::clamp needs its upper bound not to lie under the lower.
    record.maxAnisotropy = DWORD(level);
    record.address = kAddressModes[wrap];
    record.minFilter = kSideFilters[filter];
    record.magFilter = kSideFilters[filter];
    record.mipFilter = kMipFilters[filter];
    // Above 1 the anisotropic filter replaces whatever side filter the table gave, point filtering
    // included. The mip filter keeps the table's value.
    if (level > 1)
    {
        record.minFilter = D3DTEXF_ANISOTROPIC;
        // Adapters report anisotropic magnification as a capability of its own. Without it the
        // table's filter stays for magnification.
        if (deviceCaps.anisotropicMagnification)
            record.magFilter = D3DTEXF_ANISOTROPIC;
    }
}

// Border addressing applies to all three axes from the next binding on. It lasts until
// SetTextureParamsD3D stores a wrap mode again.
void TexturesD3D9::SetTextureBorderColorD3D(TextureID texture, D3DCOLOR color)
{
    const auto found = m_Records.find(texture.m_ID);
    if (found == m_Records.end())
        return;
    found->second.address = D3DTADDRESS_BORDER;
    found->second.borderColor = color;
}

// Erasing the record is what lets the next upload create a texture again, be it with another size
// or format or after a failed creation.
void TexturesD3D9::DeleteTextureRecordD3D(TextureID texture)
{
    const auto found = m_Records.find(texture.m_ID);
    if (found == m_Records.end())
        return;
    if (found->second.texture != nullptr)
        found->second.texture->Release();
    m_Records.erase(found);
}

void TexturesD3D9::AddTextureRecordD3D(TextureID id, IDirect3DBaseTexture9* texture)
{
    const auto found = m_Records.find(id.m_ID);
    // Only a record that exists without a texture survives with its sampling, as
    // ReleaseTextureKeepRecordD3D leaves it.
    if (found == m_Records.end() || found->second.texture != nullptr)
    {
        // Does nothing for an unknown id, so one path serves both cases. The old reference goes
        // back before the new one is taken: to enter the texture the record already holds, the
        // caller needs a reference of its own.
        DeleteTextureRecordD3D(id);
        m_Records.emplace(id.m_ID, D3DTextureRecord{});
    }
    // Null is accepted and leaves a record without texture.
    if (texture != nullptr)
        texture->AddRef();
    m_Records[id.m_ID].texture = texture;
}

// Until AddTextureRecordD3D fills the record again, uploads to this id do nothing, since
// FindOrCreate returns the null texture of a known record without creating one.
void TexturesD3D9::ReleaseTextureKeepRecordD3D(TextureID id)
{
    const auto found = m_Records.find(id.m_ID);
    if (found == m_Records.end() || found->second.texture == nullptr)
        return;
    found->second.texture->Release();
    // Cleared so that a later deletion does not release the same reference twice.
    found->second.texture = nullptr;
}

void TexturesD3D9::UploadTexture2DD3D(IDirect3DDevice9& device, const GraphicsCaps& caps,
                                      const D3DTextureDeviceCaps& deviceCaps, TextureID texture,
                                      TextureDimension dimension, const uint8_t* data, int width, int height,
                                      TextureFormat format, int mipCount, int skipMipLevels)
{
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    const TextureFormatEntry& entry = GetTextureFormatEntry(format, caps);
    // A format number of 0 is D3DFMT_UNKNOWN, which no texture can be created with. Leaving before
    // FindOrCreate means a rejected upload adds no record, and a later valid one can still create
    // the texture.
    if (data == nullptr || width < 1 || height < 1 || mipCount < 1 || entry.d3dFormat == 0)
        return;
    const bool blocks = IsCompressedTextureFormat(format);
    // Blocks go to the device as they are only into a block format; any
    // other stand-in gets decoded pixels.
    const bool decompress = blocks && !IsCompressedTextureFormat(entry.sizeFormat);
    // The plan works with the format the texture will have. It is told of blocks only when they go
    // to the device unchanged, since WriteLevel can scale decoded pixels but not blocks.
    const TextureUploadPlan plan =
        PlanTextureUpload2D(width, height, TextureFormat(entry.sizeFormat), blocks && !decompress, mipCount,
                            skipMipLevels, caps.maxTextureSize, deviceCaps.freeVideoMemoryKB);
    // Dropped levels still lie in the source, each in the source format's size. With two of them a
    // 256x64 image passes over 256x64 and 128x32, and data then points at the 64x16 level.
    for (int level = 0; level < plan.skipLevels; ++level)
        data += ComputeImageSize(std::max(width >> level, 1), std::max(height >> level, 1), format);
    // Nine levels with two dropped leave seven. Without mip support the texture gets a single
    // level, filled from the first one not dropped.
    const int levels = deviceCaps.mipMaps ? mipCount - plan.skipLevels : 1;

    // As2D also turns away an id that already holds a cube or volume texture.
    IDirect3DTexture9* target = As2D(FindOrCreate(
        m_Records, texture,
        [&]() -> IDirect3DTexture9*
        {
            IDirect3DTexture9* made = nullptr;
            const HRESULT result = device.CreateTexture(UINT(plan.targetWidth), UINT(plan.targetHeight), UINT(levels),
                                                        0, D3DFORMAT(entry.d3dFormat), D3DPOOL_MANAGED, &made, nullptr);
            if (SUCCEEDED(result))
                return made;
            // Printed once per record: the null texture is remembered, and later uploads to this
            // id end at the check below without another attempt.
            PrintToConsole("d3d: failed to create 2D texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%s]\n", texture.m_ID,
                           plan.targetWidth, plan.targetHeight, levels, int(entry.d3dFormat), D3DErrorText(result));
            return nullptr;
        }));
    if (target == nullptr)
        return;

    // The source size is followed separately from the texture's, and WriteLevel scales between
    // them where they differ.
    int sourceWidth = plan.levelWidth, sourceHeight = plan.levelHeight;
    std::vector<uint8_t> decoded;
    // A kept texture may have fewer levels than this upload brings, and the surplus is then left
    // out.
    const int levelCount = std::min(levels, int(target->GetLevelCount()));
    for (int level = 0; level < levelCount; ++level)
    {
        // A texture kept from an earlier upload may have another size: write
        // what its level holds, never what this upload planned.
        D3DSURFACE_DESC desc = {};
        if (FAILED(target->GetLevelDesc(UINT(level), &desc)))
            return;
        D3DLOCKED_RECT locked = {};
        const HRESULT result = target->LockRect(UINT(level), &locked, nullptr, 0);
        if (FAILED(result))
        {
            PrintToConsole("d3d: failed to lock level %i of texture %i [%s]\n", level, texture.m_ID,
                           D3DErrorText(result));
            // The levels already written stay in the texture, and the smaller ones keep their
            // earlier contents.
            return;
        }
        WriteLevel(format, entry, decompress, data, sourceWidth, sourceHeight, locked, int(desc.Width),
                   int(desc.Height), decoded);
        target->UnlockRect(UINT(level));
        // Advances by the source level's size in the source format, whatever size or format the
        // texture has. This has to come before the halving below.
        data += ComputeImageSize(sourceWidth, sourceHeight, format);
        sourceWidth = Half(sourceWidth);
        sourceHeight = Half(sourceHeight);
    }
}

// The source holds just the rectangle, its rows packed without gaps. Nothing is created here, so
// the texture must have been uploaded or entered before.
void TexturesD3D9::UploadTextureSubData2DD3D(const GraphicsCaps& caps, const D3DTextureDeviceCaps& deviceCaps,
                                             TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                             int width, int height, TextureFormat format)
{
    const D3DTextureRecord* record = Find(texture);
    if (record == nullptr || data == nullptr || mipLevel < 0 || (mipLevel > 0 && !deviceCaps.mipMaps) || width < 1 ||
        height < 1 || x < 0 || y < 0)
        return;
    IDirect3DTexture9* target = As2D(record->texture);
    if (target == nullptr)
        return;
    // The runtime may lock a rectangle past the level unchecked, and the rows
    // written there would land outside the texture. A level the texture
    // lacks fails here as it would fail to lock.
    D3DSURFACE_DESC desc = {};
    HRESULT result = target->GetLevelDesc(UINT(mipLevel), &desc);
    // The sums are made in 64 bits because x + width may overflow an int: 2147483647 + 1 becomes
    // 2147483648 and is rejected instead of turning negative. desc is read only if the query
    // succeeded.
    if (SUCCEEDED(result) && (int64_t{x} + width > int64_t{desc.Width} || int64_t{y} + height > int64_t{desc.Height}))
    {
        ErrorString(FormatString("d3d: rectangle %i,%i %ix%i lies outside level %i of texture %i (%ux%u)", x, y, width,
                                 height, mipLevel, texture.m_ID, unsigned(desc.Width), unsigned(desc.Height)));
        return;
    }
    // Right and bottom are exclusive, so x = 4 with width 8 covers columns 4 to 11. The lock
    // returns a pointer to the rectangle's first pixel, which is why the blit below adds no
    // offset.
    const RECT area = {x, y, x + width, y + height};
    D3DLOCKED_RECT locked = {};
    // A failed level query skips the lock and shares the report below.
    if (SUCCEEDED(result))
        result = target->LockRect(UINT(mipLevel), &locked, &area, 0);
    if (FAILED(result))
    {
        PrintToConsole("d3d: failed to lock sub level %i of texture %i [%s]\n", mipLevel, texture.m_ID,
                       D3DErrorText(result));
        return;
    }
    // The layout follows from the format passed in and is not compared with the texture, so the
    // caller must pass a format that leads to the layout the texture was created with.
    const TextureFormatEntry& entry = GetTextureFormatEntry(format, caps);
    ImageBlitter::Blit(
        LockedSurface(locked, width, height, entry.pixelFormat),
        SourceSurface(data, width, height, GetRowBytes(width, format), GetPixelFormatForTextureFormat(format)),
        kBlitScaleNone);
    target->UnlockRect(UINT(mipLevel));
}

void TexturesD3D9::UploadTextureCubeD3D(IDirect3DDevice9& device, const GraphicsCaps& caps,
                                        const D3DTextureDeviceCaps& deviceCaps, TextureID texture, const uint8_t* data,
                                        int bytesPerFace, int faceSize, TextureFormat format, int mipCount)
{
    // Done before the size check below, so a device without cube mips needs data for just the
    // first level of each face.
    if (!deviceCaps.cubeMipMaps)
        mipCount = 1;
    const TextureFormatEntry& entry = GetTextureFormatEntry(format, caps);
    // Every face holds its whole chain, or the upload would read past the data.
    if (data == nullptr || faceSize < 1 || mipCount < 1 || mipCount > CalculateMipMapCount(faceSize, faceSize) ||
        entry.d3dFormat == 0 || bytesPerFace < 0 ||
        ComputeMipChainSize(faceSize, faceSize, format, mipCount) > bytesPerFace)
        return;
    // As for 2D textures: blocks reach the device only in a block format.
    const bool decompress = IsCompressedTextureFormat(format) && !IsCompressedTextureFormat(entry.sizeFormat);
    IDirect3DBaseTexture9* made =
        FindOrCreate(m_Records, texture,
                     [&]() -> IDirect3DCubeTexture9*
                     {
                         IDirect3DCubeTexture9* cube = nullptr;
                         const HRESULT result =
                             device.CreateCubeTexture(UINT(faceSize), UINT(mipCount), 0, D3DFORMAT(entry.d3dFormat),
                                                      D3DPOOL_MANAGED, &cube, nullptr);
                         if (SUCCEEDED(result))
                             return cube;
                         PrintToConsole("d3d: failed to create cubemap id=%i size=%i mips=%i d3dfmt=%i [%s]\n",
                                        texture.m_ID, faceSize, mipCount, int(entry.d3dFormat), D3DErrorText(result));
                         return nullptr;
                     });
    // The id may already belong to a texture of another kind, which the cast below would misread.
    if (made == nullptr || made->GetType() != D3DRTYPE_CUBETEXTURE)
        return;
    auto* cube = static_cast<IDirect3DCubeTexture9*>(made);
    const int levelCount = std::min(mipCount, int(cube->GetLevelCount()));
    std::vector<uint8_t> decoded;
    for (int face = 0; face < 6; ++face)
    {
        // Each face starts at a multiple of bytesPerFace and not where the previous one ended.
        // Levels left out or padding after a chain therefore do not shift the next face.
        const uint8_t* level = data + size_t(face) * size_t(bytesPerFace);
        int size = faceSize;
        for (int mip = 0; mip < levelCount; ++mip)
        {
            D3DSURFACE_DESC desc = {};
            if (FAILED(cube->GetLevelDesc(UINT(mip), &desc)))
                return;
            D3DLOCKED_RECT locked = {};
            const HRESULT result = cube->LockRect(D3DCUBEMAP_FACES(face), UINT(mip), &locked, nullptr, 0);
            if (FAILED(result))
            {
                PrintToConsole("d3d: failed to lock level %i of face %i of cubemap %i [%s]\n", mip, face, texture.m_ID,
                               D3DErrorText(result));
                // Ends the whole upload, so the remaining faces are not written either.
                return;
            }
            WriteLevel(format, entry, decompress, level, size, size, locked, int(desc.Width), int(desc.Height),
                       decoded);
            cube->UnlockRect(D3DCUBEMAP_FACES(face), UINT(mip));
            level += ComputeImageSize(size, size, format);
            size = Half(size);
        }
    }
}

void TexturesD3D9::UploadTexture3DD3D(IDirect3DDevice9& device, const GraphicsCaps& caps,
                                      const D3DTextureDeviceCaps& deviceCaps, TextureID texture, const uint8_t* data,
                                      int width, int height, int depth, TextureFormat format, int mipCount)
{
    // Has to precede the check of mipCount, which then judges the reduced number.
    if (!deviceCaps.volumeMipMaps)
        mipCount = 1;
    if (data == nullptr || width < 1 || height < 1 || depth < 1 || mipCount < 1 ||
        mipCount > CalculateMipMapCount(width, height, depth))
        return;
    // Slices are written pixel by pixel; blocks have no pixels to write.
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(FormatString("d3d: 3D texture %i cannot hold compressed format %i", texture.m_ID, int(format)));
        return;
    }
    const TextureFormatEntry& entry = GetTextureFormatEntry(format, caps);
    D3DFORMAT d3dFormat = D3DFORMAT(entry.d3dFormat);
    // Alpha16 does not use the table's format. WriteAlpha16Row has a branch for each of these
    // three layouts, so a format added here needs one there too.
    if (format == kTexFormatAlpha16)
        d3dFormat = caps.hasL16Textures ? D3DFMT_L16 : caps.hasL8Textures ? D3DFMT_L8 : D3DFMT_A8R8G8B8;
    if (d3dFormat == D3DFMT_UNKNOWN)
        return;
    IDirect3DBaseTexture9* made = FindOrCreate(
        m_Records, texture,
        [&]() -> IDirect3DVolumeTexture9*
        {
            IDirect3DVolumeTexture9* volume = nullptr;
            const HRESULT result = device.CreateVolumeTexture(UINT(width), UINT(height), UINT(depth), UINT(mipCount), 0,
                                                              d3dFormat, D3DPOOL_MANAGED, &volume, nullptr);
            if (SUCCEEDED(result))
                return volume;
            PrintToConsole("d3d: failed to create 3D texture id=%i w=%i h=%i d=%i mips=%i d3dfmt=%i [%s]\n",
                           texture.m_ID, width, height, depth, mipCount, int(d3dFormat), D3DErrorText(result));
            return nullptr;
        });
    if (made == nullptr || made->GetType() != D3DRTYPE_VOLUMETEXTURE)
        return;
    auto* volume = static_cast<IDirect3DVolumeTexture9*>(made);
    const int levelCount = std::min(mipCount, int(volume->GetLevelCount()));
    const size_t sourcePixel = size_t(GetBytesPerPixel(format));
    for (int level = 0; level < levelCount; ++level)
    {
        // A volume kept from an earlier upload is written only where its level has this size and format.
        D3DVOLUME_DESC desc = {};
        // The writers below trust this match. Four bytes per pixel written into an L8 level, which
        // has one, would run past its rows. A mismatch ends the upload without trying smaller
        // levels.
        if (FAILED(volume->GetLevelDesc(UINT(level), &desc)) || desc.Width != UINT(width) ||
            desc.Height != UINT(height) || desc.Depth != UINT(depth) || desc.Format != d3dFormat)
            return;
        D3DLOCKED_BOX locked = {};
        const HRESULT result = volume->LockBox(UINT(level), &locked, nullptr, 0);
        if (FAILED(result))
        {
            PrintToConsole("d3d: failed to lock level %i of 3D texture %i [%s]\n", level, texture.m_ID,
                           D3DErrorText(result));
            return;
        }
        const size_t sourceRow = size_t(width) * sourcePixel;
        for (int slice = 0; slice < depth; ++slice)
        {
            // Slices follow each other without gaps: in an 8x4 Alpha16 level a row takes 16 bytes
            // and a slice 64, so slice 2 starts at byte 128. The destination uses the lock's
            // pitches instead, which may include padding.
            const uint8_t* sourceSlice = data + size_t(slice) * size_t(height) * sourceRow;
            uint8_t* destinationSlice = static_cast<uint8_t*>(locked.pBits) + size_t(slice) * size_t(locked.SlicePitch);
            if (format != kTexFormatAlpha16)
            {
                // Presents one slice as a 2D level, so the blitter needs no notion of depth.
                const D3DLOCKED_RECT rows = {locked.RowPitch, destinationSlice};
                ImageBlitter::Blit(
                    LockedSurface(rows, width, height, entry.pixelFormat),
                    SourceSurface(sourceSlice, width, height, int(sourceRow), GetPixelFormatForTextureFormat(format)),
                    kBlitScaleNone);
                continue;
            }
            for (int row = 0; row < height; ++row)
                WriteAlpha16Row(d3dFormat, sourceSlice + size_t(row) * sourceRow, width,
                                destinationSlice + size_t(row) * size_t(locked.RowPitch));
        }
        volume->UnlockBox(UINT(level));
        // Passes over all slices of this level at once, using the sizes before they are halved.
        data += ComputeImageSize(width, height, format, depth);
        width = Half(width);
        height = Half(height);
        // Depth shrinks along with the sides, each stopping at 1 by itself: 8x4x2 becomes 4x2x1,
        // then 2x1x1.
        depth = Half(depth);
    }
}
