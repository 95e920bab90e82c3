// Cameras clearing to a skybox through a real OpenGL device with no display
// (SDL's offscreen driver on Mesa's software renderer), checked by reading
// pixels back.
#include "Runtime/Camera/RenderLayers/Skybox.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One colour for each face of the sky: +z, -z, +x, -x, +y, -y.
const ColorRGBA kFaceColors[6] = {
    {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1},
};

ColorRGBA32 ToBytes(const ColorRGBA& color)
{
    return {uint8_t(color.r * 255), uint8_t(color.g * 255), uint8_t(color.b * 255), 255};
}

// The rotation that turns the camera's +z towards the face's direction.
Quaternionf LookTowardsFace(int face)
{
    constexpr float kQuarter = 3.14159265f / 2.0f;
    const Vector3f up{0, 1, 0};
    const Vector3f right{1, 0, 0};
    const Quaternionf rotations[6] = {
        AxisAngleToQuaternion(up, 0.0f),         AxisAngleToQuaternion(up, 2.0f * kQuarter),
        AxisAngleToQuaternion(up, kQuarter),     AxisAngleToQuaternion(up, -kQuarter),
        AxisAngleToQuaternion(right, -kQuarter), AxisAngleToQuaternion(right, kQuarter),
    };
    return rotations[face];
}

class SkyboxGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        SetCameraSkyboxHooks(&GetSkyboxRenderingHooks());
        m_Shot = &fixture->Add("camera");
        m_Shot->camera->SetClearFlags(Camera::kClearSkybox);
        m_Shot->camera->SetBackgroundColor({0, 0, 0, 1});
    }

    void TearDown() override
    {
        SetCameraSkyboxHooks(nullptr);
        for (Material* material : m_Materials)
        {
            DestroyObject(material->GetShader());
            DestroyObject(material);
        }
        GetManagerTable().managers[kRenderSettingsSlot] = nullptr;
        m_Settings.reset();
        m_Cubemap.reset();
        SetCurrentShader(nullptr);
        OffscreenGLTest::TearDown();
    }

    Material& MakeMaterial(const std::string& text)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        m_Materials.push_back(material);
        return *material;
    }

    // Six passes, one colour each.
    Material& MakeSixPassSky()
    {
        std::string text = "Shader \"Six\" { SubShader { Tags { \"RenderType\"=\"Background\" } ";
        for (const ColorRGBA& color : kFaceColors)
            text += FormatString("Pass { Cull Off Color (%g,%g,%g,1) } ", color.r, color.g, color.b);
        return MakeMaterial(text + "} }");
    }

    // One pass sampling a cube map whose faces have the colours of the six
    // faces (cube-map faces run +x, -x, +y, -y, +z, -z).
    Material& MakeCubeMapSky()
    {
        m_Cubemap = CreateOwnedObject<Cubemap>();
        EXPECT_TRUE(m_Cubemap->InitTexture(4, 4, kTexFormatARGB32, false, 6));
        const int skyFaceOfCubeFace[6] = {2, 3, 4, 5, 0, 1};
        for (int cubeFace = 0; cubeFace < 6; ++cubeFace)
        {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    m_Cubemap->SetPixel(cubeFace, x, y, kFaceColors[skyFaceOfCubeFace[cubeFace]]);
        }
        m_Cubemap->Apply();
        Material& material = MakeMaterial("Shader \"CubeSky\" { Properties { _Tex (\"Sky\", Cube) = \"white\" {} } "
                                          "SubShader { Pass { Cull Off ZWrite Off "
                                          "SetTexture [_Tex] { combine texture } } } }");
        material.SetTexture(FastPropertyName("_Tex"), m_Cubemap.get());
        return material;
    }

    Skybox& AddSkybox(Material* material)
    {
        auto* skybox = CreateObject<Skybox>();
        skybox->SetMaterial(material != nullptr ? material->GetInstanceID() : 0);
        m_Shot->gameObject->AttachComponent(*skybox);
        return *skybox;
    }

    RenderSettings& MakeRenderSettings()
    {
        m_Settings = CreateOwnedObject<RenderSettings>();
        m_Settings->ResetToDefaults();
        GetManagerTable().managers[kRenderSettingsSlot] = m_Settings.get();
        return *m_Settings;
    }

    // The middle pixel seen in each of the six directions.
    std::vector<ColorRGBA32> MiddlesOfTheSixDirections()
    {
        std::vector<ColorRGBA32> middles;
        for (int face = 0; face < 6; ++face)
        {
            m_Shot->transform->SetLocalRotation(LookTowardsFace(face));
            RenderFrame();
            middles.push_back(ReadPixel(kWindowSize / 2, kWindowSize / 2));
        }
        return middles;
    }

    static std::vector<ColorRGBA32> FaceColors()
    {
        std::vector<ColorRGBA32> colors;
        for (const ColorRGBA& color : kFaceColors)
            colors.push_back(ToBytes(color));
        return colors;
    }

    RenderManagerFixture::Shot* m_Shot = nullptr;

private:
    std::vector<Material*> m_Materials;
    ObjectPtr<RenderSettings> m_Settings;
    ObjectPtr<Cubemap> m_Cubemap;
};

TEST_F(SkyboxGLTest, ASixPassSkyShowsTheFaceOfEachDirection)
{
    AddSkybox(&MakeSixPassSky());
    EXPECT_EQ(MiddlesOfTheSixDirections(), FaceColors());
    // The sky left the additive passes' offset alone, and the device's own
    // offset for them too.
    EXPECT_EQ(GetGfxDevice().GetEngineDepthBiasFactor(), 0.0f);
    EXPECT_EQ(GetGfxDevice().GetEngineDepthBiasUnits(), 0.0f);
}

TEST_F(SkyboxGLTest, ACubeMapSkyShowsTheFaceOfEachDirection)
{
    AddSkybox(&MakeCubeMapSky());
    EXPECT_EQ(MiddlesOfTheSixDirections(), FaceColors());
}

TEST_F(SkyboxGLTest, TheCamerasEnabledSkyboxWinsOverTheLevelsAndADisabledOneIsPassedOver)
{
    Material& level = MakeSixPassSky();
    Material& own = MakeCubeMapSky();
    MakeRenderSettings().SetSkyboxMaterial(level.GetInstanceID());
    Skybox& skybox = AddSkybox(&own);
    EXPECT_EQ(m_Shot->camera->GetSkyboxMaterial(), own.GetInstanceID());
    skybox.SetEnabled(false);
    EXPECT_EQ(m_Shot->camera->GetSkyboxMaterial(), level.GetInstanceID());
    skybox.SetEnabled(true);
    skybox.SetMaterial(0);
    EXPECT_EQ(m_Shot->camera->GetSkyboxMaterial(), level.GetInstanceID());
    // The level's sky is drawn.
    m_Shot->transform->SetLocalRotation(LookTowardsFace(1));
    RenderFrame();
    EXPECT_EQ(ReadPixel(16, 16), ToBytes(kFaceColors[1]));
}

TEST_F(SkyboxGLTest, AReplacementTagTheSkyLacksDrawsNoSkyAndKeepsThePicture)
{
    AddSkybox(&MakeSixPassSky());
    Material& replacement = MakeMaterial("Shader \"Replacement\" { SubShader { Tags { \"Kind\"=\"Solid\" } "
                                         "Pass { Color (1,1,1,1) } } }");
    // What was there before: grey.
    GetGfxDevice().Clear(true, true, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f);
    const ColorRGBA32 before = ReadPixel(16, 16);
    m_Shot->camera->SetReplacementShader(replacement.GetShader()->GetInstanceID(), "Kind");
    RenderFrame();
    EXPECT_EQ(ReadPixel(16, 16), before);
    // A tag the sky has draws it with the replacement's matching sub-shader.
    Material& matching = MakeMaterial("Shader \"Matching\" { SubShader { Tags { \"RenderType\"=\"Background\" } "
                                      "Pass { Cull Off Color (1,1,1,1) } } }");
    m_Shot->camera->SetReplacementShader(matching.GetShader()->GetInstanceID(), "RenderType");
    RenderFrame();
    EXPECT_EQ(ReadPixel(16, 16), (ColorRGBA32{255, 255, 255, 255}));
}

TEST_F(SkyboxGLTest, AScriptProjectionWithAnObliqueFarPlaneStillShowsTheWholeSky)
{
    AddSkybox(&MakeSixPassSky());
    Camera& camera = *m_Shot->camera;
    // Depth grows with x: the far plane leans towards the camera on the right
    // and would cut the sky off there.
    Matrix4x4f oblique = camera.CalculateProjectionMatrix();
    oblique.Get(2, 0) = 0.1f;
    camera.SetProjectionMatrix(oblique);
    GetGfxDevice().Clear(true, true, {0, 0, 0, 1}, 1.0f);
    RenderFrame();
    const ColorRGBA32 front = ToBytes(kFaceColors[0]);
    for (const auto& [x, y] : {std::pair{0, 16}, {16, 16}, {31, 16}, {31, 0}, {31, 31}, {0, 0}})
        EXPECT_EQ(ReadPixel(x, y), front) << x << " " << y;
    // A script projection with a straight far plane keeps to itself: a
    // narrower view still shows the front face everywhere.
    Matrix4x4f narrow = camera.CalculateProjectionMatrix();
    narrow.Get(0, 0) *= 2.0f;
    camera.SetProjectionMatrix(narrow);
    RenderFrame();
    EXPECT_EQ(ReadPixel(31, 16), front);
}
} // namespace
