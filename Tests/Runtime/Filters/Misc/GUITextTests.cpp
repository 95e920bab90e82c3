/*
 * Checks where a GUI text lands on the screen, first by its computed rectangle and then by the
 * pixels it draws. The rectangle tests need only a window size, a transform and a font, and pass
 * no camera. The OpenGL tests render a frame into a texture and read single pixels back, so an
 * error of one pixel shows. One more test loads older stored layouts, whose conversion depends on
 * the font in use. Both fixtures build the same scene object with a text on it and take it down
 * again.
 */
#include "Runtime/Filters/Misc/GUIText.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The default font source is a plain function without arguments, so the font it hands out has to
// be kept in a static.
Font* s_DefaultFont = nullptr;
Font* TestDefaultFont()
{
    return s_DefaultFont;
}

// A 640 x 480 player window and a GUI text on a game object of its own.
class GUITextTest : public testing::Test
{
protected:
    GUITextTest()
    {
        m_Fixture.manager.SetWindowRect({0, 0, 640, 480});
        m_GameObject = MakeGameObjectWithTransform("Counter");
        m_Text = CreateObject<GUIText>();
        m_Text->ResetToDefaults();
        m_GameObject->AttachComponent(*m_Text);
    }
    ~GUITextTest() override
    {
        DestroyObject(m_GameObject);
        // The source and the pointer outlive the fixture, while the font belongs to the test body.
        // Left in place, they would hand a later test a font that is gone.
        SetDefaultFontSource(nullptr);
        s_DefaultFont = nullptr;
    }

    void InstallDefaultFont(Font& font)
    {
        s_DefaultFont = &font;
        SetDefaultFontSource(&TestDefaultFont);
    }

    RenderManagerFixture m_Fixture;
    GameObject* m_GameObject = nullptr;
    GUIText* m_Text = nullptr;
};

TEST_F(GUITextTest, APixelCorrectTextSitsOnWholePixelsOfTheWindow)
{
    FontPtr font = MakePixelFont();
    m_Text->SetFont(font->GetInstanceID());
    m_Text->SetText("AB");
    m_GameObject->GetComponent<Transform>()->SetLocalPosition({0.5f, 0.5f, 0});
    m_Text->SetPixelOffset({0.4f, 0});
    // 320.4 rounds to 320; the block reaches one line (16 pixels) down.
    EXPECT_EQ(m_Text->GetScreenRect(nullptr), (Rectf{320, 224, 18, 16}));
    // Halves round up on both axes: 320.5 becomes 321, and 239.5 becomes 240, so the block still
    // starts at 240 - 16 = 224.
    m_Text->SetPixelOffset({0.5f, -0.5f});
    EXPECT_EQ(m_Text->GetScreenRect(nullptr), (Rectf{321, 224, 18, 16}));
}

TEST_F(GUITextTest, AScaledTextIsAFractionOfTheScreen)
{
    FontPtr font = MakePixelFont();
    m_Text->SetFont(font->GetInstanceID());
    m_Text->SetPixelCorrect(false);
    m_Text->SetText("B");
    m_GameObject->GetComponent<Transform>()->SetLocalPosition({0.25f, 0.5f, 0});
    m_GameObject->GetComponent<Transform>()->SetLocalScale({2, 1, 1});
    // B is 10 pixels: 1 unit at a tenth, times 0.05 x 2 of the screen's
    // width; the block is one line of 16 pixels high.
    const Rectf rect = m_Text->GetScreenRect(nullptr);
    // The position is a fraction of the window, 0.25 x 640 = 160. The width is 1 x 0.1 x 640 = 64,
    // and the height, whose scale is 1, comes to 38.4.
    EXPECT_FLOAT_EQ(rect.x, 160);
    EXPECT_FLOAT_EQ(rect.width, 64);
    EXPECT_FLOAT_EQ(rect.height, 1.6f * 0.05f * 480);
}

TEST_F(GUITextTest, EmptyTextOrNoFontHasAnEmptyRectangle)
{
    // Here both text and font are missing; the second check has a text but no font to measure it
    // with.
    EXPECT_EQ(m_Text->GetScreenRect(nullptr), (Rectf{0, 0, 0, 0}));
    m_Text->SetText("A");
    EXPECT_EQ(m_Text->GetScreenRect(nullptr), (Rectf{0, 0, 0, 0}));
    // Capturing starts only now, so the message has to appear during the font lookup below.
    LogCapture log;
    EXPECT_EQ(m_Text->GetFontAndMaterial().font, nullptr);
    EXPECT_TRUE(log.Contains("Couldn't load default font!"));
}

TEST_F(GUITextTest, OlderLayoutsAreConverted)
{
    FontPtr font = MakeGridFont(20);
    // The text has no font of its own, so the conversion takes the line spacing from the default
    // font, which must be installed before loading.
    InstallDefaultFont(*font);
    struct Case
    {
        int version;
        float read;
        bool pixelCorrect;
    };
    // Older versions stored the spacing as extra pixels: 2 on a font line of 20 becomes 1 + 2 / 20
    // = 1.1. Version 1 also reads back as not pixel correct, although the object written was pixel
    // correct. Version 3 keeps both values as stored.
    for (const Case& c : {Case{2, 1.1f, true}, Case{1, 1.1f, false}, Case{3, 2.0f, true}})
    {
        SCOPED_TRACE(c.version);
        ObjectPtr<GUIText> written = CreateOwnedObject<GUIText>(0, kCreateObjectUnregistered);
        written->ResetToDefaults();
        written->SetLineSpacing(2);
        TypeTree tree;
        BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
        // Only the version number changes; the fields and bytes stay those of the current layout.
        tree.m_Version = c.version;
        ObjectPtr<Object> object = LoadStoredObject(GUIText::kClassID, tree, WriteObject(*written), false);
        GUIText* read = ObjectCast<GUIText>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_FLOAT_EQ(read->GetLineSpacing(), c.read);
        EXPECT_EQ(read->GetPixelCorrect(), c.pixelCorrect);
    }
}

// A camera with a GUI layer drawing into a 640 x 480 target through a real
// OpenGL device with no display; glyphs drawn plain white on black.
class GUITextGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked before the fixture is used.
        if (HasFatalFailure())
            return;
        fixture->manager.SetWindowRect({0, 0, 640, 480});
        RenderManagerFixture::Shot& shot = fixture->Add("camera");
        shot.camera->SetClearFlags(Camera::kClearSolidColor);
        shot.camera->SetBackgroundColor({0, 0, 0, 1});
        m_Target = CreateObject<RenderTexture>();
        m_Target->ResetToDefaults();
        m_Target->SetWidth(640);
        m_Target->SetHeight(480);
        m_Target->SetIsPowerOfTwo(false);
        shot.camera->SetTargetTexture(m_Target->GetInstanceID());
        shot.gameObject->AttachComponent(*CreateObject<GUILayer>());
        // The pass ignores any texture and fills the whole quad with one colour, so the edges of
        // the glyph quad can be probed exactly.
        m_White =
            Material::CreateMaterialFromShaderText("Shader \"White\" { SubShader { Pass { Color (1,1,1,1) } } }", 0);
        m_GameObject = MakeGameObjectWithTransform("Counter");
        m_Text = CreateObject<GUIText>();
        m_Text->ResetToDefaults();
        m_GameObject->AttachComponent(*m_Text);
        m_Text->SetMaterial(m_White->GetInstanceID());
    }

    void TearDown() override
    {
        // The text goes first and the element set is brought up to date before the camera and its
        // layer go. The target outlives the camera that draws into it, and the shader is fetched
        // through the material, so it has to go before the material.
        DestroyObject(m_GameObject);
        GetGUIElementSet().ApplyPending();
        fixture->Destroy("camera");
        DestroyObject(m_Target);
        DestroyObject(m_White->GetShader());
        DestroyObject(m_White);
        OffscreenGLTest::TearDown();
    }

    ColorRGBA32 Read(int x, int y)
    {
        // ReadPixel reads from the active target, so the texture is made active for the read and
        // released again afterwards.
        RenderTexture::SetActive(m_Target);
        const ColorRGBA32 pixel = ReadPixel(x, y);
        RenderTexture::SetActive(nullptr);
        return pixel;
    }
    bool IsWhite(int x, int y)
    {
        const ColorRGBA32 pixel = Read(x, y);
        return pixel.r > 250 && pixel.g > 250 && pixel.b > 250;
    }
    bool IsRed(int x, int y)
    {
        const ColorRGBA32 pixel = Read(x, y);
        // The low limits on green and blue keep a white glyph pixel from passing as red.
        return pixel.r > 250 && pixel.g < 5 && pixel.b < 5;
    }

    RenderTexture* m_Target = nullptr;
    Material* m_White = nullptr;
    GameObject* m_GameObject = nullptr;
    GUIText* m_Text = nullptr;
};

TEST_F(GUITextGLTest, APixelCorrectTextLandsOnThePixelsOfItsScreenPoint)
{
    FontPtr font = MakePixelFont();
    m_Text->SetFont(font->GetInstanceID());
    m_Text->SetText("A");
    m_GameObject->GetComponent<Transform>()->SetLocalPosition({0.5f, 0.5f, 0});
    // Half a pixel of offset rounds away: the glyph still starts at 320.
    m_Text->SetPixelOffset({0.4f, -0.4f});
    RenderFrame();
    // The 8 x 12 glyph hangs from (320, 240): columns 320 to 327, rows 228
    // to 239.
    struct Probe
    {
        int x, y;
        bool white;
    };
    // Three probes lie inside the quad, at two opposite corners and near the middle. The other
    // four lie one pixel outside its left, right, top and bottom edges, so a shift by one pixel in
    // any direction fails.
    const Probe probes[] = {{320, 239, true},  {327, 228, true},  {323, 233, true}, {319, 239, false},
                            {328, 239, false}, {320, 240, false}, {320, 227, false}};
    for (const Probe& probe : probes)
        EXPECT_EQ(IsWhite(probe.x, probe.y), probe.white) << probe.x << ", " << probe.y;
}

// GUI textures below and above a text in the drawing order: the text shows
// over the one below it and under the one above it.
TEST_F(GUITextGLTest, ATextKeepsItsPlaceBetweenGUITextures)
{
    FontPtr font = MakePixelFont();
    m_Text->SetFont(font->GetInstanceID());
    m_Text->SetText("A");
    m_GameObject->GetComponent<Transform>()->SetLocalPosition({0.5f, 0.5f, 0});
    Texture2D* red = CreateObject<Texture2D>();
    red->InitTexture(4, 4, kTexFormatARGB32, false, 1);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
            red->SetPixel(0, x, y, {1, 0, 0, 1});
    }
    red->Apply();
    // The glyph covers columns 320 to 327 and rows 228 to 239: the square
    // below covers all of it, the one above its left half.
    GameObject* below = MakeGameObjectWithTransform("Below");
    GameObject* above = MakeGameObjectWithTransform("Above");
    const struct
    {
        GameObject* gameObject;
        float z;
        Rectf inset;
    } squares[] = {{below, -1, {300, 210, 40, 40}}, {above, 1, {320, 220, 4, 30}}};
    for (const auto& square : squares)
    {
        Transform* transform = square.gameObject->GetComponent<Transform>();
        // With position and scale zero in x and y, the pixel inset alone places the square; z only
        // sets the drawing order around the text, which stays at 0.
        transform->SetLocalPosition({0, 0, square.z});
        transform->SetLocalScale({0, 0, 0});
        GUITexture* element = CreateObject<GUITexture>();
        element->ResetToDefaults();
        element->SetPixelInset(square.inset);
        square.gameObject->AttachComponent(*element);
        element->SetTexture(red);
    }
    RenderFrame();
    // The probe at (327, 228) is glyph over the lower square, and (305, 215) is the lower square
    // alone. At (320, 239) and (323, 233) the upper square covers the glyph; a text drawn last
    // would make them white.
    EXPECT_TRUE(IsWhite(327, 228));
    EXPECT_TRUE(IsRed(305, 215));
    EXPECT_TRUE(IsRed(320, 239));
    EXPECT_TRUE(IsRed(323, 233));
    // The elements go, and the set drops them, before the texture they show is destroyed.
    DestroyObject(below);
    DestroyObject(above);
    GetGUIElementSet().ApplyPending();
    DestroyObject(red);
    ReleaseGUIMaterials();
}
} // namespace
