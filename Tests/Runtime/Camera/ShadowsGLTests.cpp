// Shadows drawn through a real OpenGL device with no display (SDL's
// offscreen driver on Mesa's software renderer): a card between a light and
// a wall behind it, seen by a camera at the origin looking along +z, and
// the picture read back at a probe in the card's shadow and one beside it.
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/ShadowMapSize.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Runtime/Camera/QuadRenderer.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tools/BuiltinResources/ShadowShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Lit by the pixel light alone: the light's colour times the material's,
// times 1 - strength where the map says something nearer the light stands
// in front. The variant for soft shadows draws without blue and shadows
// nothing, so the picture tells which variant drew. With cascades the
// collector pass writes the shadow on screen and the lit pass reads it
// there; a point light's map holds distances over the light's range packed
// into the colour's bytes.
const char* const kReceiverLitPass = R"(Shader "Receiver" {
Properties { _Color ("Colour", Color) = (1,1,1,1) }
SubShader {
  Pass {
    Tags { "LightMode" = "Pixel" }
    Blend AppSrcAdd AppDstAdd
    Program "" {
      SubProgram "opengl " { Keywords { "SHADOWS_OFF" } "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _ModelLightColor0;
void main() { gl_FragColor = _ModelLightColor0; }
#endif
" }
      SubProgram "opengl " { Keywords { "SHADOWS_NATIVE" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform mat4 _World2Shadow;
varying vec4 shadowCoord;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  shadowCoord = _World2Shadow * (_Object2World * gl_Vertex);
}
#endif
#ifdef FRAGMENT
uniform vec4 _ModelLightColor0;
uniform vec4 _LightShadowData;
uniform sampler2D _ShadowMapTexture;
varying vec4 shadowCoord;
void main() {
  vec3 c = shadowCoord.xyz / shadowCoord.w;
  float lit = c.z <= texture2D(_ShadowMapTexture, c.xy).r ? 1.0 : _LightShadowData.x;
  gl_FragColor = _ModelLightColor0 * lit;
}
#endif
" }
      SubProgram "opengl " { Keywords { "SHADOWS_SCREEN" } "!!GLSL
#extension GL_ARB_texture_rectangle : enable
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _ModelLightColor0;
uniform sampler2DRect _ShadowMapTexture;
uniform vec4 _ScreenShadowOrigin;
void main() {
  gl_FragColor = _ModelLightColor0 * texture2DRect(_ShadowMapTexture, gl_FragCoord.xy - _ScreenShadowOrigin.xy).r;
}
#endif
" }
      SubProgram "opengl " { Keywords { "SHADOWS_NATIVE" "SHADOWS_PCF4" } "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _ModelLightColor0;
void main() { gl_FragColor = _ModelLightColor0 * vec4(1.0, 1.0, 0.0, 1.0); }
#endif
" }
      SubProgram "opengl " { Keywords { "SHADOWS_CUBE" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 world;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  world = (_Object2World * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _ModelLightColor0;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
uniform samplerCube _ShadowMapTexture;
varying vec3 world;
void main() {
  vec3 toPoint = world - _LightPositionRange.xyz;
  float reach = length(toPoint) * _LightPositionRange.w;
  float stored = dot(textureCube(_ShadowMapTexture, toPoint), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  float lit = reach <= stored ? 1.0 : _LightShadowData.x;
  gl_FragColor = _ModelLightColor0 * lit;
}
#endif
" }
    }
  }
)";

// The receiver with the shadow passes every receiver carries.
const char* ReceiverShader()
{
    static const std::string text =
        std::string(kReceiverLitPass) + GetShadowCollectorPassText() + GetShadowCasterPassText() + "}\n}\n";
    return text.c_str();
}

RenderQuality s_Quality;
Shader* s_BlurShader = nullptr;

Shader* FindBlurShader(std::string_view name)
{
    return name == "Shadow-ScreenBlur.shader" ? s_BlurShader : nullptr;
}

RenderQuality ShadowQuality()
{
    return s_Quality;
}

// Turns +z towards the direction.
Quaternionf LookAlong(const Vector3f& direction)
{
    const float yaw = std::atan2(direction.x, direction.z);
    const float pitch = -std::atan2(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
    return AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, yaw) * AxisAngleToQuaternion({1.0f, 0.0f, 0.0f}, pitch);
}

class ShadowsGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        lighting = std::make_unique<LightingFixture>();
        lighting->settings->SetAmbientLight({0.0f, 0.0f, 0.0f, 0.0f});
        s_Quality = {};
        s_Quality.pixelLightCount = 1;
        s_Quality.shadows = 1;
        s_Quality.shadowDistance = 50.0f;
        s_Quality.shadowResolution = 2;
        s_Quality.shadowCascades = 1;
        s_BlurShader = m_Made.MakeMaterial(kBuiltinScreenBlurShaderText).GetShader();
        ASSERT_TRUE(s_BlurShader->IsSupported());
        SetLightingHooks({&ShadowQuality, nullptr, &FindBlurShader});
        camera = fixture->Add("camera").camera;
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        material = &m_Made.MakeMaterial(ReceiverShader());
        ASSERT_TRUE(material->GetShader()->IsSupported());
    }

    void TearDown() override
    {
        CleanupShadows();
        m_Made.DestroyAll();
        SetLightingHooks({});
        lighting.reset();
        OffscreenGLTest::TearDown();
    }

    QuadRenderer& AddCard(const Vector3f& position, float halfSize, Material* own = nullptr)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(position);
        gameObject->AttachComponent(*transform);
        QuadRenderer* card = CreateObject<QuadRenderer>();
        card->halfSize = halfSize;
        card->SetMaterialCount(1);
        card->SetMaterial((own != nullptr ? own : material)->GetInstanceID(), 0);
        gameObject->AttachComponent(*card);
        m_Made.AddGameObject(*gameObject);
        return *card;
    }

    // A wall at z 6 filling the view and a card at z 4 in the middle; the
    // light at the position throws the card's shadow onto the wall's left
    // half, where the card does not hide it.
    Light& BuildScene(int lightType, const Vector3f& lightPosition)
    {
        wall = &AddCard({0.0f, 0.0f, 6.0f}, 6.0f);
        card = &AddCard({0.0f, 0.0f, 4.0f}, 0.5f);
        wall->name = "wall";
        card->name = "card";
        Light& light = lighting->AddLight(lightType, lightPosition, {1.0f, 1.0f, 1.0f, 1.0f}, 20.0f,
                                          LookAlong(Vector3f{-1.0f, 0.0f, 6.0f} - lightPosition));
        light.SetSpotAngle(90.0f);
        light.SetAttenuate(false);
        ShadowSettings shadows = light.GetShadows();
        shadows.m_Type = ShadowSettings::kHardShadows;
        shadows.m_Strength = 1.0f;
        light.SetShadows(shadows);
        return light;
    }

    static constexpr int kShadowProbeX = 11;
    static constexpr int kLitProbeX = 26;
    static constexpr int kProbeY = 16;

    std::unique_ptr<LightingFixture> lighting;
    Camera* camera = nullptr;
    Material* material = nullptr;
    MadeObjects& made() { return m_Made; }
    QuadRenderer* wall = nullptr;
    QuadRenderer* card = nullptr;

private:
    MadeObjects m_Made;
};

TEST_F(ShadowsGLTest, ACardThrowsItsShadowOnTheWallBehindIt)
{
    const struct
    {
        const char* what;
        int type;
    } cases[] = {{"spot light", Light::kSpot}, {"point light", Light::kPoint}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Light& light = BuildScene(c.type, {2.0f, 0.0f, 0.0f});
        RenderFrame();
        EXPECT_LT(ReadPixel(kShadowProbeX, kProbeY).r, 40) << "in the card's shadow";
        EXPECT_GT(ReadPixel(kLitProbeX, kProbeY).r, 150) << "beside it";

        // Without shadows the same probe is lit.
        ShadowSettings none = light.GetShadows();
        none.m_Type = ShadowSettings::kNoShadows;
        light.SetShadows(none);
        RenderFrame();
        EXPECT_GT(ReadPixel(kShadowProbeX, kProbeY).r, 150) << "no shadows";
        light.GetGameObject().Deactivate();
        wall->GetGameObject().Deactivate();
        card->GetGameObject().Deactivate();
    }
}

// Every borrowed map and screen texture goes back to the pool within the
// frame; a card that does not cast is not drawn into the map.
TEST_F(ShadowsGLTest, MapsGoBackToThePoolAndNonCastersStayOutOfThem)
{
    BuildScene(Light::kSpot, {2.0f, 0.0f, 0.0f});
    std::vector<std::string> log;
    card->log = &log;
    RenderFrame();
    EXPECT_EQ(0u, GetRenderBufferManager().GetBorrowedCount());
    // Drawn once lit and once into the map.
    EXPECT_EQ(2u, log.size());
    card->SetCastShadows(false);
    log.clear();
    RenderFrame();
    EXPECT_EQ(1u, log.size());
    EXPECT_GT(ReadPixel(kShadowProbeX, kProbeY).r, 150) << "the card casts no shadow";
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

// A caster no camera sees is held only while its light's map is drawn: it
// becomes visible and invisible again within the frame.
TEST_F(ShadowsGLTest, ACasterOutsideTheViewIsVisibleOnlyForTheShadowPass)
{
    BuildScene(Light::kSpot, {2.0f, 0.0f, 0.0f});
    // Above the view, inside the spot light's cone.
    QuadRenderer& aside = AddCard({1.2f, 2.2f, 3.0f}, 0.2f);
    aside.name = "aside";
    std::vector<std::string> drawn;
    std::vector<std::string> visibility;
    aside.log = &drawn;
    aside.visibilityLog = &visibility;
    RenderFrame();
    EXPECT_EQ(drawn, (std::vector<std::string>{"aside"})) << "into the map alone";
    EXPECT_EQ(visibility, (std::vector<std::string>{"aside visible", "aside invisible"}));
    aside.log = nullptr;
    aside.visibilityLog = nullptr;
}
// The shadow passes come once, after the last opaque entry and before the
// first transparent one: both cards go into the map and are then drawn lit
// with it, between a flat card of the opaque queue and a glass card.
TEST_F(ShadowsGLTest, ShadowsComeOnceBetweenTheOpaqueAndTheTransparentQueues)
{
    BuildScene(Light::kSpot, {2.0f, 0.0f, 0.0f});
    Material& flat = made().MakeMaterial("Shader \"Flat\" { SubShader { Pass { Color (0,0,1,1) } } }");
    Material& glass = made().MakeMaterial("Shader \"Glass\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                                          "Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Color (0,1,0,0.5) } } }");
    QuadRenderer& flatCard = AddCard({3.0f, 2.0f, 5.0f}, 0.2f, &flat);
    QuadRenderer& glassCard = AddCard({3.0f, -2.0f, 5.0f}, 0.2f, &glass);
    flatCard.name = "flat";
    glassCard.name = "glass";
    std::vector<std::string> log;
    for (QuadRenderer* drawn : {wall, card, &flatCard, &glassCard})
        drawn->log = &log;
    RenderFrame();
    ASSERT_EQ(6u, log.size());
    EXPECT_EQ("flat", log.front());
    EXPECT_EQ("glass", log.back());
    // Into the map, then lit, each pair in either order.
    const std::vector<std::string> middle(log.begin() + 1, log.end() - 1);
    EXPECT_EQ(2, std::count(middle.begin(), middle.begin() + 2, "card") +
                     std::count(middle.begin(), middle.begin() + 2, "wall"));
    EXPECT_EQ(1, std::count(middle.begin() + 2, middle.end(), "card"));
    EXPECT_EQ(1, std::count(middle.begin() + 2, middle.end(), "wall"));
}
TEST_F(ShadowsGLTest, DirectionalLightsUseOneMapInAnOrthographicCameraAndCascadesOnScreenOtherwise)
{
    const struct
    {
        const char* what;
        bool orthographic;
        // Into the map, then lit; with cascades also into the screen's shadows.
        size_t cardDraws;
        bool soft;
    } cases[] = {{"orthographic camera", true, 2, false},
                 {"perspective camera, two cascades", false, 3, false},
                 {"the same with soft shadows, blurred on screen", false, 3, true}};
    s_Quality.shadowCascades = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(3.0f);
        s_Quality.shadows = c.soft ? 2 : 1;
        Light& light = BuildScene(Light::kDirectional, {2.0f, 0.0f, 0.0f});
        ShadowSettings shadows = light.GetShadows();
        shadows.m_Type = c.soft ? ShadowSettings::kSoftShadows : ShadowSettings::kHardShadows;
        light.SetShadows(shadows);
        std::vector<std::string> log;
        card->log = &log;
        RenderFrame();
        EXPECT_EQ(c.cardDraws, log.size());
        // The blur spreads the narrow shadow over its neighbours: nothing
        // is as dark as the hard shadow, but the band is still darker.
        int darkest = 255;
        for (int x = 4; x < 16; ++x)
            darkest = std::min<int>(darkest, ReadPixel(x, kProbeY).r);
        if (c.soft)
        {
            EXPECT_GT(darkest, 40) << "blurred";
            EXPECT_LT(darkest, 235) << "still a shadow";
        }
        else
        {
            EXPECT_LT(ReadPixel(kShadowProbeX, kProbeY).r, 40) << "in the card's shadow";
        }
        EXPECT_GT(ReadPixel(kLitProbeX, kProbeY).r, 150) << "beside it";
        EXPECT_EQ(0u, GetRenderBufferManager().GetBorrowedCount());
        light.GetGameObject().Deactivate();
        wall->GetGameObject().Deactivate();
        card->GetGameObject().Deactivate();
    }
}

// The shadows gathered on the screen cover the camera's own rectangle: a
// camera drawing into the window's upper right quarter shows the card's
// shadow where its picture has it, half as large as the whole window's.
TEST_F(ShadowsGLTest, ACameraInAQuarterOfTheWindowFindsItsCascadedShadowsThere)
{
    s_Quality.shadowCascades = 2;
    camera->SetNormalizedViewportRect({0.5f, 0.5f, 0.5f, 0.5f});
    BuildScene(Light::kDirectional, {2.0f, 0.0f, 0.0f});
    RenderFrame();
    constexpr int half = kWindowSize / 2;
    EXPECT_LT(ReadPixel(half + kShadowProbeX / 2, half + kProbeY / 2).r, 40) << "in the card's shadow";
    EXPECT_GT(ReadPixel(half + kLitProbeX / 2, half + kProbeY / 2).r, 150) << "beside it";
    EXPECT_EQ(ReadPixel(kShadowProbeX / 2, kProbeY / 2).r, 0) << "the lower left quarter stays empty";
}

// Two cascades split the shadow distance d; the two split slots past them
// start at d and hold no map. The wall, at view depth 6, shows the card's
// shadow well inside d, half of it where the shadow fades out (at 0.9 d),
// and no shadow at all in either slot past the cascades.
TEST_F(ShadowsGLTest, TwoCascadesFadeTheShadowOutTowardsTheShadowDistanceAndShadowNothingPastIt)
{
    const struct
    {
        const char* what;
        float shadowDistance;
        int shadowAtLeast;
        int shadowAtMost;
    } cases[] = {
        {"well inside the shadow distance", 20.0f, 0, 40},
        {"halfway through the fade", 6.0f / 0.9f, 90, 165},
        {"in the first slot past the cascades", 5.7f, 235, 255},
        {"in the second slot past the cascades", 5.2f, 235, 255},
    };
    s_Quality.shadowCascades = 2;
    BuildScene(Light::kDirectional, {2.0f, 0.0f, 0.0f});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Quality.shadowDistance = c.shadowDistance;
        RenderFrame();
        const int shadowed = ReadPixel(kShadowProbeX, kProbeY).r;
        EXPECT_GE(shadowed, c.shadowAtLeast) << "where the card's shadow falls";
        EXPECT_LE(shadowed, c.shadowAtMost) << "where the card's shadow falls";
        EXPECT_GT(ReadPixel(kLitProbeX, kProbeY).r, 235) << "beside it";
    }
}

// A wall 6 units before a point light casts into the light's cube too (as
// every renderer does by default), but never onto itself: every pixel of
// the patch around the light's foot is lit.
TEST_F(ShadowsGLTest, AWallThatCastsIsLitAllOverBeforeAPointLight)
{
    QuadRenderer& wallThatCasts = AddCard({0.0f, 0.0f, 6.0f}, 6.0f);
    ASSERT_TRUE(wallThatCasts.GetCastShadows());
    Light& light = lighting->AddLight(Light::kPoint, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 20.0f);
    light.SetAttenuate(false);
    ShadowSettings shadows = light.GetShadows();
    shadows.m_Type = ShadowSettings::kHardShadows;
    shadows.m_Strength = 1.0f;
    light.SetShadows(shadows);
    RenderFrame();
    std::string shadowedPixels;
    for (int y = 10; y < 22; ++y)
    {
        for (int x = 10; x < 22; ++x)
        {
            if (ReadPixel(x, y).r < 235)
                shadowedPixels += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(shadowedPixels, "");
}

// Under one directional light every object of a layer is lit alike and may
// share its light record, but the hand-over marks a receiver's shadowed
// lights in its record: a card that receives no shadows, standing in the
// card's shadow in front of the wall, must not find its light marked.
TEST_F(ShadowsGLTest, ACardThatReceivesNoShadowsStaysLitInAnotherCardsShadow)
{
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    BuildScene(Light::kDirectional, {2.0f, 0.0f, 0.0f});
    QuadRenderer& aside = AddCard({-0.9f, 0.0f, 5.0f}, 0.2f);
    aside.SetReceiveShadows(false);
    RenderFrame();
    EXPECT_GT(ReadPixel(kShadowProbeX, kProbeY).r, 150) << "the card that receives none";
    EXPECT_LT(ReadPixel(kShadowProbeX, kProbeY - 2).r, 40) << "the wall just below it, in the shadow";
    EXPECT_GT(ReadPixel(kLitProbeX, kProbeY).r, 150) << "the wall beside it";
}

// The quality level's cascade count reaches the pass as a script set it:
// its setter keeps any number, only a loaded level is tidied. Eight draws
// four cascades, whose splits end at the shadow distance, within the four
// matrices and five split slots the pass has (ASan watches those).
TEST_F(ShadowsGLTest, EightCascadesAtTheQualityLevelDrawFour)
{
    s_Quality.shadowCascades = 8;
    Light& light = BuildScene(Light::kDirectional, {2.0f, 0.0f, 0.0f});
    RenderFrame();
    EXPECT_LT(ReadPixel(kShadowProbeX, kProbeY).r, 40) << "in the card's shadow";
    EXPECT_GT(ReadPixel(kLitProbeX, kProbeY).r, 150) << "beside it";
    EXPECT_EQ(0u, GetRenderBufferManager().GetBorrowedCount());

    const PropertySheet& properties = light.GetProperties();
    const Vector4f* splitsNear = properties.FindVector(FastPropertyName("_LightSplitsNear"));
    const Vector4f* splitsFar = properties.FindVector(FastPropertyName("_LightSplitsFar"));
    ASSERT_NE(splitsNear, nullptr);
    ASSERT_NE(splitsFar, nullptr);
    const float nearClip = camera->GetNear();
    const float range = s_Quality.shadowDistance - nearClip;
    const float expectedNear[4] = {nearClip, nearClip + range / 15.0f, nearClip + range * 3.0f / 15.0f,
                                   nearClip + range * 7.0f / 15.0f};
    const float actualNear[4] = {splitsNear->x, splitsNear->y, splitsNear->z, splitsNear->w};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actualNear[i], expectedNear[i], 1e-3f) << "split " << i;
    EXPECT_NEAR(splitsFar->w, s_Quality.shadowDistance, 1e-3f) << "the fourth cascade ends the shadows";

    // Four cascades share the map as two by two tiles: the second one's
    // view of the wall on the camera's axis is the middle of its tile, the
    // lower right quarter, as the light looks straight along the wall.
    const Matrix4x4f* toSecondCascade = properties.FindMatrix(FastPropertyName("_World2Shadow1"));
    ASSERT_NE(toSecondCascade, nullptr);
    const Vector3f onWall = toSecondCascade->TransformPoint({0.0f, 0.0f, 6.0f});
    EXPECT_GT(onWall.x, 0.5f);
    EXPECT_LT(onWall.x, 1.0f);
    EXPECT_NEAR(onWall.y, 0.25f, 0.125f);
}

// Percentage-closer filtering is for soft shadows at a quality level that
// allows them: the soft variant draws without blue.
TEST_F(ShadowsGLTest, OnlySoftShadowsAtASoftQualityLevelFilterTheirMap)
{
    const struct
    {
        const char* what;
        int32_t lightType;
        int32_t qualityShadows;
        bool filtered;
    } cases[] = {
        {"hard shadows, soft quality", ShadowSettings::kHardShadows, 2, false},
        {"soft shadows, hard quality", ShadowSettings::kSoftShadows, 1, false},
        {"soft shadows, soft quality", ShadowSettings::kSoftShadows, 2, true},
    };
    Light& light = BuildScene(Light::kSpot, {2.0f, 0.0f, 0.0f});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Quality.shadows = c.qualityShadows;
        ShadowSettings shadows = light.GetShadows();
        shadows.m_Type = c.lightType;
        light.SetShadows(shadows);
        RenderFrame();
        EXPECT_EQ(c.filtered, ReadPixel(kLitProbeX, kProbeY).b < 40);
    }
}
} // namespace
