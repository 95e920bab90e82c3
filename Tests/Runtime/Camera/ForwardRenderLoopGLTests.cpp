// The forward render loop drawing through a real OpenGL device with no
// display (SDL's offscreen driver on Mesa's software renderer): draw order
// from the renderers' own log, pictures by reading pixels back.
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PassRenderHost.h"
#include "Runtime/Shaders/ScriptPassHost.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Runtime/Camera/QuadRenderer.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Logs the queue it was called at, and can draw a full-window colour.
class LoggingQueueHook : public RenderQueueHook
{
public:
    void RenderQueue(int queue, InstanceID /*shader*/, const std::string& /*tag*/) override
    {
        log->push_back("callback " + std::to_string(queue));
    }
    void PreCull() override {}

    std::vector<std::string>* log = nullptr;
};

RenderQuality TwoPixelLights()
{
    RenderQuality quality;
    quality.pixelLightCount = 2;
    return quality;
}

const char* const kTransparentShader =
    "Shader \"Glass\" { Properties { _Color (\"Colour\", Color) = (1,1,1,1) } "
    "SubShader { Tags { \"Queue\" = \"Transparent\" } "
    "Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off Color [_Color] } } }";

class ForwardLoopGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        lighting = std::make_unique<LightingFixture>();
        lighting->settings->SetAmbientLight({0.0f, 0.0f, 0.0f, 0.0f});
        SetLightingHooks({&TwoPixelLights, nullptr});
        camera = fixture->Add("camera").camera;
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
    }

    void TearDown() override
    {
        m_Made.DestroyAll();
        SetLightingHooks({});
        lighting.reset();
        OffscreenGLTest::TearDown();
    }

    Material& MakeMaterial(const char* shaderText, const ColorRGBA& color = {1.0f, 1.0f, 1.0f, 1.0f})
    {
        Material& material = m_Made.MakeMaterial(shaderText);
        EXPECT_TRUE(material.GetShader()->IsSupported()) << shaderText;
        material.SetColor(FastPropertyName("_Color"), color);
        return material;
    }

    // A quad at a distance in front of the camera, drawn with the materials.
    QuadRenderer& AddQuad(const std::string& name, const Vector3f& position, const std::vector<Material*>& materials,
                          float halfSize = 1.0f)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(position);
        gameObject->AttachComponent(*transform);
        QuadRenderer* quad = CreateObject<QuadRenderer>();
        quad->name = name;
        quad->log = &drawLog;
        quad->halfSize = halfSize;
        quad->SetMaterialCount(static_cast<int>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            quad->SetMaterial(materials[i] != nullptr ? materials[i]->GetInstanceID() : 0, static_cast<int>(i));
        gameObject->AttachComponent(*quad);
        m_Made.AddGameObject(*gameObject);
        return *quad;
    }

    // A vertex-lit white material, a red directional light for layer 8 and
    // a green one for layer 9, both shining along +z.
    Material& AddLayerLights()
    {
        Material& lit = MakeMaterial("Shader \"Lit\" { SubShader { Pass { Lighting On "
                                     "Material { Diffuse (1,1,1,1) Ambient (0,0,0,0) } } } }");
        Light& red = lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
        Light& green = lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
        red.SetCullingMask(1u << 8);
        green.SetCullingMask(1u << 9);
        return lit;
    }

    void RenderFrame()
    {
        drawLog.clear();
        OffscreenGLTest::RenderFrame();
    }

    static void ExpectNear(const ColorRGBA32& expected, const ColorRGBA32& actual, const char* what)
    {
        const int channels[2][4] = {{expected.r, expected.g, expected.b, 0}, {actual.r, actual.g, actual.b, 0}};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(channels[0][c], channels[1][c], 2) << what << " channel " << c;
    }

    std::unique_ptr<LightingFixture> lighting;
    Camera* camera = nullptr;
    std::vector<std::string> drawLog;

private:
    MadeObjects m_Made;
};

TEST_F(ForwardLoopGLTest, TransparentObjectsCompositeFarthestFirst)
{
    Material& red = MakeMaterial(kTransparentShader, {1.0f, 0.0f, 0.0f, 0.5f});
    Material& green = MakeMaterial(kTransparentShader, {0.0f, 1.0f, 0.0f, 0.5f});
    ASSERT_EQ(red.GetRenderQueue(), 3000);
    // The near one is visited first: only the sort puts the far one first.
    AddQuad("near", {0.0f, 0.0f, 3.0f}, {&red});
    AddQuad("far", {0.0f, 0.0f, 6.0f}, {&green});
    RenderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"far", "near"}));
    // Green at half over black, then red at half over that.
    ExpectNear({128, 64, 0, 255}, ReadPixel(16, 16), "red over green");
}

TEST_F(ForwardLoopGLTest, ALaterPassAddsToTheFirst)
{
    // Passes that blend with the engine's factors replace first, then add.
    Material& twice = MakeMaterial("Shader \"Twice\" { SubShader { Blend AppSrcAdd AppDstAdd "
                                   "Pass { Color (0.25,0.25,0.25,1) } Pass { Color (0.25,0.25,0.25,1) } } }");
    AddQuad("quad", {0.0f, 0.0f, 4.0f}, {&twice});
    RenderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"quad", "quad"}));
    ExpectNear({128, 128, 128, 255}, ReadPixel(16, 16), "two quarter passes");
}

// The pixel-lit pass comes first, so its first light replaces what is
// behind the object and the second light must add to it; the ambient pass
// adds last.
TEST_F(ForwardLoopGLTest, EveryPixelLightAfterTheFirstAddsItsLight)
{
    lighting->settings->SetAmbientLight({0.1f, 0.1f, 0.1f, 1.0f});
    Material& lit = MakeMaterial("Shader \"Lit\" { SubShader { Blend AppSrcAdd AppDstAdd "
                                 "Pass { Tags { \"LightMode\" = \"Pixel\" } Lighting On "
                                 "Material { Diffuse (1,1,1,1) Ambient (0,0,0,0) } } "
                                 "Pass { Tags { \"LightMode\" = \"Always\" } Color [_SceneAmbient] } } }");
    lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 1.0f});
    lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 1.0f});
    AddQuad("white", {0.0f, 0.0f, 4.0f}, {&lit});
    RenderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"white", "white", "white"}));
    ExpectNear({153, 153, 26, 255}, ReadPixel(16, 16), "ambient + red + green");
}

// A mesh queued with a property block is drawn and lit in the block's
// colour, also by a pixel light, which multiplies in the material's colour;
// a quad drawn after it with the same material keeps the material's.
TEST_F(ForwardLoopGLTest, APropertyBlockColoursItsOwnDrawOnlyUnderAPixelLight)
{
    const FastPropertyName colorName("_Color");
    Material& lit = MakeMaterial("Shader \"PixelColour\" { Properties { _Color (\"Colour\", Color) = (1,1,1,1) } "
                                 "SubShader { Pass { Tags { \"LightMode\" = \"Pixel\" } Cull Off "
                                 "Color [_ModelLightColor0] } } }",
                                 {0.0f, 1.0f, 0.0f, 1.0f});
    lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    AddQuad("plain", {-1.5f, 0.0f, 4.0f}, {&lit}, 0.5f);
    ObjectPtr<Mesh> square = CreateOwnedObject<Mesh>();
    const Vector3f corners[] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    const uint16_t triangles[] = {0, 3, 2, 0, 2, 1};
    ASSERT_TRUE(square->SetVertices(corners, 4));
    ASSERT_TRUE(square->SetTrianglesShort(triangles, 6, 0, false));
    square->RecalculateBounds();
    Matrix4x4f place = kIdentityMatrix4x4f;
    place.SetTranslate({1.5f, 0.0f, 4.0f});
    auto* copy = new IntermediateRenderer(place, square.get(), lit.GetInstanceID(), ~0u, false, false, 0);
    MaterialPropertyBlock* block = MaterialPropertyBlock::Create();
    block->AddVector(colorName, {1.0f, 0.0f, 1.0f, 1.0f});
    copy->SetPropertyBlock(*block);
    block->Release();
    QueueIntermediateRenderer(*copy, camera);
    RenderFrame();
    ExpectNear({255, 0, 255, 255}, ReadPixel(26, 16), "the copy");
    ExpectNear({0, 255, 0, 255}, ReadPixel(6, 16), "the quad");
    EXPECT_EQ(lit.GetColor(colorName), (Vector4f{0.0f, 1.0f, 0.0f, 1.0f}));
}

TEST_F(ForwardLoopGLTest, AQueueCallbackRunsBeforeTheFirstEntryAtItsQueue)
{
    Material& background = MakeMaterial("Shader \"Back\" { SubShader { Tags { \"Queue\" = \"Background\" } "
                                        "Pass { Color (0,0,1,1) } } }");
    Material& geometry = MakeMaterial("Shader \"Solid\" { SubShader { Pass { Color (1,0,0,1) } } }");
    Material& glass = MakeMaterial(kTransparentShader, {0.0f, 1.0f, 0.0f, 0.5f});
    LoggingQueueHook early;
    LoggingQueueHook atGeometry;
    LoggingQueueHook late;
    for (LoggingQueueHook* hook : {&early, &atGeometry, &late})
        hook->log = &drawLog;
    fixture->manager.AddQueueCallback(atGeometry, 2000);
    fixture->manager.AddQueueCallback(early, 1500);
    fixture->manager.AddQueueCallback(late, 4000);
    AddQuad("glass", {0.0f, 0.0f, 3.0f}, {&glass}, 0.1f);
    AddQuad("solid", {0.0f, 0.0f, 4.0f}, {&geometry}, 0.5f);
    AddQuad("back", {0.0f, 0.0f, 5.0f}, {&background}, 5.0f);
    RenderFrame();
    EXPECT_EQ(drawLog,
              (std::vector<std::string>{"back", "callback 1500", "callback 2000", "solid", "glass", "callback 4000"}));
    ExpectNear({0, 0, 255, 255}, ReadPixel(2, 2), "background");
    ExpectNear({255, 0, 0, 255}, ReadPixel(14, 14), "solid");

    // With nothing to draw every callback still runs, in queue order.
    camera->SetCullingMask(0);
    RenderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"callback 1500", "callback 2000", "callback 4000"}));
    fixture->manager.RemoveQueueCallbacks(early);
    fixture->manager.RemoveQueueCallbacks(atGeometry);
    fixture->manager.RemoveQueueCallbacks(late);
}

// Opaque objects are grouped by material index, material and pass, not
// sorted by distance; only an object's first pass carries the first-pass
// flag, and that sorts first.
TEST_F(ForwardLoopGLTest, OpaqueObjectsAreGroupedByMaterialAndPassWhateverTheirDistance)
{
    Material& twoPasses = MakeMaterial("Shader \"Two\" { SubShader { Pass { Color (1,1,1,1) } "
                                       "Pass { Color (0,0,0,0) } } }");
    Material& other = MakeMaterial("Shader \"Other\" { SubShader { Pass { Color (1,1,1,1) } } }");
    AddQuad("far", {0.0f, 0.0f, 9.0f}, {&twoPasses, &other});
    AddQuad("near", {0.0f, 0.0f, 2.0f}, {&twoPasses, &other});
    RenderFrame();
    // First passes of material index 0 (in visiting order: the scene lists
    // its newest renderer first), first passes of index 1, then the second
    // passes.
    EXPECT_EQ(drawLog, (std::vector<std::string>{"near", "far", "near 1", "far 1", "near", "far"}));
}

// Objects of one material follow each other without their pass being set
// up again; whatever changes in between must still show on the next one.
TEST_F(ForwardLoopGLTest, AChangeBetweenTwoObjectsOfOneMaterialShowsOnTheSecond)
{
    struct Case
    {
        const char* what;
        std::function<void(Material&)> between;
        ColorRGBA32 second;
    };
    const Case cases[] = {
        {"nothing", [](Material&) {}, {255, 0, 0, 255}},
        {"the material's colour",
         [](Material& material) {
             material.SetColor(FastPropertyName("_Color"), {0.0f, 1.0f, 0.0f, 1.0f});
         },
         {0, 255, 0, 255}},
        {"the device's colour mask", [](Material&) { GetGfxDevice().SetColorMask(0); }, {255, 0, 0, 255}},
        {"the device's blending",
         [](Material&) { GetGfxDevice().SetBlendFactors(kBlendZero, kBlendZero); },
         {255, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Material& material = MakeMaterial("Shader \"Flat\" { Properties { _Color (\"Colour\", Color) = (1,1,1,1) } "
                                          "SubShader { Pass { Color [_Color] } } }",
                                          {1.0f, 0.0f, 0.0f, 1.0f});
        QuadRenderer& a = AddQuad("a", {-1.0f, 0.0f, 4.0f}, {&material}, 0.5f);
        QuadRenderer& b = AddQuad("b", {1.0f, 0.0f, 4.0f}, {&material}, 0.5f);
        bool done = false;
        auto once = [&]
        {
            if (!done)
                c.between(material);
            done = true;
        };
        a.afterDraw = once;
        b.afterDraw = once;
        RenderFrame();
        ASSERT_EQ(drawLog.size(), 2u);
        // Which is drawn first is the scene's visiting order; "a" stands left.
        auto pixelOf = [](const std::string& name) { return ReadPixel(name == "a" ? 9 : 23, 16); };
        ExpectNear({255, 0, 0, 255}, pixelOf(drawLog[0]), "first object");
        ExpectNear(c.second, pixelOf(drawLog[1]), "second object");
        a.GetGameObject().Deactivate();
        b.GetGameObject().Deactivate();
    }
}

// Vertex lights are programmed in eye space: when an object needs other
// lights than the one drawn before it, they must not be turned by that
// object's matrix. Both quads are turned 45 degrees about y, each lit by
// its own directional light shining along +z.
TEST_F(ForwardLoopGLTest, AVertexLightProgrammedAfterAnotherObjectKeepsItsDirection)
{
    Material& lit = AddLayerLights();
    QuadRenderer& a = AddQuad("a", {-1.0f, 0.0f, 4.0f}, {&lit}, 0.5f);
    QuadRenderer& b = AddQuad("b", {1.0f, 0.0f, 4.0f}, {&lit}, 0.5f);
    const Quaternionf turned = AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, 0.785398163f);
    for (QuadRenderer* quad : {&a, &b})
        quad->GetGameObject().GetComponent<Transform>()->SetLocalRotation(turned);
    a.GetGameObject().SetLayer(8);
    b.GetGameObject().SetLayer(9);
    RenderFrame();
    ASSERT_EQ(drawLog.size(), 2u);
    // cos 45 degrees of full light on each.
    ExpectNear({180, 0, 0, 255}, ReadPixel(9, 16), "left quad, red light");
    ExpectNear({0, 180, 0, 255}, ReadPixel(23, 16), "right quad, green light");
}

// A renderer that changes layer between frames is lit and culled by its new
// layer from the next frame on.
TEST_F(ForwardLoopGLTest, ARendererMovedToAnotherLayerIsLitAndCulledByItsNewLayer)
{
    Material& lit = AddLayerLights();
    camera->SetCullingMask((1u << 8) | (1u << 9));
    QuadRenderer& quad = AddQuad("quad", {0.0f, 0.0f, 4.0f}, {&lit});
    struct Case
    {
        uint32_t layer;
        size_t draws;
        ColorRGBA32 centre;
    };
    const Case cases[] = {
        {8, 1, {255, 0, 0, 255}}, {9, 1, {0, 255, 0, 255}}, {10, 0, {0, 0, 0, 255}}, {8, 1, {255, 0, 0, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        quad.GetGameObject().SetLayer(c.layer);
        RenderFrame();
        EXPECT_EQ(drawLog.size(), c.draws);
        ExpectNear(c.centre, ReadPixel(16, 16), "the quad's centre");
    }
}

// Objects of one material and layer share their lights only while no light
// depends on where they stand: a point light reaching one of them lights
// that one alone.
TEST_F(ForwardLoopGLTest, APointLightLightsOnlyTheObjectsItReaches)
{
    Material& lit = MakeMaterial("Shader \"Lit\" { SubShader { Pass { Lighting On "
                                 "Material { Diffuse (1,1,1,1) Ambient (0,0,0,0) } } } }");
    lighting->AddLight(Light::kPoint, {-1.0f, 0.0f, 3.5f}, {4.0f, 0.0f, 0.0f, 1.0f}, 1.5f);
    AddQuad("a", {-1.0f, 0.0f, 4.0f}, {&lit}, 0.5f);
    AddQuad("b", {1.0f, 0.0f, 4.0f}, {&lit}, 0.5f);
    RenderFrame();
    ASSERT_EQ(drawLog.size(), 2u);
    EXPECT_GT(ReadPixel(9, 16).r, 30) << "the quad the light reaches";
    ExpectNear({0, 0, 0, 255}, ReadPixel(23, 16), "the quad out of its range");
}

TEST_F(ForwardLoopGLTest, PassesThatDoNotApplyToTheLightingYieldNoEntry)
{
    // Without pixel lights the pixel pass is skipped and the first-pass
    // flag goes to the next pass, which then replaces the background.
    Material& pixelFirst = MakeMaterial("Shader \"PixelFirst\" { SubShader { "
                                        "Pass { Tags { \"LightMode\" = \"Pixel\" } Color (0,1,0,1) } "
                                        "Pass { Tags { \"LightMode\" = \"PixelOrNone\" } Color (1,0,0,1) } } }");
    AddQuad("quad", {0.0f, 0.0f, 4.0f}, {&pixelFirst});
    RenderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"quad"}));
    ExpectNear({255, 0, 0, 255}, ReadPixel(16, 16), "the unlit pass alone");

    // With a pixel light the pixel pass draws and "PixelOrNone" still
    // applies (no vertex lights).
    lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f});
    RenderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"quad", "quad"}));
}

TEST_F(ForwardLoopGLTest, AReplacementTagTheMaterialLacksDrawsNothing)
{
    Material& tagged = MakeMaterial("Shader \"Tagged\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } "
                                    "Pass { Color (1,0,0,1) } } }");
    Material& untagged = MakeMaterial("Shader \"Untagged\" { SubShader { Pass { Color (1,0,0,1) } } }");
    Material& replacement =
        MakeMaterial("Shader \"Replace\" { SubShader { Tags { \"RenderType\" = \"Other\" } "
                     "Pass { Color (0,0,1,1) } } "
                     "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (0,1,0,1) } } }");
    AddQuad("tagged", {-1.0f, 0.0f, 4.0f}, {&tagged}, 0.5f);
    AddQuad("untagged", {1.0f, 0.0f, 4.0f}, {&untagged}, 0.5f);
    camera->SetReplacementShader(replacement.GetShader()->GetInstanceID(), "RenderType");
    RenderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"tagged"}));
    // The replacement's sub-shader with the matching value draws it.
    ExpectNear({0, 255, 0, 255}, ReadPixel(9, 16), "replaced");
    ExpectNear({0, 0, 0, 255}, ReadPixel(23, 16), "not drawn");
}
} // namespace

namespace
{
// Script passes whose OnApply declines to draw; every call is logged with the
// object being drawn at the time.
class DecliningScriptHost final : public ScriptPassHost
{
public:
    InstanceID CreateScriptObject(std::string_view /*className*/) override
    {
        return CreateObject<TextAsset>()->GetInstanceID();
    }
    bool PrepareScriptObject(InstanceID /*scriptObject*/) override { return true; }
    std::optional<bool> CallScriptMethod(InstanceID /*scriptObject*/, const char* methodName) override
    {
        const PassRenderHost* host = GetPassRenderHost();
        const auto* drawn = static_cast<const QuadRenderer*>(host->GetDrawnRendererComponent());
        log->push_back(std::string(methodName) + " while " + (drawn != nullptr ? drawn->name : "none"));
        if (std::string_view(methodName) == "OnApply")
            return false;
        return std::nullopt;
    }

    std::vector<std::string>* log = nullptr;
};

// A pass that declines to draw may still leave work for after its object
// (a script's OnCleanup): it runs while that object is still the one drawn,
// not once the next object is set up.
TEST_F(ForwardLoopGLTest, WorkOfAPassThatDeclinedRunsRightAfterItsObject)
{
    DecliningScriptHost host;
    host.log = &drawLog;
    SetScriptPassHost(&host);
    Material& scripted = MakeMaterial("Shader \"Scripted\" { SubShader { ScriptPass { ScriptName \"Blink\" } } }");
    // Drawn later, in the transparent queue.
    Material& plain = MakeMaterial(kTransparentShader);
    AddQuad("first", {0.0f, 0.0f, 3.0f}, {&scripted});
    AddQuad("second", {0.0f, 0.0f, 6.0f}, {&plain});
    RenderFrame();
    SetScriptPassHost(nullptr);
    const std::vector<std::string> expected = {"OnApply while first", "OnCleanup while first", "second"};
    std::vector<std::string> calls;
    for (const std::string& entry : drawLog)
        if (entry.find("OnIsSupported") == std::string::npos && entry.find("Visible") == std::string::npos)
            calls.push_back(entry);
    EXPECT_EQ(expected, calls);
}
} // namespace
