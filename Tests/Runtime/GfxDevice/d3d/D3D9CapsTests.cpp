/*
 * Feeds made-up adapters to InitializeD3DCaps through an in-memory Direct3D 9 runtime and checks
 * the capability record and the log lines that come out. Most of the knowledge sits in the
 * kAdapters table, whose rows pair what an adapter reports with the record expected after the
 * corrections for its vendor, driver and memory. The later tests look at the exact log text, at
 * the process-wide device caps and at the effect of missing formats. A runtime must be loaded
 * before it can create the Direct3D object, and each test releases that object once the record is
 * filled.
 */
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"

#include "Backends/D3D9/MemoryD3D9.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace d3d9;

namespace
{
// Packs a four-part version into 64 bits, 16 bits a part with the first part highest, so versions
// order as plain integers: 6.14.10.9147 is below 6.14.10.9148, and both are below 7.0.0.0. A part
// above 65535 would spill into the one before it.
uint64_t Driver(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return (a << 48) | (b << 32) | (c << 16) | d;
}

// What an adapter reports.
struct Adapter
{
    uint32_t vendor;
    uint64_t driver;
    DWORD pixelShader;
    DWORD textures;
    DWORD maxTexture;
    // Tells the two ATI ps3.0 rows apart: 32768 and 512 slots give different encode biases.
    DWORD ps30Slots;
    // Not part of the adapter's caps; the test passes it to InitializeD3DCaps as an argument.
    int videoMemoryMB;
};

// What the record says of it.
struct Record
{
    const char* vendorString;
    int shaderLevel;
    bool hasFragmentPrograms;
    int maxTextureSize;
    int maxRenderTextureSize;
    // The amount after correction. A reported 0 becomes 32 on the ps3.0 row and 8 on the ps1.1
    // row.
    float videoMemoryMB;
    // Compared with EXPECT_EQ, so the literals must round to exactly the float that the code
    // produces.
    float rgbaEncodeBias;
    // True only in the first row: the next driver clears it, and so does ps3.0 on the very same
    // driver.
    bool buggyFullscreenAA;
    bool hasRenderToTexture;
    bool hasMultisample;
};

struct AdapterCase
{
    const char* what;
    Adapter adapter;
    Record record;
    // Lines that must be printed, then lines that must not.
    std::vector<const char*> printed;
    // May be just the start of a line: the Intel ps2.0 row lists "D3D: forcing" to rule out both
    // of the size limits that the old Intel row expects.
    std::vector<const char*> notPrinted;
};

constexpr const char* kCubeLine = "D3D: disabling render to cubemap on pre-GeForce6\n";
constexpr const char* kFullscreenAALine = "D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n";
// Shader versions carry the major number above the minor one, so MakeAdapter can compare them with
// >=.
constexpr DWORD kPs20 = D3DPS_VERSION(2, 0);
constexpr DWORD kPs30 = D3DPS_VERSION(3, 0);
constexpr DWORD kPs11 = D3DPS_VERSION(1, 1);
constexpr float kNVIDIABias = -0.0018823529f;
constexpr float kBias = -0.0019607844f;

// PrintsTheBlockBeforeAnyCorrection picks the row at index 11, the ps3.0 card without video
// memory, by number; a row inserted before it would change what that test runs on. Several rows
// differ from a neighbour in one input only, such as driver 9147 against 9148, to pin down where a
// rule starts or stops.
const AdapterCase kAdapters[] = {
    {"NVIDIA ps2.0 on the last buggy driver",
     {0x10DE, Driver(6, 14, 10, 9147), kPs20, 8, 4096, 0, 256},
     {"NVIDIA", 20, true, 4096, 4096, 256, kNVIDIABias, true, true, true},
     {kCubeLine, kFullscreenAALine},
     {}},
    {"NVIDIA ps2.0 on the next driver",
     {0x10DE, Driver(6, 14, 10, 9148), kPs20, 8, 4096, 0, 256},
     {"NVIDIA", 20, true, 4096, 4096, 256, kNVIDIABias, false, true, true},
     {kCubeLine},
     {kFullscreenAALine}},
    {"NVIDIA ps2.0 on a driver newer in its first part only",
     {0x10DE, Driver(7, 0, 0, 0), kPs20, 8, 4096, 0, 256},
     {"NVIDIA", 20, true, 4096, 4096, 256, kNVIDIABias, false, true, true},
     {kCubeLine},
     {kFullscreenAALine}},
    {"NVIDIA ps3.0",
     {0x10DE, Driver(6, 14, 10, 9147), kPs30, 8, 8192, 512, 256},
     {"NVIDIA", 30, true, 8192, 8192, 256, kNVIDIABias, false, true, true},
     {},
     {kCubeLine}},
    {"ATI ps3.0 with many slots",
     {0x1002, Driver(6, 14, 10, 1), kPs30, 16, 8192, 32768, 256},
     {"ATI", 30, true, 8192, 8192, 256, -0.0019215686f, false, true, true},
     {},
     {}},
    {"ATI ps3.0 with few slots",
     {0x1002, Driver(6, 14, 10, 1), kPs30, 16, 8192, 512, 256},
     {"ATI", 30, true, 8192, 8192, 256, -0.0025882353f, false, true, true},
     {},
     {}},
    {"ATI ps1.4",
     {0x1002, Driver(6, 14, 10, 1), D3DPS_VERSION(1, 4), 6, 2048, 0, 64},
     {"ATI", 10, false, 2048, 2048, 64, -0.0023921570f, false, true, true},
     {},
     {}},
    {"SiS ps2.0 loses its fragment programs",
     {0x1039, Driver(6, 14, 10, 1), kPs20, 8, 2048, 0, 64},
     {"SIS", 10, false, 2048, 2048, 64, kBias, false, true, true},
     {"D3D: disabling ps2.0 due to SiS bugs\n"},
     {}},
    {"old S3 without render textures",
     {0x5333, Driver(6, 14, 10, 1), kPs11, 2, 2048, 0, 64},
     {"S3", 7, false, 2048, 2048, 64, kBias, false, false, true},
     {"D3D: disable render textures on old S3 card\n"},
     {}},
    {"Intel ps2.0 keeps its texture size",
     {0x8086, Driver(6, 14, 10, 4000), kPs20, 8, 2048, 0, 64},
     {"Intel", 20, true, 2048, 2048, 64, kBias, false, true, true},
     {},
     {"D3D: forcing"}},
    {"old Intel ps1.1 on a buggy driver",
     {0x8086, Driver(6, 14, 10, 3750), kPs11, 4, 2048, 0, 64},
     {"Intel", 10, false, 1024, 512, 64, kBias, false, true, true},
     {"D3D: forcing max. texture size of 1024 on old Intel cards\n",
      "D3D: forcing max. render texture size of 512 on buggy Intel driver\n"},
     {}},
    {"no video memory on a ps2.0 card",
     {0x10DE, Driver(7, 0, 0, 0), kPs30, 8, 8192, 512, 0},
     {"NVIDIA", 30, true, 8192, 8192, 32, kNVIDIABias, false, true, true},
     {"    VRAM:     0 MB\n", "D3D: VRAM amount suspiciously low (less than 32MB for PS2.0 card)\n"},
     {}},
    {"no video memory on a ps1.1 card is a 16 MB card",
     {0x15AD, Driver(1, 0, 0, 0), kPs11, 4, 4096, 0, 0},
     {"VMWare", 10, false, 1024, 1024, 8, kBias, false, false, false},
     {"D3D: VRAM amount suspiciously low (less than 8MB)\n",
      "D3D: forcing max. texture size of 1024, turning off render textures (16MB card)\n"},
     {}},
    {"a 32 MB ps1.1 card of a vendor not in the table",
     {0x1234, Driver(1, 0, 0, 0), kPs11, 4, 4096, 0, 32},
     {"Unknown (ID=1234)", 10, false, 1024, 512, 32, kBias, false, true, true},
     {"    Vendor:   Unknown (ID=1234)\n", "D3D: forcing max. texture size of 1024 and RT size of 512 (32MB card)\n"},
     {}},
};

// Starts from the default adapter, so whatever a row does not mention is the same in each case.
MemoryAdapter MakeAdapter(const Adapter& c)
{
    MemoryAdapter adapter = MakeDefaultMemoryAdapter();
    adapter.identifier.VendorId = c.vendor;
    adapter.identifier.DriverVersion = c.driver;
    adapter.caps.PixelShaderVersion = c.pixelShader;
    adapter.caps.VertexShaderVersion = D3DVS_VERSION(c.pixelShader >= kPs20 ? 2 : 1, c.pixelShader >= kPs30 ? 0 : 1);
    adapter.caps.MaxSimultaneousTextures = c.textures;
    adapter.caps.MaxTextureWidth = c.maxTexture;
    adapter.caps.MaxTextureHeight = c.maxTexture;
    adapter.caps.MaxPixelShader30InstructionSlots = c.ps30Slots;
    return adapter;
}

TEST(D3D9Caps, AdaptersGiveTheirRecordAndLines)
{
    for (const AdapterCase& c : kAdapters)
    {
        SCOPED_TRACE(c.what);
        // A new runtime for each row, so nothing of the previous adapter carries over.
        MemoryD3D9Runtime runtime({MakeAdapter(c.adapter)});
        ASSERT_TRUE(runtime.Load("d3d9.dll"));
        IDirect3D9* d3d = runtime.Direct3DCreate9(D3D_SDK_VERSION);
        GraphicsCaps caps;
        // Must exist before the call below, whose lines it collects.
        LogCapture log;
        InitializeD3DCaps(caps, *d3d, D3DFMT_X8R8G8B8, c.adapter.videoMemoryMB);
        d3d->Release();

        const Record& r = c.record;
        EXPECT_EQ(r.vendorString, caps.vendorString);
        EXPECT_EQ(r.shaderLevel, caps.shaderLevel);
        EXPECT_EQ(r.hasFragmentPrograms, caps.hasFragmentPrograms);
        EXPECT_EQ(r.maxTextureSize, caps.maxTextureSize);
        EXPECT_EQ(r.maxRenderTextureSize, caps.maxRenderTextureSize);
        // The table has no column for cube maps. The bound still catches a correction that lowers
        // the texture size, say from 4096 to 1024, and leaves the cube size above it.
        EXPECT_LE(caps.maxCubeMapSize, caps.maxTextureSize);
        EXPECT_EQ(r.videoMemoryMB, caps.videoMemoryMB);
        EXPECT_EQ(r.rgbaEncodeBias, caps.rgbaEncodeBias);
        EXPECT_EQ(r.buggyFullscreenAA, caps.buggyFullscreenAA);
        EXPECT_EQ(r.hasRenderToTexture, caps.hasRenderToTexture);
        EXPECT_EQ(r.hasMultisample, caps.hasMultisample);
        for (const char* line : c.printed)
            EXPECT_TRUE(log.Contains(line)) << line;
        for (const char* line : c.notPrinted)
            EXPECT_FALSE(log.Contains(line)) << line;
    }
}

TEST(D3D9Caps, PrintsTheBlockBeforeAnyCorrection)
{
    MemoryAdapter adapter = MakeAdapter(kAdapters[11].adapter);
    // Driver and Description are fixed arrays inside the identifier, so the text is copied in with
    // a bound.
    std::snprintf(adapter.identifier.Driver, sizeof(adapter.identifier.Driver), "nvd3dum.dll");
    std::snprintf(adapter.identifier.Description, sizeof(adapter.identifier.Description), "Test Adapter");
    MemoryD3D9Runtime runtime({adapter});
    ASSERT_TRUE(runtime.Load("d3d9.dll"));
    IDirect3D9* d3d = runtime.Direct3DCreate9(D3D_SDK_VERSION);
    GraphicsCaps caps;
    LogCapture log;
    // With 0 MB the memory correction has to run. The block must still show 0, the amount passed
    // in, and the warning must follow the block.
    InitializeD3DCaps(caps, *d3d, D3DFMT_X8R8G8B8, 0);
    d3d->Release();

    const std::string block = "Direct3D:\n"
                              "    Version:  Direct3D 9.0c [nvd3dum.dll 7.0.0.0]\n"
                              "    Renderer: Test Adapter\n"
                              "    Vendor:   NVIDIA\n"
                              "    VRAM:     0 MB\n"
                              "D3D: VRAM amount suspiciously low (less than 32MB for PS2.0 card)\n";
    // Compares the whole log, so an extra line or another order fails as well.
    EXPECT_EQ(block, log.GetText());
    EXPECT_EQ("nvd3dum.dll 7.0.0.0", caps.driverString);
}

TEST(D3D9Caps, NVIDIAWithoutPixelShadersDropsItsVertexShaderVersion)
{
    MemoryAdapter adapter = MakeDefaultMemoryAdapter();
    adapter.identifier.VendorId = 0x10DE;
    // No pixel shaders at all, while vertex shaders 1.1 are still reported.
    adapter.caps.PixelShaderVersion = D3DPS_VERSION(0, 0);
    adapter.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    adapter.caps.MaxSimultaneousTextures = 2;
    MemoryD3D9Runtime runtime({adapter});
    ASSERT_TRUE(runtime.Load("d3d9.dll"));
    IDirect3D9* d3d = runtime.Direct3DCreate9(D3D_SDK_VERSION);
    GraphicsCaps caps;
    LogCapture log;
    InitializeD3DCaps(caps, *d3d, D3DFMT_X8R8G8B8, 64);
    d3d->Release();

    // Read from the process-wide caps, not from the record: the 1.1 that the adapter reports has
    // to be gone there.
    EXPECT_EQ(0u, GetD3DCaps().VertexShaderVersion);
    EXPECT_FALSE(caps.hasPixelShader1x);
    EXPECT_TRUE(caps.projectedTexgenNeedsSoftwareVP);
    // Cube maps and dot3 without the full pipeline.
    EXPECT_EQ(7, caps.shaderLevel);
}

TEST(D3D9Caps, FormatChecksDecideTextureAndRenderTextureSupport)
{
    MemoryAdapter adapter = MakeDefaultMemoryAdapter();
    // Takes a format off one of the adapter's lists, so that the runtime no longer offers it.
    // Dropping a format that is not listed changes nothing.
    const auto drop = [](std::vector<D3DFORMAT>& formats, D3DFORMAT format)
    { formats.erase(std::remove(formats.begin(), formats.end(), format), formats.end()); };
    drop(adapter.textureFormats, D3DFMT_A8R8G8B8);
    drop(adapter.textureFormats, D3DFMT_DXT3);
    drop(adapter.textureFormats, D3DFMT_A8);
    // Only the render target list loses this format. It accounts for render texture format 1 being
    // unsupported below while format 0 stays.
    drop(adapter.renderTargetFormats, D3DFMT_R32F);
    MemoryD3D9Runtime runtime({adapter});
    ASSERT_TRUE(runtime.Load("d3d9.dll"));
    IDirect3D9* d3d = runtime.Direct3DCreate9(D3D_SDK_VERSION);
    GraphicsCaps caps;
    LogCapture log;
    InitializeD3DCaps(caps, *d3d, D3DFMT_X8R8G8B8, 64);
    d3d->Release();

    EXPECT_FALSE(caps.textureFormatSupported[kTexFormatARGB32]);
    // Nothing was dropped under this name: the float format goes down together with A8R8G8B8.
    EXPECT_FALSE(caps.textureFormatSupported[kTexFormatRGBAFloat]);
    EXPECT_TRUE(caps.textureFormatSupported[kTexFormatRGB24]);
    EXPECT_TRUE(caps.textureFormatSupported[kTexFormatDXT1]);
    // With A8R8G8B8 gone, the fallback is the 16-bit format with alpha.
    EXPECT_EQ(kTexFormatARGB4444, caps.fallbackTextureFormat);
    // DXT1 alone is not enough: without DXT3 the flag is off although DXT1 textures still work.
    EXPECT_FALSE(caps.hasS3TC);
    EXPECT_FALSE(caps.hasA8Textures);
    EXPECT_TRUE(caps.hasA8L8Textures);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    EXPECT_TRUE(caps.hasRenderToCubeMap);
}
} // namespace
