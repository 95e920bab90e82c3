// GUI texture rectangles gathered into shared draws, as a recording device
// sees them: which chunks are drawn, with what, in what order.
#include "Runtime/Camera/RenderLayers/GUITextureBatch.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
class GUITextureBatchTest : public testing::Test
{
protected:
    GUITextureBatchTest()
    {
        m_Shader = GetGUITexture2DShader();
        m_First = MakeTexture();
        m_Second = MakeTexture();
    }

    ~GUITextureBatchTest() override
    {
        m_Sheets.clear();
        DestroyObject(m_First);
        DestroyObject(m_Second);
        ReleaseGUIMaterials();
    }

    Texture2D* MakeTexture()
    {
        Texture2D* texture = CreateObject<Texture2D>();
        texture->InitTexture(8, 8, kTexFormatRGBA32, false, 1);
        return texture;
    }

    // A sheet as a GUI texture builds it: the GUI shader's, showing texture.
    PropertySheet& MakeSheet(Texture2D& texture)
    {
        m_Sheets.push_back(m_Shader->MakeProperties());
        m_Sheets.back()->SetTexture(FastPropertyName("_MainTex"), &texture);
        return *m_Sheets.back();
    }

    GUITextureBatch::Setup SetupFor(PropertySheet& sheet, Shader* shader = nullptr, int passCount = 1)
    {
        GUITextureBatch::Setup setup;
        setup.shader = shader != nullptr ? shader : m_Shader;
        setup.passCount = passCount;
        setup.sheet = &sheet;
        return setup;
    }

    // Rectangle i: one pixel wide at x = i.
    static NinePartGrid GridAt(int i)
    {
        const float x = float(i);
        return {{x, x, x + 1, x + 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    }

    // The dynamic buffer's chunk calls in order, without the releases.
    std::vector<std::string> ChunkCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& call : m_Device->GetCalls())
        {
            if (call.rfind("GetChunk", 0) == 0 || call.rfind("DrawChunk", 0) == 0)
                calls.push_back(call);
        }
        return calls;
    }

    // The sheet the shader read its passes from last.
    PropertySheet* CurrentSheet() const { return m_Shader->GetParsedShader()->GetCurrentSheet(); }

    const RecordingDynamicVBO& VBO() const { return static_cast<RecordingDynamicVBO&>(*m_Device->GetDynamicVBO()); }

    ScopedRecordingDevice m_Device;
    // The passes read the sheets, as in the player.
    ScopedPropertySheetScopes m_Scopes;
    Shader* m_Shader = nullptr;
    Texture2D* m_First = nullptr;
    Texture2D* m_Second = nullptr;
    std::vector<std::unique_ptr<PropertySheet>> m_Sheets;
};

struct DrawnVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(DrawnVertex) == 24);

// A run of one set-up is written into chunks with room for the rectangles
// the caller expects, at most 4 096 each, and each chunk is drawn once with
// every rectangle's indices moved to its own vertices, in the order added.
TEST_F(GUITextureBatchTest, ARunOfOneSetUpIsDrawnInChunksOfItsRectanglesInOrder)
{
    ASSERT_NE(m_Shader, nullptr);
    const int most = GUITextureBatch::kMaxRectangles;
    ASSERT_EQ(most, 4096);
    struct Case
    {
        int expected;
        int count;
        // The rectangles of each chunk and the room it was opened with.
        std::vector<std::pair<int, int>> chunks;
    };
    const Case cases[] = {
        {1, 1, {{1, 1}}},
        {3, 3, {{3, 3}}},
        {most, most, {{most, most}}},
        {most + 1, most + 1, {{most, most}, {1, 1}}},
        // More than expected: a chunk for the rest, one at a time.
        {2, 4, {{2, 2}, {1, 1}, {1, 1}}},
        // Fewer: the chunk is drawn with what was written.
        {5, 2, {{2, 5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " of " << c.expected);
        m_Device->ClearCalls();
        GUITextureBatch batch(c.expected);
        // Every rectangle its own sheet and colour: the colour rides in the
        // vertices and equal sheets share a draw.
        for (int i = 0; i < c.count; ++i)
            batch.Add(SetupFor(MakeSheet(*m_First)), GridAt(i), {uint8_t(i), 0, 0, 255});
        EXPECT_EQ(batch.GetPendingCount(), c.chunks.back().first);
        batch.Flush();
        EXPECT_EQ(batch.GetPendingCount(), 0);

        std::vector<std::string> expected;
        for (const auto& [rectangles, room] : c.chunks)
        {
            expected.push_back(FormatString("GetChunk 0xd %d %d mode 0", room * 16, room * 54));
            expected.push_back(FormatString("DrawChunk 0xd %d %d mode 0", rectangles * 16, rectangles * 54));
        }
        EXPECT_EQ(ChunkCalls(), expected);
        // The last rectangle's sheet stays current, as after drawing it alone.
        EXPECT_EQ(CurrentSheet(), m_Sheets.back().get());

        // The last chunk: the last rectangles added.
        const int first = c.count - c.chunks.back().first;
        const std::vector<DrawnVertex> vertices = VBO().GetVerticesAs<DrawnVertex>();
        const std::vector<uint16_t> indices = VBO().GetIndices();
        ASSERT_EQ(vertices.size(), size_t(c.count - first) * 16);
        ASSERT_EQ(indices.size(), size_t(c.count - first) * 54);
        for (size_t r = 0; r < vertices.size() / 16; ++r)
        {
            const int i = first + int(r);
            EXPECT_EQ(vertices[r * 16].x, float(i));
            EXPECT_EQ(vertices[r * 16 + 15].x, float(i + 1));
            EXPECT_EQ(vertices[r * 16 + 7].color, (ColorRGBA32{uint8_t(i), 0, 0, 255}));
            // The first triangle of each rectangle: its corner, the vertex
            // above, the one to the right.
            EXPECT_EQ(indices[r * 54], r * 16);
            EXPECT_EQ(indices[r * 54 + 1], r * 16 + 4);
            EXPECT_EQ(indices[r * 54 + 53], r * 16 + 15);
        }
        m_Sheets.clear();
    }
}

// Whatever cannot share the draw ends the run, so each rectangle still
// shows with its own sheet in its place in the order.
TEST_F(GUITextureBatchTest, ASheetThatShowsOtherwiseEndsTheRun)
{
    const FastPropertyName mainTex("_MainTex");
    struct Case
    {
        const char* what;
        // The middle one of three rectangles; the outer two show the first
        // texture.
        std::function<PropertySheet&()> middle;
        bool shared;
    };
    const Case cases[] = {
        {"a sheet of its own with the same values", [this]() -> PropertySheet& { return MakeSheet(*m_First); }, true},
        {"another texture", [this]() -> PropertySheet& { return MakeSheet(*m_Second); }, false},
        {"the same texture scaled",
         [&]() -> PropertySheet&
         {
             PropertySheet& sheet = MakeSheet(*m_First);
             sheet.SetTextureScale(mainTex, 0.5f, 1.0f);
             return sheet;
         },
         false},
        {"an extra value",
         [&]() -> PropertySheet&
         {
             PropertySheet& sheet = MakeSheet(*m_First);
             sheet.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
             return sheet;
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Device->ClearCalls();
        PropertySheet& middle = c.middle();
        {
            // Leaving the scope draws what is still gathered.
            GUITextureBatch batch(3);
            batch.Add(SetupFor(MakeSheet(*m_First)), GridAt(0), {255, 255, 255, 255});
            batch.Add(SetupFor(middle), GridAt(1), {255, 255, 255, 255});
            batch.Add(SetupFor(MakeSheet(*m_First)), GridAt(2), {255, 255, 255, 255});
        }
        if (c.shared)
        {
            EXPECT_EQ(ChunkCalls(),
                      (std::vector<std::string>{"GetChunk 0xd 48 162 mode 0", "DrawChunk 0xd 48 162 mode 0"}));
        }
        else
        {
            // Three draws, the middle one on its own with its sheet; each
            // new chunk has room for the rectangles still expected.
            const std::string drawn = "DrawChunk 0xd 16 54 mode 0";
            EXPECT_EQ(ChunkCalls(),
                      (std::vector<std::string>{"GetChunk 0xd 48 162 mode 0", drawn, "GetChunk 0xd 32 108 mode 0",
                                                drawn, "GetChunk 0xd 16 54 mode 0", drawn}));
        }
        EXPECT_EQ(VBO().GetVerticesAs<DrawnVertex>().back().x, 3.0f);
        m_Sheets.clear();
    }
}

// With several passes each rectangle goes through all of them before the
// next one starts: its own chunk drawn once per pass.
TEST_F(GUITextureBatchTest, AShaderOfSeveralPassesDrawsEachRectangleThroughAllOfThem)
{
    Material* twoPasses = Material::CreateMaterialFromShaderText(
        "Shader \"Two\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }", 0);
    ASSERT_NE(twoPasses, nullptr);
    PropertySheet& sheet = MakeSheet(*m_First);
    {
        GUITextureBatch batch(4);
        for (int i = 0; i < 3; ++i)
            batch.Add(SetupFor(sheet, twoPasses->GetShader(), 2), GridAt(i), {255, 255, 255, 255});
        // A one-pass rectangle does not join a two-pass one either.
        batch.Add(SetupFor(sheet), GridAt(3), {255, 255, 255, 255});
    }
    const std::string drawn = "DrawChunk 0xd 16 54 mode 0";
    const std::vector<std::string> expected = {
        "GetChunk 0xd 64 216 mode 0", drawn, drawn, "GetChunk 0xd 48 162 mode 0", drawn, drawn,
        "GetChunk 0xd 32 108 mode 0", drawn, drawn, "GetChunk 0xd 16 54 mode 0",  drawn};
    EXPECT_EQ(ChunkCalls(), expected);
    Shader* shader = twoPasses->GetShader();
    DestroyObject(twoPasses);
    DestroyObject(shader);
}

// Drawing leaves the matrices as it found them; with nothing gathered it
// does not reach the device at all.
TEST_F(GUITextureBatchTest, DrawingLeavesTheMatricesAndAnEmptyBatchDrawsNothing)
{
    m_Device->ClearCalls();
    GUITextureBatch batch(1);
    batch.Flush();
    EXPECT_TRUE(m_Device->GetCalls().empty());

    Matrix4x4f projection = kIdentityMatrix4x4f;
    projection.data[0] = 3.0f;
    m_Device->SetProjectionMatrix(projection);
    batch.Add(SetupFor(MakeSheet(*m_First)), GridAt(0), {255, 255, 255, 255});
    batch.Flush();
    EXPECT_EQ(m_Device->CountCalls("DrawChunk 0xd 16 54"), 1);
    EXPECT_EQ(m_Device->CountCalls("PushMatrices"), m_Device->CountCalls("PopMatrices"));
    EXPECT_EQ(m_Device->GetProjectionMatrix(), projection);
}
} // namespace
