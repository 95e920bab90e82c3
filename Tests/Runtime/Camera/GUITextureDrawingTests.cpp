// GUI texture quads as the dynamic buffer receives them.
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One recorded vertex as the tests read it back: position, colour and texture coordinates, 12 + 4
// + 8 bytes. The order of the fields has to match what the drawing code writes, or the colour
// checks would compare other bytes.
struct DrawnVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
// Catches padding or an added field, but not two fields of equal size trading places.
static_assert(sizeof(DrawnVertex) == 24);

// The tint goes into every vertex in the byte order the device reads its
// vertex colours, for the plain quad and for the nine parts of a bordered
// one.
TEST(GUITextureDrawing, TheTintReachesEveryVertexInTheDevicesByteOrder)
{
    ScopedRecordingDevice device;
    Texture2D* texture = CreateObject<Texture2D>();
    texture->InitTexture(8, 8, kTexFormatRGBA32, false, 1);
    // Four different values, so a channel in the wrong place can't pass unnoticed.
    const ColorRGBA32 tint{10, 20, 30, 40};
    for (const bool swap : {false, true})
    {
        for (const int border : {0, 2})
        {
            SCOPED_TRACE(testing::Message()
                         << (swap ? "red and blue exchanged" : "red first") << ", border " << border);
            // Set before the draw, because the order is applied as the vertices are written.
            GetGraphicsCaps().swapVertexColorBytes = swap;
            DrawGUITexture({0, 0, 64, 64}, texture, border, border, border, border, tint, nullptr);
            const auto& vbo = static_cast<RecordingDynamicVBO&>(*device->GetDynamicVBO());
            const std::vector<DrawnVertex> vertices = vbo.GetVerticesAs<DrawnVertex>();
            // Without borders the quad has its four corners; with them the nine parts share a 4 x
            // 4 grid of 16 vertices.
            ASSERT_EQ(vertices.size(), border == 0 ? 4u : 16u);
            // Only red and blue trade places: 10, 20, 30, 40 becomes 30, 20, 10, 40.
            const ColorRGBA32 expected = swap ? ColorRGBA32{30, 20, 10, 40} : tint;
            for (const DrawnVertex& vertex : vertices)
                EXPECT_EQ(vertex.color, expected);
        }
    }
    // The loop ends with the flag true, and the caps are global: left so, later tests would get
    // exchanged colours.
    GetGraphicsCaps().swapVertexColorBytes = false;
    DestroyObject(texture);
    ReleaseGUIMaterials();
}

// The component's colour follows the same byte order: its sixteen vertices
// carry "m_Color" in bytes, red and blue exchanged where the device wants.
TEST(GUITextureDrawing, AGUITextureWritesItsColourInTheDevicesByteOrder)
{
    ScopedRecordingDevice device;
    RenderManagerFixture fixture;
    fixture.manager.SetWindowRect({0, 0, 64, 64});
    Camera* camera = fixture.Add("camera").camera;
    // Render is called directly below, not through a camera's layer, so the current camera is set
    // by hand.
    fixture.manager.SetCurrentCamera(camera);
    Texture2D* texture = CreateObject<Texture2D>();
    texture->InitTexture(8, 8, kTexFormatRGBA32, false, 1);
    GameObject* gameObject = MakeGameObjectWithTransform("Tinted");
    GUITexture* element = CreateObject<GUITexture>();
    element->ResetToDefaults();
    element->SetPixelInset({0, 0, 16, 16});
    gameObject->AttachComponent(*element);
    element->SetTexture(texture);
    element->SetColor({0.2f, 0.4f, 0.6f, 0.8f});
    for (const bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "red and blue exchanged" : "red first");
        GetGraphicsCaps().swapVertexColorBytes = swap;
        // Forgets the first round's calls, so its draw can't satisfy the check in the second.
        device->ClearCalls();
        element->Render(nullptr, "");
        // Nine parts of two triangles each take 9 x 6 = 54 indices.
        EXPECT_TRUE(device->HasCall("DrawChunk 0xd 16 54"));
        const auto& vbo = static_cast<RecordingDynamicVBO&>(*device->GetDynamicVBO());
        const std::vector<DrawnVertex> vertices = vbo.GetVerticesAs<DrawnVertex>();
        ASSERT_EQ(vertices.size(), 16u);
        // The float colour times 255: 0.2, 0.4, 0.6 and 0.8 give 51, 102, 153 and 204.
        const ColorRGBA32 expected = swap ? ColorRGBA32{153, 102, 51, 204} : ColorRGBA32{51, 102, 153, 204};
        for (const DrawnVertex& vertex : vertices)
            EXPECT_EQ(vertex.color, expected);
    }
    GetGraphicsCaps().swapVertexColorBytes = false;
    fixture.manager.SetCurrentCamera(nullptr);
    DestroyObject(gameObject);
    // Changes to the element set wait for a draw, and none follows here, so the element's removal
    // is applied by hand.
    GetGUIElementSet().ApplyPending();
    DestroyObject(texture);
    ReleaseGUIMaterials();
}
} // namespace
