/*
 * Draws with grab and offscreen passes on a GL device and reads pixels back to see which picture a
 * later pass samples. Tests build a material from shader text, fill a target with a known colour,
 * run the special pass through SetPass, change the target, then draw a quad with the next pass.
 * FakePassHost supplies the camera, object and frame that the passes ask for. An offscreen pass
 * leaves its own texture active until the pending callback runs, so that callback must come before
 * anything is expected of the old target. The last two tests use GrabPass directly to check
 * texture sizes, pooling and the border size.
 */
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassRenderHost.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLDrawFixture.h"
#include "Tests/Support/ObjectPtr.h"

#include <optional>

namespace
{
// Stands for the render loop: one camera and one object, both untransformed,
// so the object's quad over -1..1 covers the whole target.
class FakePassHost final : public PassRenderHost
{
public:
    std::optional<PassCamera> GetDrawingCamera() const override { return camera; }
    std::optional<Matrix4x4f> GetDrawnObjectMatrix() const override { return objectMatrix; }
    Object* GetDrawnRendererComponent() const override { return nullptr; }
    int GetRenderFrameCount() const override { return frame; }
    void LoadUnitOrthoMatrix() override
    {
        // 0..1 on both axes, near -1, far 100.
        Matrix4x4f ortho = kIdentityMatrix4x4f;
        // Elements 0 and 5 scale and 12 and 13 shift, so x and y become 2v - 1: 0 lands on -1 and
        // 1 lands on 1.
        ortho.data[0] = 2.0f;
        ortho.data[5] = 2.0f;
        // Near is at z = 1 and gives (-2 - 99) / 101 = -1; far is at z = -100 and gives (200 - 99)
        // / 101 = 1.
        ortho.data[10] = -2.0f / 101.0f;
        ortho.data[12] = -1.0f;
        ortho.data[13] = -1.0f;
        ortho.data[14] = -99.0f / 101.0f;
        GetGfxDevice().SetProjectionMatrix(ortho);
        GetGfxDevice().LoadIdentityWorld();
    }

    // Tests change the camera id and the frame to make a grab count as new, and empty objectMatrix
    // to stand outside an object's draw.
    std::optional<PassCamera> camera = PassCamera{1, kIdentityMatrix4x4f, kIdentityMatrix4x4f};
    std::optional<Matrix4x4f> objectMatrix = kIdentityMatrix4x4f;
    int frame = 1;
};

// Installs the fake host for each test and owns the materials, shaders and textures made through
// its helpers, so tests must not destroy those themselves.
class ShaderPassKindsDrawTest : public GfxDeviceGLDrawTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLDrawTest::SetUp();
        SetPassRenderHost(&m_Host);
    }

    void TearDown() override
    {
        // A test may end with an offscreen pass still open. Its callback gives the earlier target
        // back, so it has to run while the objects below are still alive.
        RunPendingPassCallback();
        // The active target may be one of the textures about to be destroyed.
        RenderTexture::SetActive(nullptr);
        for (Object* object : m_Objects)
            DestroyObject(object);
        // The host is a member of this fixture and must not stay installed once the fixture is
        // gone.
        SetPassRenderHost(nullptr);
        SetCurrentShader(nullptr);
        CleanupShaderSystem();
        GetRenderBufferManager().Cleanup();
        GfxDeviceGLDrawTest::TearDown();
    }

    Material& MakeMaterial(const char* shaderText)
    {
        Material* material = Material::CreateMaterialFromShaderText(shaderText, 0);
        // The material is listed ahead of its shader, so it is destroyed first.
        m_Objects.push_back(material);
        m_Objects.push_back(material->GetShader());
        return *material;
    }

    RenderTexture& MakeTarget(int width, int height)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        m_Objects.push_back(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        return *texture;
    }

    // Leaves the target active, and the SetPass calls and clears that follow rely on that.
    void ClearTarget(RenderTexture& target, ColorRGBA color)
    {
        RenderTexture::SetActive(&target);
        m_Device->Clear(true, true, color, 1.0f);
    }

    // The object's quad, untransformed; answers the pixel at (x, y).
    ColorRGBA32 DrawObject(float extent, int x, int y)
    {
        // With identity matrices the vertices are clip coordinates: extent 1 fills the target, and
        // extent 0.5 fills the middle half, which is pixels 4 to 11 of 16. The pass to draw with
        // must already be set.
        m_Device->SetProjectionMatrix(kIdentityMatrix4x4f);
        m_Device->LoadIdentityWorld();
        m_Device->ImmediateBegin(kPrimitiveQuads);
        m_Device->ImmediateVertex(-extent, -extent, 0.0f);
        m_Device->ImmediateVertex(extent, -extent, 0.0f);
        m_Device->ImmediateVertex(extent, extent, 0.0f);
        m_Device->ImmediateVertex(-extent, extent, 0.0f);
        m_Device->ImmediateEnd();
        return ReadPixel(x, y);
    }

    FakePassHost m_Host;
    std::vector<Object*> m_Objects;
};

// Pass 0 is the grab and pass 1 shows the grabbed texture. Culling, depth test and depth writes
// are off in pass 1, so nothing already in the target can hide the quad.
const char kGrabShader[] = "Shader \"Grab\" { SubShader { GrabPass { } Pass { Cull Off ZTest Always ZWrite Off "
                           "SetTexture [_GrabTexture] { combine texture } } } }";
const ColorRGBA kRed{1.0f, 0.0f, 0.0f, 1.0f};
const ColorRGBA kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const ColorRGBA32 kRed32{255, 0, 0, 255};
const ColorRGBA32 kBlue32{0, 0, 255, 255};

// The target is cleared blue after each grab, so a red read-back can only
// come from the copy.
TEST_F(ShaderPassKindsDrawTest, AGrabPassCopiesTheTargetForLaterPassesOncePerFrameAndCamera)
{
    Material& material = MakeMaterial(kGrabShader);
    ASSERT_EQ(2, material.GetPassCount());
    RenderTexture& target = MakeTarget(32, 32);

    ClearTarget(target, kRed);
    EXPECT_FALSE(material.SetPass(0)) << "a grab pass draws no geometry";
    // The copy must leave the target and the full viewport as they were, because the clear and the
    // draw below go straight to them.
    EXPECT_EQ(&target, RenderTexture::GetActive());
    EXPECT_EQ((RectInt{0, 0, 32, 32}), m_Device->GetViewport());
    m_Device->Clear(true, true, kBlue, 1.0f);
    ASSERT_TRUE(material.SetPass(1));
    ExpectColorNear(kRed32, DrawObject(1.0f, 16, 16), "first grab of the frame");

    struct Step
    {
        const char* what;
        InstanceID camera;
        int frame;
        ColorRGBA32 expected;
    };
    // The texture still holds red from the first grab, while the target is blue before each step.
    // Red therefore means that the old copy was kept, and blue that a new one was made.
    const Step steps[] = {
        {"same frame and camera: no new copy", 1, 1, kRed32},
        {"another camera copies again", 2, 1, kBlue32},
        {"the next frame copies again", 2, 2, kBlue32},
    };
    for (const Step& step : steps)
    {
        ClearTarget(target, kBlue);
        m_Host.camera->id = step.camera;
        m_Host.frame = step.frame;
        EXPECT_FALSE(material.SetPass(0)) << step.what;
        // Black is not an expected colour in any step, so a pixel that pass 1 failed to draw
        // cannot be mistaken for a result.
        m_Device->Clear(true, true, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
        ASSERT_TRUE(material.SetPass(1));
        ExpectColorNear(step.expected, DrawObject(1.0f, 16, 16), step.what);
    }
}

// The window as the screen: 32 x 32 pixels, drawn upright.
class WindowHost final : public RenderTextureHost
{
public:
    std::optional<Rectf> GetCurrentCameraPixelRect() const override { return std::nullopt; }
    RectInt GetScreenViewport() const override { return {0, 0, 32, 32}; }
    bool GetScreenInvertProjection() const override { return false; }
};

// The window cannot be sampled; the grab copies its picture, so a later pass
// shows the red left half and the blue right half where they were although
// the window was cleared black in between.
TEST_F(ShaderPassKindsDrawTest, AGrabPassCopiesTheWindowWhenTheWindowIsTheTarget)
{
    WindowHost window;
    SetRenderTextureHost(&window);
    Material& material = MakeMaterial(kGrabShader);
    RenderTexture::SetActive(nullptr);
    m_Device->SetViewport(0, 0, 32, 32);
    m_Device->Clear(true, true, kBlue, 1.0f);
    // The scissor limits the red clear to columns 0 to 15, so columns 16 to 31 stay blue.
    m_Device->SetScissorRect(0, 0, 16, 32);
    m_Device->SetScissorEnabled(true);
    m_Device->Clear(true, false, kRed, 1.0f);
    // Left on, the scissor would also confine the black clear and the later quad to the left half.
    m_Device->SetScissorEnabled(false);

    EXPECT_FALSE(material.SetPass(0));
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the window is the target again";
    EXPECT_EQ((RectInt{0, 0, 32, 32}), m_Device->GetViewport());
    m_Device->Clear(true, true, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    ASSERT_TRUE(material.SetPass(1));
    ExpectColorNear(kRed32, DrawObject(1.0f, 8, 16), "left half");
    ExpectColorNear(kBlue32, ReadPixel(24, 16), "right half");
    SetRenderTextureHost(nullptr);
}

TEST_F(ShaderPassKindsDrawTest, AGrabPassOutsideAnObjectsDrawNeitherCopiesNorPublishes)
{
    Material& material = MakeMaterial(kGrabShader);
    RenderTexture& target = MakeTarget(32, 32);
    ClearTarget(target, kRed);
    // Without an object matrix the pass has no object being drawn. It must then leave both global
    // properties unset and the target in place.
    m_Host.objectMatrix.reset();
    EXPECT_FALSE(material.SetPass(0));
    EXPECT_EQ(nullptr, m_Globals.FindTexEnv(FastPropertyName("_GrabTexture")));
    EXPECT_EQ(nullptr, m_Globals.FindFloat(FastPropertyName("_BorderSize")));
    EXPECT_EQ(&target, RenderTexture::GetActive());
}

// The offscreen picture is green where the object is and the pass's clear
// colour (red) elsewhere; the target stays blue until a later pass samples
// the picture over it.
TEST_F(ShaderPassKindsDrawTest, AnOffscreenPassDrawsIntoItsTextureAndGivesTheTargetBack)
{
    Material& material = MakeMaterial(
        "Shader \"Off\" { SubShader { OffscreenPass { TextureSize 16 ClearColor (1,0,0,1) Cull Off ZTest Always "
        "ZWrite Off Color (0,1,0,1) } Pass { Cull Off ZTest Always ZWrite Off "
        "SetTexture [_OffScreenTexture] { combine texture } } } }");
    RenderTexture& target = MakeTarget(32, 32);
    ClearTarget(target, kBlue);

    // Unlike a grab pass, this one answers true, because the object's geometry is to be drawn into
    // the texture that is now active.
    ASSERT_TRUE(material.SetPass(0));
    RenderTexture* picture = RenderTexture::GetActive();
    ASSERT_NE(nullptr, picture);
    EXPECT_NE(&target, picture);
    EXPECT_EQ(16, picture->GetDataWidth());
    // The quad covers pixels 4 to 11 of the 16 x 16 picture, so (8, 8) lies inside it and (0, 0)
    // outside.
    ExpectColorNear(ColorRGBA32{0, 255, 0, 255}, DrawObject(0.5f, 8, 8), "object in the picture");
    ExpectColorNear(kRed32, ReadPixel(0, 0), "pass clear colour around it");
    EXPECT_TRUE(HasPendingPassCallback());

    // What the render loop does after the object's draw.
    RunPendingPassCallback();
    EXPECT_EQ(&target, RenderTexture::GetActive());
    EXPECT_EQ((RectInt{0, 0, 32, 32}), m_Device->GetViewport());
    ExpectColorNear(kBlue32, ReadPixel(16, 16), "target untouched by the offscreen draw");

    // The 16 pixel picture is stretched over 32 pixels, which puts the green square at 8 to 23:
    // (16, 16) is green and (1, 1) is red.
    ASSERT_TRUE(material.SetPass(1));
    ExpectColorNear(ColorRGBA32{0, 255, 0, 255}, DrawObject(1.0f, 16, 16), "picture sampled: object");
    ExpectColorNear(kRed32, ReadPixel(1, 1), "picture sampled: clear colour");
}

TEST_F(ShaderPassKindsDrawTest, PassTexturesFollowTheTargetSizeOrTheirOwnAndGoBackToThePoolWhenItChanges)
{
    struct Case
    {
        int textureSize;
        float textureScale;
        int targetWidth;
        int targetHeight;
        int expectedWidth;
        int expectedHeight;
    };
    // A texture size other than 0 wins over the scale and gives a square. Otherwise each side is
    // scaled and rounded by itself: 33 x 0.5 = 16.5 becomes 17, 11 x 0.5 = 5.5 becomes 6, and 33 x
    // 0.3 = 9.9 becomes 10.
    const Case cases[] = {
        {0, 0.5f, 1024, 768, 512, 384},
        {256, 0.5f, 1024, 768, 256, 256},
        // Halves round away from zero.
        {0, 0.5f, 33, 11, 17, 6},
        {0, 0.3f, 33, 10, 10, 3},
    };
    GrabPass* pass = new GrabPass();
    // 0 means that no texture has been handed out yet, so the first case has no replaced texture
    // to check.
    InstanceID previous = 0;
    for (const Case& c : cases)
    {
        pass->m_TextureSize = c.textureSize;
        pass->m_TextureScale = c.textureScale;
        // GetTexture takes its size from the active target, so the target has to be set before the
        // call.
        RenderTexture::SetActive(&MakeTarget(c.targetWidth, c.targetHeight));
        RenderTexture* texture = pass->GetTexture();
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.expectedWidth, texture->GetDataWidth()) << c.targetWidth << " x " << c.textureScale;
        EXPECT_EQ(c.expectedHeight, texture->GetDataHeight()) << c.targetHeight << " x " << c.textureScale;
        EXPECT_TRUE(GetRenderBufferManager().IsBorrowed(texture->GetInstanceID()));
        if (previous != 0)
        {
            EXPECT_TRUE(GetRenderBufferManager().IsFree(previous)) << "the replaced texture went back to the pool";
        }
        EXPECT_EQ(texture, pass->GetTexture()) << "the same size keeps the slot's texture";
        previous = texture->GetInstanceID();
    }
    // The pass is still held here, so it is clearing the list, not releasing the pass, that
    // returns the texture.
    ClearShaderPassList();
    EXPECT_TRUE(GetRenderBufferManager().IsFree(previous)) << "forgetting the slots gives their textures back";
    pass->Release();
}

TEST_F(ShaderPassKindsDrawTest, TheBorderSizeIsTheBorderScaleTimesATenthOfTheTextureWidth)
{
    GrabPass* pass = new GrabPass();
    pass->m_BorderScale.SetValue(2.0f);
    // A fixed size makes the width independent of any target, and the expected value is 2 x 512 x
    // 0.1 = 102.4.
    pass->m_TextureSize = 512;
    RenderTexture* texture = pass->GetTexture();
    ASSERT_NE(nullptr, texture);
    pass->PublishBorderSize(*texture);
    const float* borderSize = m_Globals.FindFloat(FastPropertyName("_BorderSize"));
    ASSERT_NE(nullptr, borderSize);
    EXPECT_FLOAT_EQ(2.0f * 512.0f * 0.1f, *borderSize);
    pass->Release();
}
} // namespace
