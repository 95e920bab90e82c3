/*
 * Draws a red and a blue quad through each kind of vertex storage, namely buffer objects, client
 * arrays and dynamic chunks, and reads a pixel from each half of the frame to see what was drawn.
 * TwoQuadMesh::Streams describes the mesh, MakeFilledVBO copies or points a VBO at it, and DrawVBO
 * draws and returns both halves. The hasVBO capability decides the kind of VBO at creation, so
 * tests switch it before creating one. Other tests cover refused indices, draw statistics, mapping
 * and the device's caching of array state.
 */
#include "Runtime/GfxDevice/opengl/VBOGL.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLDrawFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr ColorRGBA32 kRed = {255, 0, 0, 255};
constexpr ColorRGBA32 kBlue = {0, 0, 255, 255};
// Differs from both mesh colours in alpha as well, so an untouched half cannot be mistaken for a
// drawn one.
constexpr ColorRGBA32 kCleared = {0, 0, 0, 0};

// Two quads over the frame, the left one red and the right one blue, as a
// mesh keeps them: separate position and colour arrays and a triangle list.
struct TwoQuadMesh
{
    float positions[8][3] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0},
                             {0, -1, 0},  {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
    ColorRGBA32 colors[8] = {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue};
    std::vector<uint16_t> indices16 = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::vector<uint32_t> indices32 = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

    // The result points into this mesh and copies nothing, so the mesh must outlive any VBO that
    // draws from it in place. Edits to the arrays before filling are seen through it.
    VertexStreams Streams(int bytesPerIndex)
    {
        VertexStreams streams;
        streams.channels[kVertexChannelPosition] = positions;
        streams.channels[kVertexChannelColor] = colors;
        streams.vertexCount = 8;
        streams.bytesPerIndex = bytesPerIndex;
        streams.indices = bytesPerIndex == 4 ? static_cast<void*>(indices32.data()) : indices16.data();
        // Fixed at the full list. A test that shortens an index vector has to lower this count
        // itself.
        streams.indexCount = 12;
        return streams;
    }
};

// The left and right halves of the frame.
using Halves = std::pair<ColorRGBA32, ColorRGBA32>;

size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Binds position and colour for the draws and keeps the VBOs it made, so that TearDown can delete
// them through the device.
class VBOGLTest : public GfxDeviceGLDrawTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLDrawTest::SetUp();
        m_Binding.Bind(kChannelSourceVertex, kBindTargetVertex);
        m_Binding.Bind(kChannelSourceColor, kBindTargetColor);
    }

    void TearDown() override
    {
        // Deletion goes through the device and so comes before the base fixture's TearDown. A test
        // that deletes a VBO itself must first take it out of m_VBOs, or it would be deleted
        // twice.
        for (VBO* vbo : m_VBOs)
            m_Device->DeleteVBO(vbo);
        GfxDeviceGLDrawTest::TearDown();
    }

    VBO* MakeFilledVBO(const VertexStreams& streams)
    {
        // The kind of VBO is settled here from the current capabilities, and it keeps that kind if
        // they change later.
        VBO* vbo = m_Device->CreateVBO();
        m_VBOs.push_back(vbo);
        vbo->UpdateVertexData(streams);
        vbo->UpdateIndexData(streams);
        return vbo;
    }

    // The quads meet in the middle of the frame, and these two points lie on either side of that
    // seam.
    Halves ReadHalves() { return {ReadPixel(8, 16), ReadPixel(24, 16)}; }

    // The start is a byte offset, not an index number: with 32-bit indices, starting at the
    // seventh index means 24.
    Halves DrawVBO(VBO& vbo, uint32_t firstIndexByte = 0, uint32_t indexCount = 12)
    {
        BeginQuad();
        vbo.Draw(m_Binding, firstIndexByte, indexCount, false, indexCount / 3, 8, 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GL().GetError());
        return ReadHalves();
    }

    ChannelBinding m_Binding;
    std::vector<VBO*> m_VBOs;
};

TEST_F(VBOGLTest, BufferClientAndDynamicDrawsOfOneMeshReadBackTheSamePixels)
{
    TwoQuadMesh mesh;
    const Halves expected = {kRed, kBlue};

    EXPECT_EQ(expected, DrawVBO(*MakeFilledVBO(mesh.Streams(2)))) << "16-bit indices in buffer objects";
    EXPECT_EQ(expected, DrawVBO(*MakeFilledVBO(mesh.Streams(4)))) << "32-bit indices in buffer objects";

    GetGraphicsCaps().hasVBO = false;
    VBO* inPlace = MakeFilledVBO(mesh.Streams(2));
    // Makes sure the switch took effect; otherwise the next draw would test buffer objects once
    // more.
    EXPECT_EQ(nullptr, dynamic_cast<BufferVBOGL*>(inPlace));
    EXPECT_EQ(expected, DrawVBO(*inPlace)) << "client arrays in place";
    VBO* copied = m_Device->CreateVBO();
    m_VBOs.push_back(copied);
    // Has to be set before the vertices are filled in, since that is when the copy is needed.
    copied->SetOwnsCopy(true);
    {
        TwoQuadMesh temporary;
        copied->UpdateVertexData(temporary.Streams(4));
        copied->UpdateIndexData(mesh.Streams(4));
        // If the VBO still read this memory, all corners would fall on one point and neither
        // colour would appear. The indices come from the outer mesh, which lives on.
        std::memset(temporary.positions, 0, sizeof(temporary.positions));
    }
    EXPECT_EQ(expected, DrawVBO(*copied)) << "client arrays copied";
    GetGraphicsCaps().hasVBO = m_SavedCaps.hasVBO;

    DynamicVBO& dynamic = *m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(
        dynamic.GetChunk(kVertexMaskPosition | kVertexMaskColor, 8, 12, kDrawIndexedTriangles, &vertices, &indices));
    ASSERT_NE(nullptr, indices);
    // A chunk interleaves its channels: 12 bytes of position, then 4 of colour, 16 per vertex.
    // Vertex 3 starts at byte 48 and its colour at byte 60.
    for (int v = 0; v < 8; ++v)
    {
        std::memcpy(static_cast<uint8_t*>(vertices) + v * 16, mesh.positions[v], 12);
        std::memcpy(static_cast<uint8_t*>(vertices) + v * 16 + 12, &mesh.colors[v], 4);
    }
    // Twelve 16-bit indices take 24 bytes.
    std::memcpy(indices, mesh.indices16.data(), 24);
    // Closing the chunk states how many vertices and indices were really written, and must come
    // before DrawChunk.
    dynamic.ReleaseChunk(8, 12);
    BeginQuad();
    dynamic.DrawChunk(m_Binding);
    EXPECT_EQ(expected, ReadHalves()) << "dynamic chunk";
    EXPECT_EQ(GLenum(GL_NO_ERROR), GL().GetError());
}

TEST_F(VBOGLTest, DrawsCountTheirTrianglesAndDrawOnlyTheirRange)
{
    TwoQuadMesh mesh;
    VBO* vbo = MakeFilledVBO(mesh.Streams(4));
    m_Device->GetStats().ResetFrame();
    // Skips the six 4-byte indices of the red quad and draws the six of the blue one, which make
    // two triangles.
    EXPECT_EQ((Halves{kCleared, kBlue}), DrawVBO(*vbo, 6 * 4, 6));
    const GfxDeviceStats::FrameCounters& frame = m_Device->GetStats().GetFrame();
    EXPECT_EQ(1, frame.drawCalls);
    EXPECT_EQ(2, frame.triangles);
    // The statistic is the vertex count passed to the draw, not the four vertices the blue quad
    // uses.
    EXPECT_EQ(8, frame.vertices);
}

TEST_F(VBOGLTest, BadIndicesAreRefusedWithALogLineAndNeverDrawn)
{
    struct Case
    {
        const char* what;
        uint32_t badIndex;
        uint32_t firstIndexByte;
        uint32_t indexCount;
        const char* message;
    };
    // With 8 vertices, 7 is the last valid index. Byte 12 is index 6, and twelve more from there
    // would end at 18 of 12; byte 1 falls inside a 2-byte index. The range cases write index 0,
    // which is valid, so only the range is at fault.
    const Case cases[] = {
        {"an index past the vertices", 8, 0, 12, "points past its 8 vertices"},
        {"a huge index", 0xFFFFu, 0, 12, "points past its 8 vertices"},
        {"a range past the indices", 0, 2 * 6, 12, "outside the mesh's 12 indices"},
        {"a range splitting an index", 0, 1, 3, "outside the mesh's 12 indices"},
    };
    for (const bool clientArrays : {false, true})
    {
        GetGraphicsCaps().hasVBO = !clientArrays;
        for (const Case& c : cases)
        {
            TwoQuadMesh mesh;
            // Slot 4 belongs to the red quad. The blue quad's indices stay valid, yet neither half
            // may be drawn, because a draw is refused as a whole.
            mesh.indices16[4] = uint16_t(c.badIndex);
            VBO* vbo = MakeFilledVBO(mesh.Streams(2));
            LogCapture log;
            EXPECT_EQ((Halves{kCleared, kCleared}), DrawVBO(*vbo, c.firstIndexByte, c.indexCount))
                << c.what << (clientArrays ? " (client arrays)" : "");
            EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        }
    }

    // Indices checked once per fill: refilling the vertices so that they fit draws again.
    GetGraphicsCaps().hasVBO = m_SavedCaps.hasVBO;
    TwoQuadMesh mesh;
    // Must happen before Streams is called, which takes the address of the vector's data.
    mesh.indices16 = {0, 1, 2, 0, 2, 3};
    VertexStreams fewVertices = mesh.Streams(2);
    fewVertices.indexCount = 6;
    // Indices 2 and 3 now lie past the filled vertices. DrawVBO still passes a count of 8, so the
    // refusal has to rest on what was filled in, not on that argument.
    fewVertices.vertexCount = 2;
    VBO* vbo = MakeFilledVBO(fewVertices);
    {
        LogCapture log;
        EXPECT_EQ((Halves{kCleared, kCleared}), DrawVBO(*vbo, 0, 6));
        DrawVBO(*vbo, 0, 6);
        // Two refused draws leave one message, so the result of the check is kept between them.
        EXPECT_EQ(1u, CountOccurrences(log.GetText(), "points past")) << log.GetText();
    }
    fewVertices.vertexCount = 4;
    // Only the vertices are filled again. The earlier refusal must not outlive this, as indices 0
    // to 3 fit four vertices.
    vbo->UpdateVertexData(fewVertices);
    EXPECT_EQ(kRed, DrawVBO(*vbo, 0, 6).first);
}

TEST_F(VBOGLTest, BuffersWithoutIndicesAndEmptyChunksDrawNothing)
{
    TwoQuadMesh mesh;
    VertexStreams noIndices = mesh.Streams(2);
    noIndices.indices = nullptr;
    noIndices.indexCount = 0;
    // The counters are not reset again before they are read, so the zero draw calls below cover
    // both the VBO without indices and the dynamic chunk.
    m_Device->GetStats().ResetFrame();
    EXPECT_EQ((Halves{kCleared, kCleared}), DrawVBO(*MakeFilledVBO(noIndices)));

    DynamicVBO& dynamic = *m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // No vertex count asked for still gives room for 8.
    ASSERT_TRUE(
        dynamic.GetChunk(kVertexMaskPosition | kVertexMaskColor, 0, 0, kDrawIndexedTriangles, &vertices, &indices));
    // With no indices asked for there is no index memory to write to.
    EXPECT_EQ(nullptr, indices);
    std::memset(vertices, 0, 8 * 16);
    // The chunk has vertices, but an indexed mode with 0 indices has nothing to draw.
    dynamic.ReleaseChunk(8, 0);
    BeginQuad();
    dynamic.DrawChunk(m_Binding);
    EXPECT_EQ(0, m_Device->GetStats().GetFrame().drawCalls);

    // A second open chunk is refused while one is open.
    ASSERT_TRUE(dynamic.GetChunk(kVertexMaskPosition, 4, 0, kDrawQuads, &vertices, &indices));
    LogCapture log;
    EXPECT_FALSE(dynamic.GetChunk(kVertexMaskPosition, 4, 0, kDrawQuads, &vertices, &indices));
    // A refusal also clears the caller's pointer, which still held the memory of the open chunk.
    EXPECT_EQ(nullptr, vertices);
    EXPECT_TRUE(log.Contains("another one is open"));
    // Closes the chunk that is still open, with nothing in it, so the device's dynamic VBO is not
    // left blocked.
    dynamic.ReleaseChunk(0, 0);
}

// A dynamic chunk whose indices reach past its vertices is refused whole,
// wherever the bad index sits and however many indices there are.
TEST_F(VBOGLTest, DynamicChunksIndexingPastTheirVerticesAreNeverDrawn)
{
    struct Case
    {
        const char* what;
        int vertexCount;
        int indexCount;
        // Where the index under test goes and what it is; the others are 0.
        int at;
        uint16_t index;
        bool drawn;
    };
    // The odd counts and the places at or just before the end would expose a scan that takes
    // several indices at a time and misses the rest. With 65536 vertices the largest 16-bit index,
    // 65535, is still valid, so that count must not be cut down to 16 bits.
    const Case cases[] = {
        {"the last vertex, at the end of an odd count", 8, 17, 16, 7, true},
        {"one past the vertices, at the end of an odd count", 8, 17, 16, 8, false},
        {"one past the vertices, before the odd end", 8, 17, 15, 8, false},
        {"one past the vertices, last of seven", 8, 7, 6, 8, false},
        {"one past the vertices, first of many", 8, 1000, 0, 8, false},
        {"the largest index in the middle", 8, 1000, 500, 0xFFFF, false},
        {"a single index", 1, 1, 0, 1, false},
        {"every vertex 16-bit indices reach", 65536, 3, 1, 0xFFFF, true},
    };
    DynamicVBO& dynamic = *m_Device->GetDynamicVBO();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(kVertexMaskPosition, c.vertexCount, c.indexCount, kDrawIndexedTriangles, &vertices,
                                     &indices));
        // All vertices are the same point, so no pixel could show a difference. The test goes by
        // the draw call counter and the log instead.
        std::memset(vertices, 0, size_t(c.vertexCount) * 12);
        std::fill(indices, indices + c.indexCount, uint16_t(0));
        indices[c.at] = c.index;
        // Opened before the chunk is released, so the message is caught whether releasing or
        // drawing reports it.
        LogCapture log;
        dynamic.ReleaseChunk(c.vertexCount, c.indexCount);
        m_Device->GetStats().ResetFrame();
        BeginQuad();
        dynamic.DrawChunk(m_Binding);
        EXPECT_EQ(m_Device->GetStats().GetFrame().drawCalls, c.drawn ? 1 : 0);
        EXPECT_EQ(log.Contains("indexes past its vertices"), !c.drawn) << log.GetText();
    }
}

TEST_F(VBOGLTest, DynamicStripAndQuadChunksCoverTheFrame)
{
    // Both arrays hold the same four corners in the order their mode needs: a strip zigzags
    // between the sides, a quad goes round its edge.
    const float strip[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    const float quad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    ChannelBinding positionOnly;
    positionOnly.Bind(kChannelSourceVertex, kBindTargetVertex);
    DynamicVBO& dynamic = *m_Device->GetDynamicVBO();
    for (const auto& [mode, corners] : {std::pair{kDrawTriangleStrip, &strip}, std::pair{kDrawQuads, &quad}})
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(kVertexMaskPosition, 4, 0, mode, &vertices, &indices));
        // Both corner arrays are 4 x 3 floats, 48 bytes, so the size of one serves for both.
        std::memcpy(vertices, corners, sizeof(strip));
        dynamic.ReleaseChunk(4, 0);
        BeginQuad();
        const float white[4] = {1, 1, 1, 1};
        // The chunk carries no colours, so the quad takes the device's current colour.
        m_Device->SetColor(white);
        m_Device->GetStats().ResetFrame();
        dynamic.DrawChunk(positionOnly);
        EXPECT_EQ((Halves{{255, 255, 255, 255}, {255, 255, 255, 255}}), ReadHalves()) << mode;
        // A strip of four vertices gives 4 - 2 = 2 triangles, and one quad counts as two.
        EXPECT_EQ(2, m_Device->GetStats().GetFrame().triangles) << mode;
    }
}

TEST_F(VBOGLTest, MappedStreamsRewriteTheVerticesInPlace)
{
    TwoQuadMesh mesh;
    VBO* vbo = MakeFilledVBO(mesh.Streams(2));
    VertexStreams mapped;
    ASSERT_TRUE(vbo->MapVertexStreams(mapped));
    ASSERT_NE(nullptr, mapped.channels[kVertexChannelColor]);
    // A channel the mesh was filled without comes back as null, so callers must check before
    // writing.
    EXPECT_EQ(nullptr, mapped.channels[kVertexChannelNormal]);
    EXPECT_EQ(8, mapped.vertexCount);
    // The channels share one interleaved block: 12 bytes of position and 4 of colour make 16 from
    // one vertex to the next.
    EXPECT_EQ(16, mapped.GetStride(kVertexChannelColor));
    // Positions are written again along with the colours, so the result does not depend on old
    // contents surviving the mapping.
    for (int v = 0; v < 8; ++v)
    {
        std::memcpy(static_cast<uint8_t*>(mapped.channels[kVertexChannelPosition]) + v * 16, mesh.positions[v], 12);
        std::memcpy(static_cast<uint8_t*>(mapped.channels[kVertexChannelColor]) + v * 16, &kBlue, 4);
    }
    // GL does not allow drawing from a buffer that is still mapped, so this has to come before the
    // draw.
    vbo->UnmapVertexStreams();
    EXPECT_EQ((Halves{kBlue, kBlue}), DrawVBO(*vbo));
}

TEST_F(VBOGLTest, ClientArraySwitchesAreCachedAcrossDraws)
{
    TwoQuadMesh mesh;
    VBO* vbo = MakeFilledVBO(mesh.Streams(2));
    DrawVBO(*vbo);
    // The arrays stay enabled after the draw, which lets a following draw with the same needs skip
    // the switches.
    EXPECT_EQ(1, GetInteger(GL_VERTEX_ARRAY));
    EXPECT_EQ(1, GetInteger(GL_COLOR_ARRAY));
    EXPECT_EQ(0, GetInteger(GL_NORMAL_ARRAY));

    // An immediate draw turns the arrays off; the next buffer draw turns them on again.
    BeginQuad();
    DrawQuad({0, 255, 0, 255});
    EXPECT_EQ(0, GetInteger(GL_VERTEX_ARRAY));
    // If the immediate draw had not updated the device's record, this draw would take the arrays
    // for enabled and show nothing of the mesh.
    EXPECT_EQ((Halves{kRed, kBlue}), DrawVBO(*vbo));
}

// A draw asking for the same arrays as the draw before switches nothing,
// unless the capabilities changed which arrays there are in between.
TEST_F(VBOGLTest, ArraysThatCapabilitiesBringInAreSwitchedAtTheNextDraw)
{
    TwoQuadMesh mesh;
    VBO* vbo = MakeFilledVBO(mesh.Streams(2));
    // With no texture coordinate sets reported, this draw has none to switch off.
    GetGraphicsCaps().maxTexCoords = 0;
    EXPECT_EQ((Halves{kRed, kBlue}), DrawVBO(*vbo));
    // Left on behind the device's back in a set it was told is not there.
    GL().ClientActiveTexture(GL_TEXTURE0);
    GL().TexCoordPointer(2, GL_FLOAT, 0, mesh.positions);
    GL().EnableClientState(GL_TEXTURE_COORD_ARRAY);

    // Brings set 0 back. The draw still needs just position and colour, but now it also has to
    // switch off the array left on above.
    GetGraphicsCaps().maxTexCoords = m_SavedCaps.maxTexCoords;
    EXPECT_EQ((Halves{kRed, kBlue}), DrawVBO(*vbo));
    // The texture coordinate switch belongs to the selected client texture unit, so set 0 is
    // selected before asking.
    GL().ClientActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(0, GetInteger(GL_TEXTURE_COORD_ARRAY));
}

// The device skips pointing an array again at the place it already reads
// from; every draw must still read its own buffer, layout and memory.
TEST_F(VBOGLTest, EachDrawReadsItsOwnVerticesWhateverWasDrawnBefore)
{
    TwoQuadMesh plain;
    TwoQuadMesh swapped;
    for (ColorRGBA32& color : swapped.colors)
        color = color == kRed ? kBlue : kRed;
    // The same quads with normals between position and colour: the colours
    // sit at another offset, with another stride.
    TwoQuadMesh widened;
    float normals[8][3] = {};
    VertexStreams widenedStreams = widened.Streams(2);
    widenedStreams.channels[kVertexChannelNormal] = normals;

    VBO* first = MakeFilledVBO(plain.Streams(2));
    VBO* second = MakeFilledVBO(swapped.Streams(2));
    GetGraphicsCaps().hasVBO = false;
    VBO* client = MakeFilledVBO(swapped.Streams(2));
    // Restoring the capability does not change the VBO just made, which goes on drawing from
    // client memory.
    GetGraphicsCaps().hasVBO = m_SavedCaps.hasVBO;

    struct Step
    {
        const char* what;
        VBO* vbo;
        Halves expected;
    };
    // Each step expects the opposite colours of the one before it, so a pointer left over from the
    // previous draw shows up as swapped halves.
    const Step steps[] = {
        {"first buffer", first, {kRed, kBlue}},
        {"second buffer", second, {kBlue, kRed}},
        {"first buffer again", first, {kRed, kBlue}},
        {"client memory", client, {kBlue, kRed}},
        {"first buffer after client memory", first, {kRed, kBlue}},
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.expected, DrawVBO(*step.vbo)) << step.what;

    // A buffer made after a deletion (a driver may hand the deleted name out
    // again), then refilled with another layout.
    m_VBOs.erase(std::find(m_VBOs.begin(), m_VBOs.end(), first));
    m_Device->DeleteVBO(first);
    VBO* remade = MakeFilledVBO(swapped.Streams(2));
    EXPECT_EQ((Halves{kBlue, kRed}), DrawVBO(*remade)) << "buffer made after a deletion";
    // Only the vertices are replaced, and the indices stay from the first fill. The new colours
    // are in the plain order, so reading with the old layout or old data cannot give the expected
    // halves.
    remade->UpdateVertexData(widenedStreams);
    EXPECT_EQ((Halves{kRed, kBlue}), DrawVBO(*remade)) << "same buffer refilled with a wider layout";
}
} // namespace
