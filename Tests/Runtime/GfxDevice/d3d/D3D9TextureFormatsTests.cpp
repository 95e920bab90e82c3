/*
 * Keeps a second, hand-written copy of the texture format table and holds the back end's table,
 * its lookups by format and its choice of entry against it. The first test walks kEntryCases and
 * rebuilds each blitter layout with ExpectedLayout. The second fills a fresh GraphicsCaps per case
 * and checks which table entry is picked for a format.
 */
#include "Runtime/GfxDevice/d3d/D3D9TextureFormats.h"

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"

#include <gtest/gtest.h>

using namespace d3d9;

namespace
{
// Layouts outside the predefined list; kNoLayout: the entry has none.
constexpr int kNoLayout = -1;
constexpr int kAlphaLayout = -2;
constexpr int kLuminanceAlphaLayout = -3;

struct EntryCase
{
    int entry;
    int sizeFormat;
    D3DFORMAT d3dFormat;
    int bytesPerPixel;
    int layout;
};

// RGB24 and BGR24 take four bytes, since they are stored as X8R8G8B8, and so share the A8R8G8B8
// layout. Rows with kNoLayout carry 0 bytes per pixel.
const EntryCase kEntryCases[] = {
    {kTexFormatNone, kTexFormatCount, D3DFMT_UNKNOWN, 0, kNoLayout},
    {kTexFormatAlpha8, kTexFormatAlpha8, D3DFMT_A8, 1, kAlphaLayout},
    {kTexFormatARGB4444, kTexFormatARGB4444, D3DFMT_A4R4G4B4, 2, kPixelFormatA4R4G4B4},
    {kTexFormatRGB24, kTexFormatRGB24, D3DFMT_X8R8G8B8, 4, kPixelFormatA8R8G8B8},
    {kTexFormatRGBA32, kTexFormatRGBA32, D3DFMT_A8R8G8B8, 4, kPixelFormatA8R8G8B8},
    {kTexFormatARGB32, kTexFormatARGB32, D3DFMT_A8R8G8B8, 4, kPixelFormatA8R8G8B8},
    {kTexFormatRGBAFloat, kTexFormatRGBAFloat, D3DFMT_UNKNOWN, 0, kNoLayout},
    {kTexFormatRGB565, kTexFormatRGB565, D3DFMT_R5G6B5, 2, kPixelFormatR5G6B5},
    {kTexFormatBGR24, kTexFormatBGR24, D3DFMT_X8R8G8B8, 4, kPixelFormatA8R8G8B8},
    {kTexFormatAlpha16, kTexFormatAlpha16, D3DFMT_L16, 0, kNoLayout},
    {kTexFormatDXT1, kTexFormatDXT1, D3DFMT_DXT1, 0, kNoLayout},
    {kTexFormatDXT3, kTexFormatDXT3, D3DFMT_DXT3, 0, kNoLayout},
    {kTexFormatDXT5, kTexFormatDXT5, D3DFMT_DXT5, 0, kNoLayout},
    {kTextureFormatEntryA8L8, kTexFormatAlpha16, D3DFMT_A8L8, 2, kLuminanceAlphaLayout},
};

// kNoLayout matches no branch and yields a default-constructed PixelFormat, which an entry without
// a layout has to equal. The other two negative codes are built from masks: for A8L8, 16 bits with
// luminance in 0xFF and alpha in 0xFF00.
PixelFormat ExpectedLayout(int layout)
{
    PixelFormat format;
    if (layout == kAlphaLayout)
        format.InitLuminanceAlpha(8, 0, 0xFF, PixelFormat::kInteger);
    else if (layout == kLuminanceAlphaLayout)
        format.InitLuminanceAlpha(16, 0xFF, 0xFF00, PixelFormat::kInteger);
    else if (layout >= 0)
        format = GetPixelFormat(static_cast<PredefinedPixelFormat>(layout));
    return format;
}

TEST(D3D9TextureFormatTable, EveryEntryAgreesWithTheFormatCodeAndTheBlitterLayouts)
{
    // Stops before the loop when the counts differ, so an entry added to the table needs a row
    // here too.
    ASSERT_EQ(std::size(kEntryCases), kTextureFormatEntries.size());
    for (const EntryCase& c : kEntryCases)
    {
        SCOPED_TRACE(c.entry);
        const TextureFormatEntry& entry = kTextureFormatEntries[c.entry];
        EXPECT_EQ(entry.sizeFormat, c.sizeFormat);
        EXPECT_EQ(entry.d3dFormat, uint32_t(c.d3dFormat));
        EXPECT_EQ(entry.bytesPerPixel, c.bytesPerPixel);
        EXPECT_TRUE(entry.pixelFormat.IsSame(ExpectedLayout(c.layout)));
        if (c.layout != kNoLayout)
        {
            EXPECT_EQ(entry.pixelFormat.GetBytesPerPixel(), c.bytesPerPixel);
        }
        // An entry numbered kTexFormatCount or above is no texture format, so the lookups by
        // format are left out for it.
        if (c.entry < kTexFormatCount)
        {
            EXPECT_EQ(GetTextureFormatD3DFormat(c.entry), uint32_t(c.d3dFormat));
            EXPECT_EQ(GetD3DTextureFormat(static_cast<TextureFormat>(c.entry)), c.d3dFormat);
        }
    }
    EXPECT_EQ(GetTextureFormatD3DFormat(-1), 0u);
    EXPECT_EQ(GetTextureFormatD3DFormat(kTexFormatCount), 0u);
}

struct ChoiceCase
{
    const char* what;
    int format;
    bool supported;
    bool hasA8;
    bool hasA8L8;
    bool hasS3TC;
    int expectedEntry;
};

TEST(D3D9TextureFormatTable, ChoosesTheOwnEntryOrAStandIn)
{
    // A8L8 stands in for a missing A8, not for a refused format: with hasA8 and hasA8L8 both set
    // but Alpha8 unsupported, the fallback is expected.
    const ChoiceCase cases[] = {
        {"supported format", kTexFormatRGB565, true, false, false, false, kTexFormatRGB565},
        {"unsupported format", kTexFormatRGB565, false, false, false, false, kTexFormatARGB4444},
        {"A8 device", kTexFormatAlpha8, true, true, true, false, kTexFormatAlpha8},
        {"A8 device, format refused", kTexFormatAlpha8, false, true, true, false, kTexFormatARGB4444},
        {"no A8, A8L8", kTexFormatAlpha8, true, false, true, false, kTextureFormatEntryA8L8},
        {"neither A8 nor A8L8", kTexFormatAlpha8, true, false, false, false, kTexFormatARGB4444},
        {"DXT with S3TC", kTexFormatDXT5, true, false, false, true, kTexFormatDXT5},
        {"DXT without S3TC", kTexFormatDXT5, true, false, false, false, kTexFormatARGB4444},
        {"DXT format refused", kTexFormatDXT1, false, false, false, true, kTexFormatARGB4444},
        {"no format", kTexFormatNone, true, false, false, false, kTexFormatARGB4444},
        {"out of range", 99, true, false, false, false, kTexFormatARGB4444},
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCaps caps;
        // No case asks for ARGB4444 itself, so getting that entry means the fallback was taken.
        caps.fallbackTextureFormat = kTexFormatARGB4444;
        // Keeps a format such as 99 from indexing outside the support flags.
        if (c.format > 0 && c.format < kTextureFormatCountForCaps)
            caps.textureFormatSupported[c.format] = c.supported;
        caps.hasA8Textures = c.hasA8;
        caps.hasA8L8Textures = c.hasA8L8;
        caps.hasS3TC = c.hasS3TC;
        // Addresses are compared, so a copy with equal contents would not pass.
        EXPECT_EQ(&GetTextureFormatEntry(c.format, caps), &kTextureFormatEntries[c.expectedEntry]);
    }
}
} // namespace
