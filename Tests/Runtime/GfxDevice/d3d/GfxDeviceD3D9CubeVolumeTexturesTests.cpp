/*
 * Checks how cube and volume textures are laid out, converted and uploaded through Direct3D 9. A
 * test builds source bytes whose value tells their position, uploads them under set caps, binds
 * the texture to unit 0 to get at the runtime's object, and compares the memory of a level with
 * the source. Cases differ in the caps flags, which decide the format the texture gets. The tests
 * reuse one texture id, so a case deletes its texture before the next one uploads.
 */
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include <cstring>

using namespace d3d9;

namespace
{
class GfxDeviceD3D9CubeVolumeTest : public GfxDeviceD3D9Test
{
protected:
    static constexpr TextureID kTexture{40};

    // The device gives out no Direct3D object, so the texture is bound to unit 0 and read back
    // from the runtime's sampler. The caller gets a plain pointer and takes over no reference.
    IDirect3DBaseTexture9* Bound(TextureDimension dimension)
    {
        m_Device->SetTexture(0, kTexture, dimension, false);
        return State().samplerTextures[0];
    }
};

// One DXT1 block of a single opaque colour (565) throughout.
void SolidDXT1Block(uint16_t color, uint8_t* block)
{
    // Zero index bits make all 16 texels pick the first colour. Equal end colours select DXT1's
    // mode with a transparent entry, but that is index 3, so the block stays opaque.
    std::memset(block, 0, 8);
    std::memcpy(block, &color, 2);
    std::memcpy(block + 2, &color, 2);
}

TEST_F(GfxDeviceD3D9CubeVolumeTest, CubeFacesGoInOrderAsBlocksOrDecodedWhereTheDeviceHasNoBlockFormat)
{
    // An 8 x 8 face: levels 8, 4, 2, 1 of one block each but the first (four
    // blocks); every block of a face and level has a colour of its own.
    constexpr int kLevels = 4;
    // The 8 x 8 level has 2 x 2 blocks of 8 bytes, 32 in all. Levels 4, 2 and 1 still take a whole
    // block each, which makes 56 bytes per face.
    const int64_t faceBytes = ComputeMipChainSize(8, 8, kTexFormatDXT1, kLevels);
    ASSERT_EQ(4 * 8 + 3 * 8, faceBytes);
    std::vector<uint8_t> data(size_t(faceBytes) * 6);
    for (int face = 0; face < 6; ++face)
    {
        // The face goes into red (1 to 6) and the block into green (1 to 7), so no two blocks of
        // the cube look the same.
        for (int block = 0; block < 7; ++block)
            SolidDXT1Block(uint16_t((face + 1) << 11 | (block + 1) << 5), data.data() + face * faceBytes + block * 8);
    }
    struct Case
    {
        const char* what;
        bool hasS3TC;
        bool cubeMipMaps;
        D3DFORMAT expected;
        UINT levels;
    };
    const Case cases[] = {
        {"blocks kept", true, true, D3DFMT_DXT1, kLevels},
        {"decoded without block formats", false, true, D3DFMT_A8R8G8B8, kLevels},
        {"one level without cube mips", true, false, D3DFMT_DXT1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().hasS3TC = c.hasS3TC;
        // The adapter's own caps are changed, so they have to be read again through
        // InitializeD3DCaps. The S3TC flag is set once more afterwards because that call fills the
        // same structure.
        D3DCAPS9& caps = m_Runtime.GetAdapters()[0].caps;
        caps.TextureCaps = c.cubeMipMaps ? caps.TextureCaps | D3DPTEXTURECAPS_MIPCUBEMAP
                                         : caps.TextureCaps & ~D3DPTEXTURECAPS_MIPCUBEMAP;
        InitializeD3DCaps(GetGraphicsCaps(), *GetD3DObject(), GetD3DAdapterFormat(), 64);
        GetGraphicsCaps().hasS3TC = c.hasS3TC;
        Calls();
        // The data holds four levels per face in each case. When just one can be used, the next
        // face still starts 56 bytes on, not 32.
        m_Device->UploadTextureCube(kTexture, data.data(), int(faceBytes), 8, kTexFormatDXT1, kLevels);
        EXPECT_EQ(Line(D3D9Call::kCreateCubeTexture, 8, c.levels, c.expected), Calls().front());
        IDirect3DBaseTexture9* cube = Bound(kTexDimCube);
        ASSERT_NE(nullptr, cube);
        for (int face = 0; face < 6; ++face)
        {
            // The last level of each face: its own single block.
            const UINT level = c.levels - 1;
            // The 1 x 1 level is the seventh block, after 4 + 1 + 1 others, at byte 48. With a
            // single level the block to compare is the first one.
            const uint8_t* block = data.data() + face * faceBytes + (c.levels == 1 ? 0 : 6 * 8);
            MemoryTextureLevel view = {};
            ASSERT_TRUE(ViewMemoryCubeFaceLevel(cube, D3DCUBEMAP_FACES(face), level, view));
            EXPECT_EQ(c.expected, view.desc.Format);
            if (c.hasS3TC)
            {
                EXPECT_EQ(0, std::memcmp(block, view.bits, 8)) << "face " << face;
                continue;
            }
            // A block always decodes to 4 x 4 texels of 4 bytes, although the last level has one
            // texel and just that one is compared.
            uint8_t decoded[4 * 4 * 4];
            DecompressDXTImage(kTexFormatDXT1, 4, 4, block, 4, decoded);
            // Decoded RGBA into A8R8G8B8: bytes B, G, R, A.
            const uint8_t expected[4] = {decoded[2], decoded[1], decoded[0], decoded[3]};
            EXPECT_EQ(0, std::memcmp(expected, view.bits, 4)) << "face " << face;
        }
        m_Device->DeleteTexture(kTexture);
    }
}

TEST_F(GfxDeviceD3D9CubeVolumeTest, ACubeWhoseFacesDoNotHoldTheirLevelsIsNotUploaded)
{
    std::vector<uint8_t> data(6 * 16 * 4);
    // 16 bytes per face hold one 2 x 2 RGBA32 level, not the two levels asked for.
    m_Device->UploadTextureCube(kTexture, data.data(), 16, 2, kTexFormatRGBA32, 2);
    // The size is checked before anything is created: two levels need 16 + 4 = 20 bytes per face.
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(m_Device->IsTexture(kTexture));
}

TEST_F(GfxDeviceD3D9CubeVolumeTest, Alpha16VolumesKeepTheHighByteInWhatTheDeviceHas)
{
    // 3 x 2 x 2 and its second level 1 x 1 x 1; each sample's high byte is
    // its position, its low byte 0x77, which must never show.
    constexpr int kWidth = 3, kHeight = 2, kDepth = 2;
    std::vector<uint16_t> samples;
    for (int z = 0; z < kDepth; ++z)
    {
        for (int y = 0; y < kHeight; ++y)
        {
            // The high byte runs from 0x01 to 0x53 for x = 2, y = 1, z = 1, without repeats, so
            // swapped rows or slices are noticed.
            for (int x = 0; x < kWidth; ++x)
                samples.push_back(uint16_t((z * 0x40 + y * 0x10 + x + 1) << 8 | 0x77));
        }
    }
    // The single sample of the second level, stored directly after the 12 of the first.
    samples.push_back(0xEE77);
    struct Case
    {
        const char* what;
        bool hasL16, hasL8;
        D3DFORMAT expected;
        UINT bytesPerTexel;
    };
    // From the best format to the last resort: the next one is taken when the caps lack the one
    // before.
    const Case cases[] = {
        {"L16 copies the rows", true, true, D3DFMT_L16, 2},
        {"L8 takes the high byte", false, true, D3DFMT_L8, 1},
        {"A8R8G8B8 puts it in red, green and blue", false, false, D3DFMT_A8R8G8B8, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().hasL16Textures = c.hasL16;
        GetGraphicsCaps().hasL8Textures = c.hasL8;
        m_Device->UploadTexture3D(kTexture, reinterpret_cast<const uint8_t*>(samples.data()), kWidth, kHeight, kDepth,
                                  kTexFormatAlpha16, 2);
        IDirect3DBaseTexture9* volume = Bound(kTexDim3D);
        MemoryVolumeLevel level = {};
        ASSERT_TRUE(ViewMemoryVolumeLevel(volume, 0, level));
        EXPECT_EQ(c.expected, level.desc.Format);
        EXPECT_EQ(D3DPOOL_MANAGED, level.desc.Pool);
        for (int z = 0; z < kDepth; ++z)
        {
            for (int y = 0; y < kHeight; ++y)
            {
                for (int x = 0; x < kWidth; ++x)
                {
                    const uint16_t sample = samples[size_t((z * kHeight + y) * kWidth + x)];
                    const uint8_t high = uint8_t(sample >> 8);
                    // Steps by the pitches the level reports, since rows and slices may be padded
                    // beyond their texels.
                    const uint8_t* texel = level.bits + z * level.slicePitch + y * level.rowPitch + x * c.bytesPerTexel;
                    std::vector<uint8_t> expected = {high};
                    // L16 stores the low byte first and keeps both. In A8R8G8B8 the high byte
                    // fills three channels and alpha is opaque.
                    if (c.expected == D3DFMT_L16)
                        expected = {uint8_t(sample & 0xFF), high};
                    else if (c.expected == D3DFMT_A8R8G8B8)
                        expected = {high, high, high, 0xFF};
                    EXPECT_EQ(0, std::memcmp(expected.data(), texel, expected.size()))
                        << "texel " << x << ", " << y << ", " << z;
                }
            }
        }
        // The second level starts after the first one's bytes.
        ASSERT_TRUE(ViewMemoryVolumeLevel(volume, 1, level));
        // The high byte is the second byte of an L16 texel and the first byte in the other two
        // formats.
        EXPECT_EQ(0xEE, level.bits[c.expected == D3DFMT_L16 ? 1 : 0]);
        m_Device->DeleteTexture(kTexture);
    }
}

TEST_F(GfxDeviceD3D9CubeVolumeTest, VolumesOfPixelsAreBlittedSliceBySliceAndBlocksAreRefused)
{
    // Two 2 x 1 slices of RGBA32: red, green, then blue, white.
    const uint8_t pixels[] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    m_Device->UploadTexture3D(kTexture, pixels, 2, 1, 2, kTexFormatRGBA32, 1);
    MemoryVolumeLevel level = {};
    ASSERT_TRUE(ViewMemoryVolumeLevel(Bound(kTexDim3D), 0, level));
    ASSERT_EQ(D3DFMT_A8R8G8B8, level.desc.Format);
    // The same four colours as 0xAARRGGBB values; red and blue have changed places in memory
    // compared with the source.
    const uint32_t expected[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int texel = 0; texel < 4; ++texel)
    {
        uint32_t value = 0;
        // Texels 0 and 1 lie in the first slice, 2 and 3 in the second, so blue at index 2 is
        // found one slice pitch in.
        std::memcpy(&value, level.bits + (texel / 2) * level.slicePitch + (texel % 2) * 4, 4);
        EXPECT_EQ(expected[texel], value) << "texel " << texel;
    }
    m_Device->DeleteTexture(kTexture);

    Calls();
    LogCapture log;
    // Eight bytes are exactly one 4 x 4 DXT1 block, so the size is right and the refusal is about
    // the format.
    const uint8_t block[8] = {};
    m_Device->UploadTexture3D(kTexture, block, 4, 4, 1, kTexFormatDXT1, 1);
    EXPECT_EQ(0u, m_Runtime.CountCalls(D3D9Call::kCreateVolumeTexture));
    EXPECT_TRUE(log.Contains("cannot hold compressed format"));
}
} // namespace
