/*
 * Exercises texture upload, partial update, sampling parameters and binding in the Direct3D 9
 * device. A test uploads bytes under a texture id, binds that id to reach the underlying texture,
 * and reads its levels back from the in-memory device to see format, size and pixels. Calls()
 * empties the call record, and CountCalls counts only what was recorded since, so the place of
 * each Calls() decides what a later count covers. Graphics capabilities have to be set before the
 * upload or the binding that depends on them.
 */
#include "Runtime/GfxDevice/ImageSize.h"
#include "Tests/Runtime/GfxDevice/d3d/D3D9RectangleChecks.h"
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include <bit>
#include <cstring>

using namespace d3d9;

namespace
{
class GfxDeviceD3D9TexturesTest : public GfxDeviceD3D9Test
{
protected:
    static constexpr TextureID kTexture{7};

    // The texture on unit 0 after binding the id there.
    IDirect3DBaseTexture9* Bound(TextureID texture = kTexture)
    {
        // Binding is the route from an id to its Direct3D texture. It records calls of its own, so
        // a test that checks the calls of an upload reads them before it looks at a level.
        m_Device->SetTexture(0, texture, kTexDim2D, false);
        return State().samplerTextures[0];
    }

    MemoryTextureLevel Level(UINT level, TextureID texture = kTexture)
    {
        MemoryTextureLevel view = {};
        EXPECT_TRUE(ViewMemoryTextureLevel(Bound(texture), level, view));
        return view;
    }

    // Reads one pixel of a four-byte format. Rows are pitch bytes apart, and the bytes B, G, R, A
    // come out as 0xAARRGGBB on a little-endian machine. The copy avoids reading through a
    // misaligned pointer.
    static uint32_t Pixel32(const MemoryTextureLevel& level, int x, int y)
    {
        uint32_t value = 0;
        std::memcpy(&value, level.bits + size_t(y) * level.pitch + size_t(x) * 4, 4);
        return value;
    }
};

// Each level filled with a pixel value of its own, so a level read shows where it came from.
std::vector<uint8_t> LevelsOf(int width, int height, TextureFormat format, int mipCount)
{
    // The levels lie one after another without gaps, largest first, the layout the upload expects.
    std::vector<uint8_t> data(size_t(ComputeMipChainSize(width, height, format, mipCount)));
    size_t offset = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        // Each side halves per level but stops at 1, so a chain runs on until both sides are 1.
        const size_t size = size_t(ComputeImageSize(std::max(width >> level, 1), std::max(height >> level, 1), format));
        // Level 0 holds 0x10s, level 1 holds 0x20s, level 11 holds 0xC0s. The value fits a byte
        // for up to fifteen levels.
        std::memset(data.data() + offset, 0x10 * (level + 1), size);
        offset += size;
    }
    return data;
}

TEST_F(GfxDeviceD3D9TexturesTest, ALargeTextureDropsLevelsUntilItFitsTheMemoryLeft)
{
    // 64 MB of video memory and 12 MB of screen buffers: 21845 KB of texture
    // against a budget of 21299 KB.
    m_Device->GetStats().SetScreenBuffers(2048, 1536, 4, 0, 0, 0);
    // 2048 * 2048 * 4 bytes is 16384 KB, and the smaller levels add about a third, which makes the
    // 21845 KB above.
    const std::vector<uint8_t> data = LevelsOf(2048, 2048, kTexFormatARGB32, 12);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 2048, 2048, kTexFormatARGB32, 12, true, 0);
    const std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    // Dropping the top level leaves eleven of the twelve and about 5461 KB, which fits, so no
    // second level is dropped.
    EXPECT_EQ(Line(D3D9Call::kCreateTexture, 1024, 1024, 11), calls[0]);
    const MemoryTextureLevel top = Level(0);
    EXPECT_EQ(D3DFMT_A8R8G8B8, top.desc.Format);
    EXPECT_EQ(D3DPOOL_MANAGED, top.desc.Pool);
    // The second stored level, bytes A R G B all 0x20, lands in the first.
    EXPECT_EQ(0x20202020u, Pixel32(top, 1023, 1023));
    // Level 10 of the texture is stored level 11, filled with 0x10 * 12 = 0xC0: the whole chain
    // moved up by one, not just its top.
    EXPECT_EQ(0xC0C0C0C0u, Pixel32(Level(10), 0, 0));
}

TEST_F(GfxDeviceD3D9TexturesTest, EachFormatGoesToTheDeviceInItsEntryOrAStandIn)
{
    // A source format with the capabilities in force, and the device format, row size and first
    // bytes that must result.
    struct Case
    {
        const char* what;
        TextureFormat format;
        bool hasA8;
        bool hasS3TC;
        D3DFORMAT expected;
        // Compared with the pitch of the level. For DXT1 it is one row of blocks, a single 8-byte
        // block for a width of 4.
        UINT bytesPerRow;
        // The first 4 bytes of the first row of a 4 x 4 level.
        uint8_t firstPixel[4];
    };
    // Every level source byte is 0x10 (see LevelsOf); DXT blocks of 0x10s
    // decode to one opaque colour of their own.
    const Case cases[] = {
        {"alpha with A8", kTexFormatAlpha8, true, true, D3DFMT_A8, 4, {0x10, 0x10, 0x10, 0x10}},
        {"alpha without A8 takes two bytes", kTexFormatAlpha8, false, true, D3DFMT_A8L8, 8, {0x00, 0x10, 0x00, 0x10}},
        {"RGB24 padded to four bytes", kTexFormatRGB24, true, true, D3DFMT_X8R8G8B8, 16, {0x10, 0x10, 0x10, 0xFF}},
        {"RGB565 copied", kTexFormatRGB565, true, true, D3DFMT_R5G6B5, 8, {0x10, 0x10, 0x10, 0x10}},
        {"DXT1 kept as blocks", kTexFormatDXT1, true, true, D3DFMT_DXT1, 8, {0x10, 0x10, 0x10, 0x10}},
        {"DXT5 without S3TC decoded", kTexFormatDXT5, true, false, D3DFMT_A8R8G8B8, 16, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before the upload, because that is where the device format is chosen.
        GetGraphicsCaps().hasA8Textures = c.hasA8;
        GetGraphicsCaps().hasS3TC = c.hasS3TC;
        // A fresh id per case, since a texture that exists under an id is written to again instead
        // of being created in the new format.
        const TextureID id{int32_t(100 + (&c - cases))};
        const std::vector<uint8_t> data = LevelsOf(4, 4, c.format, 1);
        m_Device->UploadTexture2D(id, kTexDim2D, data.data(), 4, 4, c.format, 1, true, 0);
        const MemoryTextureLevel level = Level(0, id);
        EXPECT_EQ(c.expected, level.desc.Format);
        EXPECT_EQ(c.bytesPerRow, level.pitch);
        // The decoded case checks format and pitch only, so its byte column is a filler. The
        // decoded colour has a test of its own.
        if (c.format != kTexFormatDXT5)
        {
            EXPECT_EQ(0, std::memcmp(c.firstPixel, level.bits, 4));
        }
        m_Device->DeleteTexture(id);
    }
}

TEST_F(GfxDeviceD3D9TexturesTest, DecodedBlocksMatchTheBlockDecoder)
{
    GetGraphicsCaps().hasS3TC = false;
    // One DXT5 block: alpha 0x80 throughout, colour 0 pure red (565) throughout.
    const uint8_t block[16] = {0x80, 0x80, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    m_Device->UploadTexture2D(kTexture, kTexDim2D, block, 4, 4, kTexFormatDXT5, 1, true, 0);
    const MemoryTextureLevel level = Level(0);
    ASSERT_EQ(D3DFMT_A8R8G8B8, level.desc.Format);
    // The last pixel of the block: alpha stays 0x80 and the five red bits widen to 0xFF.
    EXPECT_EQ(0x80FF0000u, Pixel32(level, 3, 3));
}

TEST_F(GfxDeviceD3D9TexturesTest, BlockLevelsAreSkippedOnlyDownToOneBlock)
{
    const std::vector<uint8_t> data = LevelsOf(16, 16, kTexFormatDXT1, 5);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 16, 16, kTexFormatDXT1, 5, true, 3);
    // Three levels are asked to be skipped, but 16 to 8 to 4 takes two and a third would go below
    // one 4 x 4 block. That leaves three of the five levels: 4, 2 and 1.
    EXPECT_EQ(Line(D3D9Call::kCreateTexture, 4, 4, 3), Calls().at(0));
    // The third stored level (0x30s) is the top one.
    EXPECT_EQ(0x30, Level(0).bits[0]);
}

TEST_F(GfxDeviceD3D9TexturesTest, UploadFailuresAreLoggedAndKeepTheRecord)
{
    const std::vector<uint8_t> data = LevelsOf(8, 8, kTexFormatRGBA32, 1);
    {
        LogCapture log;
        // A cube dimension does not belong in a 2D upload, so it is refused before the id becomes
        // known.
        m_Device->UploadTexture2D(kTexture, kTexDimCube, data.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
        EXPECT_TRUE(log.Contains("Incorrect texture dimension!"));
        EXPECT_FALSE(m_Device->IsTexture(kTexture));
    }
    {
        LogCapture log;
        m_Runtime.InjectResult(D3D9Call::kLockRect, D3DERR_INVALIDCALL);
        m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
        EXPECT_TRUE(log.Contains("d3d: failed to lock level 0 of texture 7 ["));
        // The creation had succeeded before the lock failed, so the id stays with a texture whose
        // level was not written.
        EXPECT_TRUE(m_Device->IsTexture(kTexture));
    }
    // A new id is needed, because texture 7 exists by now and an upload to it would not reach
    // CreateTexture.
    const TextureID failed{8};
    {
        LogCapture log;
        m_Runtime.InjectResult(D3D9Call::kCreateTexture, D3DERR_OUTOFVIDEOMEMORY);
        m_Device->UploadTexture2D(failed, kTexDim2D, data.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
        EXPECT_TRUE(log.Contains("d3d: failed to create 2D texture id=8 w=8 h=8 mips=1 d3dfmt=21 ["));
    }
    // The id stays known without a texture: a later upload creates nothing.
    EXPECT_TRUE(m_Device->IsTexture(failed));
    // Empties the record, so the creation of texture 7 earlier in this test is left out of the
    // count below.
    Calls();
    m_Device->UploadTexture2D(failed, kTexDim2D, data.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
    EXPECT_EQ(0u, m_Runtime.CountCalls(D3D9Call::kCreateTexture));
}

TEST_F(GfxDeviceD3D9TexturesTest, ATextureKeptFromAnEarlierUploadIsWrittenAtItsOwnSize)
{
    const std::vector<uint8_t> small = LevelsOf(8, 8, kTexFormatRGBA32, 1);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, small.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
    // A larger picture under the same id is scaled into the texture there is.
    const std::vector<uint8_t> large(32 * 32 * 4, 0x55);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, large.data(), 32, 32, kTexFormatRGBA32, 1, true, 0);
    // One creation for two uploads: the second finds the texture of the first and keeps its 8 x 8
    // size.
    EXPECT_EQ(1u, m_Runtime.CountCalls(D3D9Call::kCreateTexture));
    const MemoryTextureLevel level = Level(0);
    EXPECT_EQ(8u, level.desc.Width);
    // The source is one uniform value, so the expected pixel does not depend on how the picture is
    // scaled down.
    EXPECT_EQ(0x55555555u, Pixel32(level, 7, 7));
}

TEST_F(GfxDeviceD3D9TexturesTest, SubDataWritesItsRectangleOnly)
{
    const std::vector<uint8_t> data = LevelsOf(8, 8, kTexFormatRGBA32, 1);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
    // Four by two pixels in R, G, B, A order, opaque red, which the device format holds as
    // 0xFFFF0000.
    const uint8_t red[4 * 2 * 4] = {0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF,
                                    0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF};
    // Level 0, corner (2, 3), size 4 x 2: columns 2 to 5 and rows 3 to 4 are covered.
    m_Device->UploadTextureSubData2D(kTexture, red, 0, 2, 3, 4, 2, kTexFormatRGBA32);
    const MemoryTextureLevel level = Level(0);
    // The two opposite corners of the rectangle are red. The pixels just left of it and just below
    // it keep the 0x10s of the first upload.
    EXPECT_EQ(0xFFFF0000u, Pixel32(level, 2, 3));
    EXPECT_EQ(0xFFFF0000u, Pixel32(level, 5, 4));
    EXPECT_EQ(0x10101010u, Pixel32(level, 1, 3));
    EXPECT_EQ(0x10101010u, Pixel32(level, 2, 5));
}

TEST_F(GfxDeviceD3D9TexturesTest, SubDataPastTheLevelWritesNothingAndSaysWhy)
{
    d3d9_checks::CheckSubRectanglesOfATexture();
}

TEST_F(GfxDeviceD3D9TexturesTest, SamplingFollowsTheParametersAndTheAdapterLimits)
{
    // Parameters given to a texture, followed by the sampler states they must turn into on this
    // adapter.
    struct Case
    {
        const char* what;
        TextureDimension dimension;
        TextureFilterMode filter;
        TextureWrapMode wrap;
        int anisotropy;
        bool hasMips;
        DWORD address, minFilter, magFilter, mipFilter, maxAnisotropy;
    };
    // Trilinear filtering blends between levels only when the texture has mips; without them the
    // mip filter falls back to point, as it does for bilinear. Anisotropy 8 is cut to the limit of
    // 4 and affects minification alone here, and a volume texture ignores it and stays at 1.
    const Case cases[] = {
        {"point repeat", kTexDim2D, kTexFilterPoint, kTexWrapRepeat, 1, true, D3DTADDRESS_WRAP, D3DTEXF_POINT,
         D3DTEXF_POINT, D3DTEXF_POINT, 1},
        {"trilinear with mips", kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, 1, true, D3DTADDRESS_CLAMP,
         D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1},
        {"trilinear without mips", kTexDim2D, kTexFilterTrilinear, kTexWrapPlainClamp, 1, false, D3DTADDRESS_CLAMP,
         D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, 1},
        {"anisotropy above the limit", kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 8, true, D3DTADDRESS_WRAP,
         D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, D3DTEXF_POINT, 4},
        {"no anisotropy for volumes", kTexDim3D, kTexFilterBilinear, kTexWrapRepeat, 8, true, D3DTADDRESS_WRAP,
         D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, 1},
    };
    // Without these two, the anisotropy case would not have a limit of 4 to run into.
    GetGraphicsCaps().hasAnisoFilter = true;
    GetGraphicsCaps().maxAnisoLevel = 4;
    const std::vector<uint8_t> data = LevelsOf(4, 4, kTexFormatRGBA32, 1);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 4, 4, kTexFormatRGBA32, 1, true, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Device->SetTextureParams(kTexture, c.dimension, c.filter, c.wrap, c.anisotropy, c.hasMips);
        // Parameters reach the device at the next binding.
        m_Device->DisableTextureUnit(0);
        m_Device->SetTexture(0, kTexture, kTexDim2D, false);
        const DWORD* sampler = State().samplerStates[0];
        // One wrap mode sets the three address directions together.
        EXPECT_EQ(c.address, sampler[D3DSAMP_ADDRESSU]);
        EXPECT_EQ(c.address, sampler[D3DSAMP_ADDRESSV]);
        EXPECT_EQ(c.address, sampler[D3DSAMP_ADDRESSW]);
        EXPECT_EQ(c.minFilter, sampler[D3DSAMP_MINFILTER]);
        EXPECT_EQ(c.magFilter, sampler[D3DSAMP_MAGFILTER]);
        EXPECT_EQ(c.mipFilter, sampler[D3DSAMP_MIPFILTER]);
        EXPECT_EQ(c.maxAnisotropy, sampler[D3DSAMP_MAXANISOTROPY]);
    }
}

// Replaces the adapter's filter capabilities with anisotropic minification and magnification, so
// that magnification no longer has to stay linear.
class GfxDeviceD3D9AnisotropicMagnificationTest : public GfxDeviceD3D9TexturesTest
{
protected:
    void ConfigureAdapter(MemoryAdapter& adapter) override
    {
        adapter.caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    }
};

TEST_F(GfxDeviceD3D9AnisotropicMagnificationTest, MagnificationIsAnisotropicWhereTheAdapterFiltersSo)
{
    const std::vector<uint8_t> data = LevelsOf(4, 4, kTexFormatRGBA32, 1);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 4, 4, kTexFormatRGBA32, 1, true, 0);
    // Asks for level 2, which passes through uncut. The test sets no graphics capabilities by
    // hand, so the filters follow from what the adapter reports.
    m_Device->SetTextureParams(kTexture, kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 2, true);
    m_Device->SetTexture(0, kTexture, kTexDim2D, false);
    EXPECT_EQ(D3DTEXF_ANISOTROPIC, State().samplerStates[0][D3DSAMP_MINFILTER]);
    EXPECT_EQ(D3DTEXF_ANISOTROPIC, State().samplerStates[0][D3DSAMP_MAGFILTER]);
    EXPECT_EQ(2u, State().samplerStates[0][D3DSAMP_MAXANISOTROPY]);
}

TEST_F(GfxDeviceD3D9TexturesTest, ABorderColourSwitchesTheAddressModeToBorder)
{
    const std::vector<uint8_t> data = LevelsOf(4, 4, kTexFormatRGBA32, 1);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 4, 4, kTexFormatRGBA32, 1, true, 0);
    m_Device->SetTextureBorderColor(kTexture, kTexDim2D, ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f});
    // Leaves the calls of the binding alone in the record, so the positions checked below count
    // from there.
    Calls();
    m_Device->SetTexture(0, kTexture, kTexDim2D, false);
    const std::vector<std::string> calls = Calls();
    // The address mode follows directly after the first call, and the border colour, opaque red
    // packed as ARGB, closes the list.
    EXPECT_EQ(Line(D3D9Call::kSetSamplerState, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER), calls.at(1));
    EXPECT_EQ(Line(D3D9Call::kSetSamplerState, 0, D3DSAMP_BORDERCOLOR, 0xFFFF0000u), calls.back());
}

TEST_F(GfxDeviceD3D9TexturesTest, BindingsAndBiasReachTheDeviceOnlyWhenTheyChange)
{
    const std::vector<uint8_t> data = LevelsOf(4, 4, kTexFormatRGBA32, 1);
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 4, 4, kTexFormatRGBA32, 1, true, 0);
    Calls();
    m_Device->SetTexture(1, kTexture, kTexDim2D, false);
    m_Device->SetTexture(1, kTexture, kTexDim2D, false);
    // Two bindings of the same texture to the same unit make one call.
    EXPECT_EQ(1u, m_Runtime.CountCalls(D3D9Call::kSetTexture));
    EXPECT_NE(nullptr, State().samplerTextures[1]);

    // Binding has already sent sampler states, so the bias is measured as an increase over this
    // count.
    const size_t samplerStates = m_Runtime.CountCalls(D3D9Call::kSetSamplerState);
    m_Device->SetTextureBias(1, -0.5f);
    m_Device->SetTextureBias(1, -0.5f);
    EXPECT_EQ(samplerStates + 1, m_Runtime.CountCalls(D3D9Call::kSetSamplerState));
    // The bias is a float state carried as its bit pattern, not as a converted number.
    EXPECT_EQ(std::bit_cast<DWORD>(-0.5f), State().samplerStates[1][D3DSAMP_MIPMAPLODBIAS]);

    m_Device->DisableTextureUnit(1);
    m_Device->DisableTextureUnit(1);
    EXPECT_EQ(nullptr, State().samplerTextures[1]);
    // One call for the binding and one for the first disable; the second disable finds the unit
    // already empty.
    EXPECT_EQ(2u, m_Runtime.CountCalls(D3D9Call::kSetTexture));

    // A deleted texture's unit is unknown again: the same id binds anew.
    m_Device->SetTexture(1, kTexture, kTexDim2D, false);
    // If the unit still counted id 7 as bound after this, binding the new texture under that id
    // would be filtered out and the unit would not receive it.
    m_Device->DeleteTexture(kTexture);
    EXPECT_FALSE(m_Device->IsTexture(kTexture));
    m_Device->UploadTexture2D(kTexture, kTexDim2D, data.data(), 4, 4, kTexFormatRGBA32, 1, true, 0);
    Calls();
    m_Device->SetTexture(1, kTexture, kTexDim2D, false);
    EXPECT_EQ(1u, m_Runtime.CountCalls(D3D9Call::kSetTexture));
}
} // namespace
