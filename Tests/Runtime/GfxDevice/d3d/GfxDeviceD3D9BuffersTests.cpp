/*
 * Checks how meshes become Direct3D 9 vertex declarations, buffers, draw calls and texture stage
 * states. Except for the first test, which builds declaration elements with no device, the tests
 * run the device on a runtime that records its calls, and compare those records as lines of text.
 * A mesh goes from a VertexStreams description through UpdateVertexData and UpdateIndexData into
 * buffers, and is then drawn between BeginFrame and EndFrame. The call record is shared and keeps
 * growing, so a test clears it just before the step it wants to observe. Meshes belong to the test
 * and go back through DeleteVBO.
 */
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/d3d/D3DVertexDeclarations.h"

#include <cstring>

using namespace d3d9;

namespace
{
// One channel mask with the elements it must produce. Rows of plain ints let a single vector
// comparison cover the number of elements, their order and their fields.
struct ElementCase
{
    const char* name;
    VertexChannelMask mask;
    // Offset, type, usage and usage index of each element.
    std::vector<std::vector<int>> elements;
};

TEST(D3DVertexDeclarationsTest, ElementsPackThePresentChannelsInChannelOrder)
{
    // Offsets are running sums of the sizes of the channels before: position takes 12 bytes, so
    // colour starts at 12, its 4 bytes put the first uv set at 16, and 8 more put the second at
    // 24. An absent channel leaves no gap, as the last case shows with uv1 directly after the
    // normal. The usage index names the uv set itself, not its rank among those present, so uv1
    // alone still has index 1.
    const ElementCase cases[] = {
        {"position", kVertexMaskPosition, {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}}},
        {"position, colour, both uv sets",
         kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV | kVertexMaskUV1,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
          {16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
          {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1}}},
        {"every channel",
         kVertexMaskAll,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
          {24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
          {28, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
          {36, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
          {44, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TANGENT, 0}}},
        {"uv1 without uv keeps its own set",
         kVertexMaskNormal | kVertexMaskUV1,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0}, {12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1}}},
    };
    for (const ElementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One slot more than there are channels: with the full mask the end marker still has to
        // fit.
        D3DVERTEXELEMENT9 elements[kVertexChannelCount + 1];
        const int count = BuildVertexElements(c.mask, elements);
        std::vector<std::vector<int>> built;
        for (int i = 0; i < count; ++i)
        {
            // The stream is left out of the expected rows, so it is checked here: the channels are
            // interleaved in stream 0.
            EXPECT_EQ(0, elements[i].Stream);
            built.push_back({elements[i].Offset, elements[i].Type, elements[i].Usage, elements[i].UsageIndex});
        }
        EXPECT_EQ(c.elements, built);
        // The returned count leaves out the marker, so the marker sits at index count. Direct3D
        // finds the end of a declaration by its stream number 0xFF.
        EXPECT_EQ(0xFF, elements[count].Stream) << "the end marker follows";
    }
}

// Meshes of four positions (x is the vertex number) with the given indices.
class GfxDeviceD3D9BuffersTest : public GfxDeviceD3D9Test
{
protected:
    // Uploads the vertices first and then the indices from one description. The usage is set
    // before the upload because it decides how the vertex buffer is created: a dynamic mesh gets a
    // default-pool buffer, others a managed one. Strides stay unset, which means tightly packed
    // positions, 4 x 12 = 48 bytes. The caller has to delete the returned mesh.
    VBO* MakeMesh(const void* indices, int bytesPerIndex, int indexCount, VBOUsage usage = kVBOUsageDefault)
    {
        VBO* vbo = m_Device->CreateVBO();
        vbo->SetUsage(usage);
        VertexStreams streams;
        streams.channels[kVertexChannelPosition] = m_Positions;
        streams.vertexCount = 4;
        streams.indices = const_cast<void*>(indices);
        streams.bytesPerIndex = bytesPerIndex;
        streams.indexCount = indexCount;
        vbo->UpdateVertexData(streams);
        vbo->UpdateIndexData(streams);
        return vbo;
    }

    // Filters the record by kind of call, keeping the order, and leaves it in place. The result
    // therefore reaches back to the last ClearCalls, including calls made while a mesh was
    // created.
    std::vector<std::string> CallsOf(D3D9Call call)
    {
        std::vector<std::string> lines;
        for (const D3D9CallRecord& record : m_Runtime.GetCalls())
        {
            if (record.call == call)
                lines.push_back(Line(record.call, record.first, record.second, record.third));
        }
        return lines;
    }

    // The x of vertex v is float v * 3, so float 9 is 3; the mapping test relies on this.
    float m_Positions[12] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    ChannelBinding m_Binding;
};

// One mesh, one draw of part of it, and the call or the log text that must come out.
struct MeshDrawCase
{
    const char* name;
    std::vector<uint32_t> indices;
    int bytesPerIndex;
    // A byte offset, not an index number: it has to be divided by bytesPerIndex to get the start
    // index the device takes.
    uint32_t firstIndexByte;
    uint32_t indexCount;
    bool strip;
    // Counts for lists. A strip's triangles follow from indexCount instead, which the strip case
    // shows by passing 9 here.
    uint32_t triangleCount;
    // Empty when nothing is drawn.
    std::string draw;
    const char* log;
};

TEST_F(GfxDeviceD3D9BuffersTest, MeshesDrawTheirIndexRangeAsTheDeviceCountsIt)
{
    // The numbers in an expected line are the primitive type, the triangle count and the start
    // index. Byte 6 of 2-byte indices is index 3, and so is byte 12 of 4-byte ones. Five strip
    // indices make 5 - 2 = 3 triangles. The two refused draws miss by one: index 4 where the
    // vertices end at 3, and a range from index 1 (byte 2) of three indices, which would end at 4
    // while the mesh has 3.
    const MeshDrawCase cases[] = {
        {"a list from byte 6 starts at index 3",
         {0, 1, 2, 2, 1, 3},
         2,
         6,
         3,
         false,
         1,
         Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 1, 3),
         ""},
        {"a strip draws indices - 2 triangles",
         {0, 1, 2, 3, 0, 1},
         2,
         0,
         5,
         true,
         9,
         Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLESTRIP, 3, 0),
         ""},
        {"32-bit indices count in 4 bytes",
         {0, 1, 2, 3, 2, 1},
         4,
         12,
         3,
         false,
         1,
         Line(D3D9Call::kDrawIndexedPrimitive, D3DPT_TRIANGLELIST, 1, 3),
         ""},
        {"an index past the vertices", {0, 1, 4}, 2, 0, 3, false, 1, "", "Mesh index 4 points past its 4 vertices"},
        {"a range past the indices", {0, 1, 2}, 2, 2, 3, false, 1, "", "is outside the mesh's 3 indices"},
    };
    ASSERT_TRUE(m_Device->BeginFrame());
    for (const MeshDrawCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Raw bytes hold the indices in either width, packed as the mesh expects them.
        std::vector<uint8_t> bytes(c.indices.size() * static_cast<size_t>(c.bytesPerIndex));
        for (size_t i = 0; i < c.indices.size(); ++i)
        {
            if (c.bytesPerIndex == 4)
                std::memcpy(&bytes[i * 4], &c.indices[i], 4);
            else
            {
                // The indices in the table are at most 4, so narrowing them loses nothing.
                const uint16_t index = static_cast<uint16_t>(c.indices[i]);
                std::memcpy(&bytes[i * 2], &index, 2);
            }
        }
        VBO* vbo = MakeMesh(bytes.data(), c.bytesPerIndex, static_cast<int>(c.indices.size()));
        // Drops the calls of the upload. The log capture also starts after it, so an expected
        // message has to come from the draw.
        m_Runtime.ClearCalls();
        LogCapture log;
        vbo->Draw(m_Binding, c.firstIndexByte, c.indexCount, c.strip, c.triangleCount, 4, 0);
        const std::vector<std::string> draws = CallsOf(D3D9Call::kDrawIndexedPrimitive);
        // An empty draw text stands for an empty list: the refused draw must not reach the runtime
        // at all, rather than reach it and fail.
        EXPECT_EQ(c.draw.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.draw}, draws);
        if (!c.draw.empty())
        {
            EXPECT_EQ(D3D_OK, m_Runtime.GetCalls().back().result);
        }
        EXPECT_TRUE(log.Contains(c.log)) << log.GetText();
        m_Device->DeleteVBO(vbo);
    }
    m_Device->EndFrame();
}

TEST_F(GfxDeviceD3D9BuffersTest, MeshesKeepTheirBuffersUntilTheSizeChangesAndShareDeclarations)
{
    // The first mesh uses all six indices, 12 bytes, and the second the first three, 6 bytes. Both
    // have positions only, so they share one channel mask and with it one declaration.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    VBO* first = MakeMesh(indices, 2, 6);
    VBO* second = MakeMesh(indices, 2, 3);
    EXPECT_EQ(1u, CallsOf(D3D9Call::kCreateVertexDeclaration).size()) << "one declaration per channel mask";
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kCreateIndexBuffer, 12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16),
                                        Line(D3D9Call::kCreateIndexBuffer, 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16)}),
              CallsOf(D3D9Call::kCreateIndexBuffer));
    m_Runtime.ClearCalls();
    // A second upload of the same sizes: 4 vertices and 6 indices of 2 bytes. It must refill the
    // existing buffers, so no create call may show up.
    VertexStreams streams;
    streams.channels[kVertexChannelPosition] = m_Positions;
    streams.vertexCount = 4;
    streams.indices = const_cast<uint16_t*>(indices);
    streams.indexCount = 6;
    first->UpdateVertexData(streams);
    first->UpdateIndexData(streams);
    EXPECT_TRUE(CallsOf(D3D9Call::kCreateVertexBuffer).empty());
    EXPECT_TRUE(CallsOf(D3D9Call::kCreateIndexBuffer).empty());
    // Three vertices need 36 bytes instead of 48. A smaller size also makes a new buffer; the old
    // one is not kept for being large enough.
    streams.vertexCount = 3;
    first->UpdateVertexData(streams);
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kCreateVertexBuffer, 36, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED)}),
              CallsOf(D3D9Call::kCreateVertexBuffer));
    m_Device->DeleteVBO(first);
    m_Device->DeleteVBO(second);
}

TEST_F(GfxDeviceD3D9BuffersTest, DynamicMeshesLoseTheirVerticesBeforeAResetAndMakeThemAgain)
{
    const uint16_t indices[3] = {0, 1, 2};
    // The dynamic mesh is made first, so its vertex buffer is the front entry of the create calls
    // checked below.
    VBO* dynamic = MakeMesh(indices, 2, 3, kVBOUsageDynamic);
    VBO* managed = MakeMesh(indices, 2, 3);
    VBO* deleted = MakeMesh(indices, 2, 3, kVBOUsageDynamic);
    EXPECT_EQ(Line(D3D9Call::kCreateVertexBuffer, 48, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT),
              CallsOf(D3D9Call::kCreateVertexBuffer).front());
    // A deleted buffer is no longer the device's to give back.
    m_Device->DeleteVBO(deleted);
    // Direct3D 9 refuses to reset a device while default-pool resources are alive, so the device
    // has to give them up beforehand. Managed resources survive a reset, which is why the managed
    // mesh keeps its vertices.
    m_Device->ReleaseD3DDefaultPoolResources();
    EXPECT_TRUE(dynamic->IsVertexBufferLost());
    EXPECT_FALSE(managed->IsVertexBufferLost());
    VertexStreams mapped;
    // A lost buffer has no memory to map. The call reports that by returning false, and no unmap
    // follows.
    EXPECT_FALSE(dynamic->MapVertexStreams(mapped));

    VertexStreams streams;
    streams.channels[kVertexChannelPosition] = m_Positions;
    streams.vertexCount = 4;
    m_Runtime.ClearCalls();
    // A vertex upload is what ends the lost state: the buffer is made and filled again from the
    // caller's data.
    dynamic->UpdateVertexData(streams);
    EXPECT_FALSE(dynamic->IsVertexBufferLost());
    ASSERT_TRUE(dynamic->MapVertexStreams(mapped));
    EXPECT_EQ(12, mapped.strides[kVertexChannelPosition]);
    // Float 9 is the x of vertex 3, so the new buffer holds the whole upload and not just its
    // start.
    EXPECT_EQ(3.0f, static_cast<const float*>(mapped.channels[kVertexChannelPosition])[9]);
    dynamic->UnmapVertexStreams();
    // The newest lock has to discard. This lets a driver hand out fresh memory instead of waiting
    // for draws that still read the old contents.
    EXPECT_EQ(Line(D3D9Call::kLock, D3DRTYPE_VERTEXBUFFER, D3DLOCK_DISCARD, 0), CallsOf(D3D9Call::kLock).back());
    m_Device->DeleteVBO(dynamic);
    m_Device->DeleteVBO(managed);
}

TEST_F(GfxDeviceD3D9BuffersTest, EachUnitReadsTheCoordinateSetItsBindingFeedsIt)
{
    const uint16_t indices[3] = {0, 1, 2};
    // The mesh has positions only. The coordinate-set states expected below therefore follow the
    // binding, not the channels the mesh holds.
    VBO* vbo = MakeMesh(indices, 2, 3);
    ASSERT_TRUE(m_Device->BeginFrame());
    // Settle every unit on set 0 first; then only the units whose set changes are sent.
    m_Binding.Bind(kChannelSourceTexCoord, kBindTargetTexCoord0);
    m_Binding.Bind(kChannelSourceTexCoord, kBindTargetTexCoord0 + 1);
    m_Binding.Bind(kChannelSourceTexCoord, kBindTargetTexCoord0 + 2);
    vbo->Draw(m_Binding, 0, 3, false, 1, 4, 0);
    // Without clearing, the bindings of the first draw would still be there beside the new ones.
    m_Binding.Clear();
    m_Binding.Bind(kChannelSourceTexCoord1, kBindTargetTexCoord0);
    m_Binding.Bind(kChannelSourceTangent, kBindTargetTexCoord0 + 1);
    m_Binding.Bind(kChannelSourceTexCoord1, kBindTargetTexCoord0 + 2);
    // Leaves just the second draw in the record. Units 0 and 2 go from set 0 to set 1 and are
    // sent; unit 1 stays on set 0.
    m_Runtime.ClearCalls();
    vbo->Draw(m_Binding, 0, 3, false, 1, 4, 0);
    // The tangent on unit 1 changes nothing.
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kSetTextureStageState, 0, D3DTSS_TEXCOORDINDEX, 1),
                                        Line(D3D9Call::kSetTextureStageState, 2, D3DTSS_TEXCOORDINDEX, 1)}),
              CallsOf(D3D9Call::kSetTextureStageState));
    m_Device->EndFrame();
    m_Device->DeleteVBO(vbo);
}

TEST_F(GfxDeviceD3D9BuffersTest, ImmediateDrawsGiveEveryUnitWithoutGenerationItsOwnSetBack)
{
    const uint16_t indices[3] = {0, 1, 2};
    VBO* vbo = MakeMesh(indices, 2, 3);
    ASSERT_TRUE(m_Device->BeginFrame());
    // Draws one immediate quad and returns the stage states it sent. Clearing first keeps each
    // result to its own quad.
    const auto quad = [this]()
    {
        m_Runtime.ClearCalls();
        m_Device->ImmediateBegin(kPrimitiveQuads);
        // Bit 0 of i is x and bit 1 is y, which gives the corners (0,0), (1,0), (0,1) and (1,1).
        for (int i = 0; i < 4; ++i)
            m_Device->ImmediateVertex(static_cast<float>(i & 1), static_cast<float>(i >> 1), 0.0f);
        m_Device->ImmediateEnd();
        return CallsOf(D3D9Call::kSetTextureStageState);
    };
    // The first quad has to send all eight units, although a unit reading its own set is also
    // Direct3D's default: the device does not take the default for granted.
    std::vector<std::string> everyUnit;
    for (uint32_t unit = 0; unit < 8; ++unit)
        everyUnit.push_back(Line(D3D9Call::kSetTextureStageState, unit, D3DTSS_TEXCOORDINDEX, unit));
    EXPECT_EQ(everyUnit, quad());
    // Then units 0 and 2 read set 1 for a buffer draw and unit 1 generates
    // sphere-map coordinates: the next quad gives 0 and 2 their own back.
    m_Binding.Bind(kChannelSourceTexCoord1, kBindTargetTexCoord0);
    m_Binding.Bind(kChannelSourceTexCoord1, kBindTargetTexCoord0 + 2);
    vbo->Draw(m_Binding, 0, 3, false, 1, 4, 0);
    const float value[4] = {};
    // Direct3D keeps the generation mode in the same D3DTSS_TEXCOORDINDEX state as the set number.
    // Giving unit 1 its own set back would therefore switch its sphere mapping off, so the quad
    // must leave that unit out.
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, Matrix4x4f().SetIdentity(), -1, value);
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kSetTextureStageState, 0, D3DTSS_TEXCOORDINDEX, 0),
                                        Line(D3D9Call::kSetTextureStageState, 2, D3DTSS_TEXCOORDINDEX, 2)}),
              quad());
    // Settled: the next quad sends none.
    EXPECT_EQ(std::vector<std::string>{}, quad());
    m_Device->EndFrame();
    m_Device->DeleteVBO(vbo);
}

// Meshes hold colours red byte first; the declaration reads D3DCOLOR, blue
// byte first, so the buffer must hold them swapped, interleaved or not.
TEST_F(GfxDeviceD3D9BuffersTest, MeshColoursReachTheBufferAsD3DColors)
{
    // 12 bytes of position and 4 of colour, 16 in all: the same layout the packed vertex buffer
    // has, so its size and offsets can also be used on the drawn bytes.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    // Each colour byte grows by one per vertex, so a colour taken from the wrong vertex shows up
    // as well as swapped bytes.
    const Vertex interleaved[3] = {{{0.0f, 0.0f, 0.0f}, {0x10, 0x20, 0x30, 0x40}},
                                   {{1.0f, 0.0f, 0.0f}, {0x11, 0x21, 0x31, 0x41}},
                                   {{0.0f, 1.0f, 0.0f}, {0x12, 0x22, 0x32, 0x42}}};
    const uint16_t indices[3] = {0, 1, 2};
    for (const bool separate : {false, true})
    {
        SCOPED_TRACE(separate ? "separate channels" : "one interleaved array");
        float positions[3][3];
        uint8_t colors[3][4];
        for (int v = 0; v < 3; ++v)
        {
            std::memcpy(positions[v], interleaved[v].position, sizeof(positions[v]));
            std::memcpy(colors[v], interleaved[v].color, sizeof(colors[v]));
        }
        VertexStreams streams;
        streams.channels[kVertexChannelPosition] =
            separate ? positions[0] : const_cast<float*>(interleaved[0].position);
        streams.channels[kVertexChannelColor] = separate ? colors[0] : const_cast<uint8_t*>(interleaved[0].color);
        // A stride of 0 stands for tightly packed data, which fits the separate arrays. The
        // interleaved array has to give its real step of 16 bytes.
        streams.strides[kVertexChannelPosition] = separate ? 0 : sizeof(Vertex);
        streams.strides[kVertexChannelColor] = separate ? 0 : sizeof(Vertex);
        streams.vertexCount = 3;
        streams.indices = const_cast<uint16_t*>(indices);
        streams.indexCount = 3;
        VBO* vbo = m_Device->CreateVBO();
        vbo->UpdateVertexData(streams);
        vbo->UpdateIndexData(streams);
        ASSERT_TRUE(m_Device->BeginFrame());
        m_Binding.Bind(kChannelSourceColor, kBindTargetColor);
        vbo->Draw(m_Binding, 0, 3, false, 1, 3, 0);
        m_Device->EndFrame();
        m_Device->DeleteVBO(vbo);
        // The runtime's state keeps the drawn bytes, so they can be read after the mesh is
        // deleted. Three vertices make 48 bytes.
        ASSERT_EQ(3 * sizeof(Vertex), State().drawnVertices.size());
        for (int v = 0; v < 3; ++v)
        {
            D3DCOLOR color = 0;
            std::memcpy(&color, State().drawnVertices.data() + v * sizeof(Vertex) + 12, sizeof(color));
            // A D3DCOLOR is 0xAARRGGBB, so red 0x10, green 0x20, blue 0x30 and alpha 0x40 read as
            // 0x40102030. Each vertex adds one to all four bytes: vertex 2 gives 0x42122232.
            EXPECT_EQ(0x40102030u + 0x01010101u * uint32_t(v), color) << "vertex " << v;
        }
    }
}

// The same meshes on an adapter whose highest vertex index is 65535, the most that 16 bits can
// hold.
class GfxDeviceD3D9SixteenBitIndexTest : public GfxDeviceD3D9BuffersTest
{
protected:
    void ConfigureAdapter(MemoryAdapter& adapter) override { adapter.caps.MaxVertexIndex = 0xFFFF; }
};

TEST_F(GfxDeviceD3D9SixteenBitIndexTest, MeshesWith32BitIndicesAreRefusedWithALogLine)
{
    // The values would fit in 16 bits. The mesh is refused for the width of its indices, not for
    // what they contain.
    const uint32_t indices[3] = {0, 1, 2};
    // Opened before the mesh is made, because the message comes with the upload and not with the
    // draw.
    LogCapture log;
    VBO* vbo = MakeMesh(indices, 4, 3);
    EXPECT_TRUE(log.Contains("d3d: mesh with 32-bit indices not drawn: the adapter draws indices up to 65535 only"));
    EXPECT_TRUE(CallsOf(D3D9Call::kCreateIndexBuffer).empty());
    ASSERT_TRUE(m_Device->BeginFrame());
    m_Runtime.ClearCalls();
    vbo->Draw(m_Binding, 0, 3, false, 1, 4, 0);
    // The refused mesh must not leave even a state change behind, so the whole record is checked
    // and not just the draw calls.
    EXPECT_TRUE(m_Runtime.GetCalls().empty());
    m_Device->EndFrame();
    m_Device->DeleteVBO(vbo);
}
} // namespace
