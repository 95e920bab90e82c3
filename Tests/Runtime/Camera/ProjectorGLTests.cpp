// A projector drawing through a real OpenGL device with no display: where
// its texture lands on a plane, read back pixel by pixel.
#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A square in its local x-y plane facing the camera, four units across.
class PlaneRenderer : public Renderer
{
    KORVA_CLASS(PlaneRenderer, Renderer, 1969)
public:
    void Render(int /*subMeshIndex*/) override
    {
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-4, -4}, {-4, 4}, {4, 4}, {4, -4}};
        for (const auto& corner : corners)
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        device.ImmediateEnd();
    }
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 0.01f}}; }
};

KORVA_IMPLEMENT_CLASS(PlaneRenderer);

const char* const kBlackShader = "Shader \"Black\" { SubShader { Pass { Color (0,0,0,1) } } }";
// Adds the texture where the projector's matrix puts it.
const char* const kProjectedShader =
    "Shader \"Projected\" { Properties { _ShadowTex (\"Cookie\", 2D) = \"\" { TexGen ObjectLinear } } "
    "SubShader { Pass { ZWrite Off Blend One One "
    "SetTexture [_ShadowTex] { Matrix [_Projector] combine texture } } } }";

class ProjectorGLTest : public OffscreenGLTest
{
protected:
    void TearDown() override
    {
        m_Made.DestroyAll();
        if (m_Texture != nullptr)
            DestroyObject(m_Texture);
        lighting.reset();
        OffscreenGLTest::TearDown();
    }

    // White inside a black border one texel wide, clamped: outside the
    // projector's square the texture reads black.
    Texture2D& MakeCookie()
    {
        constexpr int kSize = 16;
        m_Texture = CreateObject<Texture2D>();
        m_Texture->InitTexture(kSize, kSize, kTexFormatRGB24, false, 1);
        m_Texture->SetWrapMode(kTexWrapClamp);
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const bool border = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
                const float value = border ? 0.0f : 1.0f;
                m_Texture->SetPixel(0, x, y, ColorRGBA{value, value, value, 1.0f});
            }
        }
        m_Texture->Apply();
        return *m_Texture;
    }

    std::unique_ptr<LightingFixture> lighting;
    MadeObjects m_Made;

private:
    Texture2D* m_Texture = nullptr;
};

TEST_F(ProjectorGLTest, TheProjectedTextureLandsOnThePlaneOnlyInsideTheProjectorsFrustum)
{
    lighting = std::make_unique<LightingFixture>();
    Camera& camera = *fixture->Add("camera").camera;
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});

    GameObject* plane = MakeGameObjectWithTransform("plane");
    plane->GetComponent<Transform>()->SetLocalPosition({0.0f, 0.0f, 5.0f});
    auto* renderer = CreateObject<PlaneRenderer>();
    renderer->SetMaterial(m_Made.MakeMaterial(kBlackShader).GetInstanceID(), 0);
    plane->AttachComponent(*renderer);
    m_Made.AddGameObject(*plane);

    // An orthographic projector beside the camera, two units square.
    GameObject* owner = MakeGameObjectWithTransform("projector");
    m_Made.AddGameObject(*owner);
    Material& projected = m_Made.MakeMaterial(kProjectedShader);
    projected.SetTexture(FastPropertyName("_ShadowTex"), &MakeCookie());
    auto* projector = CreateObject<Projector>();
    projector->ResetToDefaults();
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(1.0f);
    projector->SetMaterial(projected.GetInstanceID());
    owner->AttachComponent(*projector);

    RenderFrame();
    // The square spans about a third of the view around its centre.
    const ColorRGBA32 centre = ReadPixel(kWindowSize / 2, kWindowSize / 2);
    const ColorRGBA32 corner = ReadPixel(2, 2);
    EXPECT_GT(centre.r, 200) << "inside the projector's square";
    EXPECT_LT(corner.r, 20) << "outside it the plane stays black";
}
} // namespace
