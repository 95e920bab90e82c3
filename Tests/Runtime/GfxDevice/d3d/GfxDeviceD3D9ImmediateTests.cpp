/*
 * Checks two paths of the Direct3D 9 device on an in-memory runtime. Immediate mode collects
 * vertices between ImmediateBegin and ImmediateEnd, copies the current normal, colour and
 * coordinates into each, and draws them in batches; the tests read the logged draws and the vertex
 * bytes of the last one. Reading back copies a rectangle of the current render target into bytes
 * or an image, bottom row first; the tests paint a target with known colours, compare the bytes,
 * and count live objects after failures. A test that makes a target releases it itself, because
 * the fixture expects none left at the end.
 */
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/Image.h"
#include "Tests/Runtime/GfxDevice/d3d/D3D9RectangleChecks.h"

#include <cstring>
#include <iterator>

using namespace d3d9;

namespace
{
// Position and normal take 12 bytes each, the packed colour 4 and eight sets of three coordinates
// 96, which makes 124.
constexpr uint32_t kStride = sizeof(D3D9ImmediateVertex);

struct BatchCase
{
    const char* name;
    GfxPrimitiveType type;
    int vertexCount;
    // The numbers after the call's name are the primitive type, the primitive count and, for a
    // plain draw, the stride; an indexed draw has its vertex count there instead. An empty list
    // means the type draws nothing.
    std::vector<std::string> draws;
};

// A batch ends only between primitives. The triangles split as 8193 / 3 = 2731 and 807 / 3 = 269.
// The quads split at 8192 vertices, 2048 quads or 4096 triangles, and the last 8 vertices make 4
// more. The long strip's first 8192 vertices make 8190 triangles, and its last 2, with 2 repeated,
// make the other 2.
TEST_F(GfxDeviceD3D9Test, ImmediateModeDrawsLongListsInBatchesOfWholePrimitives)
{
    const BatchCase cases[] = {
        // Flushed when the 8194th vertex arrives: 8193 is the first multiple of 3 from 8192 on.
        {"triangles",
         kPrimitiveTriangles,
         9000,
         {Line(D3D9Call::kDrawPrimitiveUP, D3DPT_TRIANGLELIST, 2731, kStride),
          Line(D3D9Call::kDrawPrimitiveUP, D3DPT_TRIANGLELIST, 269, kStride)}},
        {"quads",
         kPrimitiveQuads,
         8200,
         {Line(D3D9Call::kDrawIndexedPrimitiveUP, D3DPT_TRIANGLELIST, 4096, 8192),
          Line(D3D9Call::kDrawIndexedPrimitiveUP, D3DPT_TRIANGLELIST, 4, 8)}},
        {"strip", kPrimitiveTriangleStrip, 5, {Line(D3D9Call::kDrawPrimitiveUP, D3DPT_TRIANGLESTRIP, 3, kStride)}},
        // The second batch starts again from the first's last two vertices,
        // so the strip's two triangles across the split are drawn.
        {"strip past a batch",
         kPrimitiveTriangleStrip,
         8194,
         {Line(D3D9Call::kDrawPrimitiveUP, D3DPT_TRIANGLESTRIP, 8190, kStride),
          Line(D3D9Call::kDrawPrimitiveUP, D3DPT_TRIANGLESTRIP, 2, kStride)}},
        {"lines", kPrimitiveLines, 6, {Line(D3D9Call::kDrawPrimitiveUP, D3DPT_LINELIST, 3, kStride)}},
        {"line strip", kPrimitiveLineStrip, 5, {}},
        {"points", kPrimitivePoints, 5, {}},
    };
    ASSERT_TRUE(m_Device->BeginFrame());
    for (const BatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Called only to empty the log, since the loop below reads the calls without clearing
        // them.
        Calls();
        m_Device->ImmediateBegin(c.type);
        // Only the number of vertices matters here; the positions just vary.
        for (int i = 0; i < c.vertexCount; ++i)
            m_Device->ImmediateVertex(static_cast<float>(i % 7), static_cast<float>(i % 5), 0.0f);
        m_Device->ImmediateEnd();
        std::vector<std::string> draws;
        for (const D3D9CallRecord& record : m_Runtime.GetCalls())
        {
            // This holds for every call, including the state changes that the comparison below
            // leaves out.
            EXPECT_EQ(D3D_OK, record.result) << GetD3D9CallName(record.call);
            if (record.call == D3D9Call::kDrawPrimitiveUP || record.call == D3D9Call::kDrawIndexedPrimitiveUP)
                draws.push_back(Line(record.call, record.first, record.second, record.third));
        }
        EXPECT_EQ(c.draws, draws);
    }
    m_Device->EndFrame();
}

// The second batch repeats vertices 8190 and 8191 before 8192 and 8193. Starting at an even vertex
// also keeps the alternating winding of a strip's triangles as it was.
TEST_F(GfxDeviceD3D9Test, AStripPastABatchDrawsItsLastTrianglesFromItsOwnVertices)
{
    // Each vertex carries its index; the second batch holds the last four.
    constexpr int kVertices = 8194;
    ASSERT_TRUE(m_Device->BeginFrame());
    m_Device->ImmediateBegin(kPrimitiveTriangleStrip);
    for (int i = 0; i < kVertices; ++i)
    {
        // Even vertices are black and odd ones red, so a repeated vertex that lost its own colour
        // would show.
        m_Device->ImmediateColor(static_cast<float>(i % 2), 0.0f, 0.0f, 1.0f);
        m_Device->ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
    }
    m_Device->ImmediateEnd();
    m_Device->EndFrame();
    // This holds the vertices of the last draw alone, so the size check also proves that the
    // second batch has just four.
    const std::vector<uint8_t>& drawn = State().drawnVertices;
    ASSERT_EQ(4 * kStride, drawn.size());
    for (int i = 0; i < 4; ++i)
    {
        D3D9ImmediateVertex vertex;
        std::memcpy(&vertex, drawn.data() + size_t(i) * kStride, sizeof(vertex));
        // The expected positions are 8190 to 8193. As 8190 is even, i has the same parity as the
        // vertex it stands for, which the colour check relies on.
        EXPECT_EQ(static_cast<float>(kVertices - 4 + i), vertex.position[0]) << i;
        EXPECT_EQ(i % 2 == 0 ? 0xFF000000u : 0xFFFF0000u, vertex.color) << i;
    }
}

TEST_F(GfxDeviceD3D9Test, ImmediateVerticesCarryTheCurrentAttributesInTheDeclaredLayout)
{
    ASSERT_TRUE(m_Device->BeginFrame());
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateNormal(0.0f, 1.0f, 0.0f);
    m_Device->ImmediateColor(1.0f, 0.5f, 0.0f, 1.0f);
    // Sets all eight units, so it must come before the call for unit 3, which it would otherwise
    // overwrite.
    m_Device->ImmediateTexCoordAll(0.25f, 0.5f, 0.75f);
    m_Device->ImmediateTexCoord(3, 9.0f, 8.0f, 7.0f);
    {
        LogCapture log;
        // Units run from 0 to 7. The call is refused with a message, and the check of unit 7 at
        // the end shows that its coordinates were left alone.
        m_Device->ImmediateTexCoord(8, 1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
    }
    for (int i = 0; i < 4; ++i)
        m_Device->ImmediateVertex(static_cast<float>(i), 2.0f, 3.0f);
    m_Device->ImmediateEnd();
    // The declaration and the stages' coordinate sets are in place: the next quad only draws.
    Calls();
    // No attribute is set for this quad, so the values checked at the end must have lasted from
    // the first quad past its ImmediateEnd.
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
        m_Device->ImmediateVertex(static_cast<float>(i), 2.0f, 3.0f);
    m_Device->ImmediateEnd();
    // The whole log is compared, not just the draws, so a state set a second time would fail here.
    EXPECT_EQ(std::vector<std::string>{Line(D3D9Call::kDrawIndexedPrimitiveUP, D3DPT_TRIANGLELIST, 2, 4)}, Calls());
    m_Device->EndFrame();

    const MemoryDeviceState& state = State();
    // Position, normal and colour come first, then eight coordinate sets. The last is entry 10, at
    // 28 + 7 * 12 = 112 bytes.
    ASSERT_EQ(11u, state.declaration.size());
    EXPECT_EQ(D3DDECLUSAGE_COLOR, state.declaration[2].Usage);
    EXPECT_EQ(24, state.declaration[2].Offset);
    EXPECT_EQ(7, state.declaration[10].UsageIndex);
    EXPECT_EQ(112, state.declaration[10].Offset);
    // The quad is drawn as two triangles that share the edge from vertex 0 to vertex 2.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0, 2, 3, 0}), state.drawnIndices);
    ASSERT_EQ(4 * kStride, state.drawnVertices.size());
    D3D9ImmediateVertex last;
    std::memcpy(&last, state.drawnVertices.data() + 3 * kStride, sizeof(last));
    EXPECT_EQ(3.0f, last.position[0]);
    EXPECT_EQ(1.0f, last.normal[1]);
    // The packed colour has alpha in the top byte, then red, green and blue. A half becomes 0x80:
    // 0.5 * 255 = 127.5, rounded up.
    EXPECT_EQ(0xFFFF8000u, last.color);
    EXPECT_EQ(0.75f, last.texCoords[7][2]);
    EXPECT_EQ(9.0f, last.texCoords[3][0]);
}

TEST_F(GfxDeviceD3D9Test, EachImmediateVertexKeepsTheAttributesCurrentWhenItWasGiven)
{
    // More vertices than the list first holds, with attributes changing
    // between them: a vertex takes the values of its own moment and keeps
    // them while the list grows and later ones change.
    constexpr int kVertices = 100;
    ASSERT_TRUE(m_Device->BeginFrame());
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < kVertices; ++i)
    {
        const float f = static_cast<float>(i);
        // The attributes change at different rates, so a vertex mixes values set just now with
        // older ones: vertex 5 still has the normal given at vertex 3.
        if (i % 3 == 0)
            m_Device->ImmediateNormal(0.0f, f, 0.0f);
        if (i % 2 == 0)
            m_Device->ImmediateColor(0.0f, 0.0f, 1.0f, 1.0f);
        else
            m_Device->ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
        // Gives every unit this vertex's values and so wipes out the single unit changed for the
        // vertex before.
        m_Device->ImmediateTexCoordAll(f, -f, 0.5f);
        m_Device->ImmediateTexCoord(i % 8, 100.0f + f, 0.0f, 0.0f);
        m_Device->ImmediateVertex(f, 2.0f * f, 3.0f);
    }
    m_Device->ImmediateEnd();
    m_Device->EndFrame();

    const std::vector<uint8_t>& drawn = State().drawnVertices;
    // A hundred vertices make 25 whole quads in a single batch, so the last draw holds all of
    // them.
    ASSERT_EQ(kVertices * kStride, drawn.size());
    for (int i = 0; i < kVertices; ++i)
    {
        SCOPED_TRACE(i);
        const float f = static_cast<float>(i);
        D3D9ImmediateVertex vertex;
        std::memcpy(&vertex, drawn.data() + size_t(i) * kStride, sizeof(vertex));
        EXPECT_EQ(f, vertex.position[0]);
        EXPECT_EQ(2.0f * f, vertex.position[1]);
        EXPECT_EQ(static_cast<float>(i - i % 3), vertex.normal[1]);
        EXPECT_EQ(i % 2 == 0 ? 0xFF0000FFu : 0xFFFF0000u, vertex.color);
        for (int unit = 0; unit < 8; ++unit)
        {
            // For vertex 10 unit 2 has 110 and the other units have 10.
            EXPECT_EQ(unit == i % 8 ? 100.0f + f : f, vertex.texCoords[unit][0]) << unit;
            EXPECT_EQ(unit == i % 8 ? 0.0f : -f, vertex.texCoords[unit][1]) << unit;
        }
    }
}

// Packing can be skipped while a colour stays the same, so the channels are changed one at a time
// to show that each of them counts as a change.
TEST_F(GfxDeviceD3D9Test, AnImmediateColourThatChangesInOneChannelIsPackedAgain)
{
    struct ColourCase
    {
        const char* name;
        float r, g, b, a;
        uint32_t packed;
    };
    // The order matters, because a case is a change from the one before it. Negative zero compares
    // equal to zero although its bits differ, and both must pack to 0.
    const ColourCase cases[] = {
        {"opaque red", 1.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000u},
        {"alpha changes", 1.0f, 0.0f, 0.0f, 0.5f, 0x80FF0000u},
        {"blue changes", 1.0f, 0.0f, 0.5f, 0.5f, 0x80FF0080u},
        {"green changes", 1.0f, 0.5f, 0.5f, 0.5f, 0x80FF8080u},
        {"red changes", 0.5f, 0.5f, 0.5f, 0.5f, 0x80808080u},
        {"all zero", 0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
        {"a zero of the other sign packs the same", -0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
        {"alpha back", 0.0f, 0.0f, 0.0f, 1.0f, 0xFF000000u},
    };
    ASSERT_TRUE(m_Device->BeginFrame());
    m_Device->ImmediateBegin(kPrimitiveQuads);
    for (const ColourCase& c : cases)
    {
        // One vertex is given per case, and the eight make two whole quads, so a single draw holds
        // them in table order.
        m_Device->ImmediateColor(c.r, c.g, c.b, c.a);
        m_Device->ImmediateVertex(0.0f, 0.0f, 0.0f);
    }
    m_Device->ImmediateEnd();
    m_Device->EndFrame();
    const std::vector<uint8_t>& drawn = State().drawnVertices;
    ASSERT_EQ(std::size(cases) * kStride, drawn.size());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        D3D9ImmediateVertex vertex;
        std::memcpy(&vertex, drawn.data() + i * kStride, sizeof(vertex));
        EXPECT_EQ(cases[i].packed, vertex.color);
    }
}

// Makes a render target of the format current and paints it blue with a
// red top-left pixel; the caller releases it.
IDirect3DSurface9* PaintRedCorner(IDirect3DDevice9& device, D3DFORMAT format)
{
    IDirect3DSurface9* target = nullptr;
    // Non-fatal checks are used because a fatal one cannot appear in a function that returns a
    // value.
    EXPECT_EQ(D3D_OK, device.CreateRenderTarget(4, 4, format, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr));
    EXPECT_EQ(D3D_OK, device.SetRenderTarget(0, target));
    // The blue has alpha 0x40 and the corner's red 0x80, so a reader that mixes up pixels or makes
    // up the alpha is found out.
    EXPECT_EQ(D3D_OK, device.Clear(0, nullptr, D3DCLEAR_TARGET, 0x400000FFu, 1.0f, 0));
    // The right and bottom edges are exclusive, so this covers the single pixel at 0, 0.
    const D3DRECT corner{0, 0, 1, 1};
    EXPECT_EQ(D3D_OK, device.Clear(1, &corner, D3DCLEAR_TARGET, 0x80FF0000u, 1.0f, 0));
    return target;
}

TEST_F(GfxDeviceD3D9Test, ReadPixelsGivesTheBottomRowFirstWithTheStoredAlpha)
{
    const D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
    for (D3DFORMAT format : formats)
    {
        // The same bytes are painted both times, and only the format decides whether their alpha
        // is kept.
        SCOPED_TRACE(format);
        IDirect3DSurface9* target = PaintRedCorner(*GetD3DDevice(), format);
        uint8_t pixels[2 * 2 * 4] = {};
        ASSERT_TRUE(m_Device->ReadPixels(0, 0, 2, 2, pixels));
        // Row 1, column 0 of the output is the rectangle's top left.
        const bool opaque = format == D3DFMT_X8R8G8B8;
        // A format without alpha reads as opaque, whatever alpha the clear was given.
        const uint8_t red[4] = {255, 0, 0, static_cast<uint8_t>(opaque ? 255 : 0x80)};
        const uint8_t blue[4] = {0, 0, 255, static_cast<uint8_t>(opaque ? 255 : 0x40)};
        EXPECT_EQ(0, std::memcmp(red, pixels + 8, 4));
        EXPECT_EQ(0, std::memcmp(blue, pixels, 4));
        EXPECT_EQ(0, std::memcmp(blue, pixels + 12, 4));
        target->Release();
    }
}

TEST_F(GfxDeviceD3D9Test, ReadbackImageWritesTheTopRowHighestInBothLayouts)
{
    IDirect3DSurface9* target = PaintRedCorner(*GetD3DDevice(), D3DFMT_A8R8G8B8);
    uint8_t argb[3 * 3 * 4] = {};
    ImageReference argbImage(3, 3, 12, kTexFormatARGB32, argb);
    // Two by two pixels go to column 1, row 1 of the image. The rectangle's lower row lands in row
    // 1 and its upper row in row 2, and a pixel in column 1 starts at byte 4.
    ASSERT_TRUE(m_Device->ReadbackImage(argbImage, 0, 0, 2, 2, 1, 1));
    // The top-left pixel lands at row 2, column 1; row 0 and column 0 stay untouched.
    const uint8_t red[4] = {0x80, 255, 0, 0};
    EXPECT_EQ(0, std::memcmp(red, argbImage.GetRowPtr(2) + 4, 4));
    // Byte 7 is the blue of column 1, after alpha, red and green. The lower left pixel is blue, so
    // it is 255 in row 1 and still 0 in row 0.
    EXPECT_EQ(255, argbImage.GetRowPtr(1)[7]);
    EXPECT_EQ(0, argbImage.GetRowPtr(0)[7]);
    EXPECT_EQ(0, argbImage.GetRowPtr(2)[0]);

    uint8_t rgb[2 * 2 * 3] = {};
    ImageReference rgbImage(2, 2, 6, kTexFormatRGB24, rgb);
    ASSERT_TRUE(m_Device->ReadbackImage(rgbImage, 0, 0, 2, 2, 0, 0));
    // The lower row comes first with two blue pixels, then the upper row with red and blue. At
    // three bytes a pixel the rows are 6 bytes long with no padding.
    const uint8_t expected[12] = {0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(expected, rgb, sizeof(rgb)));

    // A rectangle the image cannot hold, or another image format, writes nothing.
    EXPECT_FALSE(m_Device->ReadbackImage(rgbImage, 0, 0, 2, 2, 1, 0));
    // Sevens rather than zeros, so that even a write of zeros would be noticed.
    uint8_t alpha[4] = {7, 7, 7, 7};
    ImageReference alphaImage(2, 2, 2, kTexFormatAlpha8, alpha);
    EXPECT_FALSE(m_Device->ReadbackImage(alphaImage, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(7, alpha[3]);
    target->Release();
}

TEST_F(GfxDeviceD3D9Test, ReadBackFailuresAnswerFalseWriteNothingAndReleaseEverything)
{
    // A read back gets the target, makes a surface in system memory, copies into it and locks it.
    // Failing at each point in turn leaves a different set of objects to release.
    const D3D9Call failing[] = {D3D9Call::kGetRenderTarget, D3D9Call::kCreateOffscreenPlainSurface,
                                D3D9Call::kGetRenderTargetData, D3D9Call::kLockRect};
    for (D3D9Call call : failing)
    {
        SCOPED_TRACE(GetD3D9CallName(call));
        const int live = m_Runtime.GetLiveObjectCount();
        m_Runtime.InjectResult(call, E_FAIL);
        // The last byte is checked after the failure: an opaque pixel would have turned the 4 into
        // 255.
        uint8_t pixels[4] = {1, 2, 3, 4};
        EXPECT_FALSE(m_Device->ReadPixels(0, 0, 1, 1, pixels));
        EXPECT_EQ(4, pixels[3]);
        EXPECT_EQ(live, m_Runtime.GetLiveObjectCount());
    }
    uint8_t pixels[4] = {};
    // The columns are 0 to 63, so a rectangle starting at 64 has none of the target's pixels, and
    // one of no width has none anywhere. Both are refused.
    EXPECT_FALSE(m_Device->ReadPixels(kSize, 0, 2, 1, pixels));
    EXPECT_FALSE(m_Device->ReadPixels(0, 0, 0, 1, pixels));
}

TEST_F(GfxDeviceD3D9Test, ReadBackPastTheTargetReadsOnlyItsPixels)
{
    d3d9_checks::CheckReadBackPastTheTarget(*m_Device, kSize);
}

// A colour to clear a target with and the bytes expected back. The clear colour has alpha on top,
// while the bytes run red, green, blue, alpha.
struct ConversionCase
{
    D3DFORMAT format;
    D3DCOLOR cleared;
    uint8_t rgba[4];
};

class GfxDeviceD3D9SixteenBitTest : public GfxDeviceD3D9Test
{
protected:
    void ConfigureAdapter(MemoryAdapter& adapter) override
    {
        // The fixture's SetUp calls this before the device is made, so the formats are listed in
        // time. They are added at the end, which keeps the ones already there.
        adapter.renderTargetFormats.insert(adapter.renderTargetFormats.end(),
                                           {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5});
    }
};

TEST_F(GfxDeviceD3D9SixteenBitTest, SixteenBitTargetsReadBackWithEachChannelAtTheTopOfItsByte)
{
    // A channel loses its low bits and is read back with zeros in their place. Five bits turn 255
    // into 31 * 8 = 248, and six turn it into 63 * 4 = 252. 15 keeps only 1 of its 5-bit steps and
    // reads as 8. Alpha 0x7F has its top bit clear, so the single alpha bit is 0.
    const ConversionCase cases[] = {
        {D3DFMT_R5G6B5, 0xFFFFFFFFu, {248, 252, 248, 255}},
        {D3DFMT_R5G6B5, 0x00FF8040u, {248, 128, 64, 255}},
        {D3DFMT_X1R5G5B5, 0x00FF8040u, {248, 128, 64, 255}},
        // One alpha bit: a set bit reads as opaque.
        {D3DFMT_A1R5G5B5, 0x80FF8040u, {248, 128, 64, 255}},
        {D3DFMT_A1R5G5B5, 0x7F0F0F0Fu, {8, 8, 8, 0}},
    };
    IDirect3DDevice9& device = *GetD3DDevice();
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.format << " " << std::hex << c.cleared);
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(D3D_OK, device.CreateRenderTarget(4, 4, c.format, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr));
        ASSERT_EQ(D3D_OK, device.SetRenderTarget(0, target));
        // The whole target gets one colour, so the choice of pixel 1, 1 and the order of the rows
        // do not affect the result.
        ASSERT_EQ(D3D_OK, device.Clear(0, nullptr, D3DCLEAR_TARGET, c.cleared, 1.0f, 0));
        uint8_t pixels[4] = {};
        EXPECT_TRUE(m_Device->ReadPixels(1, 1, 1, 1, pixels));
        // The bytes are turned into int for the message, since a stream would print them as
        // characters.
        EXPECT_EQ(0, std::memcmp(c.rgba, pixels, 4))
            << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3]);
        uint8_t rgb[3] = {};
        ImageReference image(1, 1, 3, kTexFormatRGB24, rgb);
        EXPECT_TRUE(m_Device->ReadbackImage(image, 1, 1, 1, 1, 0, 0));
        // The image has no alpha, so only the first three expected bytes are compared.
        EXPECT_EQ(0, std::memcmp(c.rgba, rgb, 3));
        target->Release();
    }
}
} // namespace
