// The forward render loop on the recording device: what it asks of the
// device when objects follow each other with the same material and pass.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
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
// A square facing the camera; runs its hook once it has drawn.
class HookedQuadRenderer : public Renderer
{
    KORVA_CLASS(HookedQuadRenderer, Renderer, 1965)
public:
    void Render(int /*subMeshIndex*/) override
    {
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& corner : {Vector3f{-0.5f, -0.5f, 0.0f}, Vector3f{-0.5f, 0.5f, 0.0f},
                                   Vector3f{0.5f, 0.5f, 0.0f}, Vector3f{0.5f, -0.5f, 0.0f}})
            device.ImmediateVertex(corner.x, corner.y, corner.z);
        device.ImmediateEnd();
        if (afterDraw)
            afterDraw();
    }
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.01f}}; }

    std::function<void()> afterDraw;
};

KORVA_IMPLEMENT_CLASS(HookedQuadRenderer);

const char* const kPlainShader = "Shader \"Plain\" { Properties { _Color (\"Colour\", Color) = (1,1,1,1) } "
                                 "SubShader { Pass { Color [_Color] } } }";
// Its colour is the drawn object's own position as the loop publishes it.
const char* const kPerObjectShader = "Shader \"Position\" { SubShader { Pass { Color [_ObjectSpaceCameraPos] } } }";

class ForwardLoopRecordingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = m_Scene;
        fixture = std::make_unique<RenderManagerFixture>();
        fixture->manager.SetWindowRect({0.0f, 0.0f, 32.0f, 32.0f});
        lighting = std::make_unique<LightingFixture>();
        fixture->Add("camera");
    }

    void TearDown() override
    {
        m_Made.DestroyAll();
        lighting.reset();
        fixture.reset();
        GetManagerTable().managers[kSceneSlot] = nullptr;
        DestroyObject(m_Scene);
        CleanupShaderSystem();
    }

    Material& MakeMaterial(const char* shaderText) { return m_Made.MakeMaterial(shaderText); }

    HookedQuadRenderer& AddQuad(float x, Material& material)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition({x, 0.0f, 5.0f});
        gameObject->AttachComponent(*transform);
        HookedQuadRenderer* quad = CreateObject<HookedQuadRenderer>();
        quad->SetMaterial(material.GetInstanceID(), 0);
        gameObject->AttachComponent(*quad);
        m_Made.AddGameObject(*gameObject);
        return *quad;
    }

    // Draws a frame and answers how many passes were set up.
    int RenderFrameCountingSetups()
    {
        Renderer::UpdateAllSceneNodes();
        device->ClearCalls();
        fixture->manager.RenderCameras();
        // Every pass set-up starts by choosing the programs.
        return device->CountCalls("SetShaders");
    }

    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : device->GetCalls())
        {
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    ScopedRecordingDevice device;
    std::unique_ptr<RenderManagerFixture> fixture;
    std::unique_ptr<LightingFixture> lighting;

private:
    ScopedPropertySheetScopes m_Scopes;
    Scene* m_Scene = nullptr;
    MadeObjects m_Made;
};

TEST_F(ForwardLoopRecordingTest, ThePassIsSetUpAgainOnlyWhenSomethingItSendsMayHaveChanged)
{
    struct Case
    {
        const char* what;
        // Run once, right after the first object was drawn.
        std::function<void(Material& shared, Material& other)> between;
        int expectedSetups;
    };
    const FastPropertyName color("_Color");
    const Case cases[] = {
        {"nothing", [](Material&, Material&) {}, 1},
        {"the material's colour",
         [&](Material& shared, Material&) {
             shared.SetColor(color, {0, 1, 0, 1});
         },
         2},
        {"an engine-wide property",
         [](Material&, Material&) { GetGlobalPropertySheet(0)->SetFloat(FastPropertyName("_Wind"), 2.0f); }, 2},
        {"another material's pass", [](Material&, Material& other) { other.SetPass(0); }, 3},
        {"device state a pass sets", [](Material&, Material&) { GetGfxDevice().SetCullMode(kCullOff); }, 2},
        {"the engine blend factors",
         [](Material&, Material&) { GetGfxDevice().SetEngineBlendFactors(kBlendOne, kBlendOne); }, 2},
        {"the same values written again",
         [&](Material& shared, Material&)
         {
             shared.SetColor(color, {1, 1, 1, 1});
             GetGfxDevice().SetEngineBlendFactors(kBlendOne, kBlendZero);
         },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Material& shared = MakeMaterial(kPlainShader);
        Material& other = MakeMaterial(kPlainShader);
        HookedQuadRenderer& left = AddQuad(-1.0f, shared);
        HookedQuadRenderer& right = AddQuad(1.0f, shared);
        bool done = false;
        auto once = [&]
        {
            if (!done)
                c.between(shared, other);
            done = true;
        };
        left.afterDraw = once;
        right.afterDraw = once;

        EXPECT_EQ(c.expectedSetups, RenderFrameCountingSetups());
        EXPECT_EQ(2, device->CountCalls("ImmediateBegin"));
        left.GetGameObject().Deactivate();
        right.GetGameObject().Deactivate();
    }
}

// Renderers of two materials, visited in turn; a material changed between
// frames shows in the next frame.
TEST_F(ForwardLoopRecordingTest, EachObjectDrawsWithItsOwnMaterialAsItIsThisFrame)
{
    const FastPropertyName color("_Color");
    Material& first = MakeMaterial(kPlainShader);
    Material& second = MakeMaterial(kPlainShader);
    first.SetColor(color, {1, 0, 0, 1});
    second.SetColor(color, {0, 1, 0, 1});
    AddQuad(-1.0f, first);
    AddQuad(0.0f, second);
    AddQuad(1.0f, first);

    EXPECT_EQ(2, RenderFrameCountingSetups());
    EXPECT_EQ(3, device->CountCalls("ImmediateBegin"));
    std::vector<std::string> colors = CallsStartingWith("SetColor (");
    std::sort(colors.begin(), colors.end());
    EXPECT_EQ(colors, (std::vector<std::string>{"SetColor (0 1 0 1)", "SetColor (1 0 0 1)"}));

    first.SetColor(color, {0, 0, 1, 1});
    EXPECT_EQ(2, RenderFrameCountingSetups());
    colors = CallsStartingWith("SetColor (");
    std::sort(colors.begin(), colors.end());
    EXPECT_EQ(colors, (std::vector<std::string>{"SetColor (0 0 1 1)", "SetColor (0 1 0 1)"}));
}

// A renderer seen in one frame whose materials change before the next draws
// with what it has then.
TEST_F(ForwardLoopRecordingTest, MaterialsChangedBetweenFramesShowInTheNextFrame)
{
    struct Case
    {
        const char* what;
        std::function<void(Renderer& renderer, InstanceID second)> change;
        std::vector<std::string> colors;
    };
    const std::string red = "SetColor (1 0 0 1)";
    const std::string green = "SetColor (0 1 0 1)";
    const Case cases[] = {
        {"nothing", [](Renderer&, InstanceID) {}, {red}},
        {"another material in its slot",
         [](Renderer& renderer, InstanceID second) { renderer.SetMaterial(second, 0); },
         {green}},
        {"a new list",
         [](Renderer& renderer, InstanceID second)
         { renderer.SetMaterialsVector(Renderer::MaterialList{Renderer::MaterialPPtr(second)}); },
         {green}},
        {"a second material",
         [](Renderer& renderer, InstanceID second)
         {
             renderer.SetMaterialCount(2);
             renderer.SetMaterial(second, 1);
         },
         {green, red}},
        {"no material left", [](Renderer& renderer, InstanceID) { renderer.SetMaterialCount(0); }, {}},
    };
    const FastPropertyName color("_Color");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Material& first = MakeMaterial(kPlainShader);
        Material& second = MakeMaterial(kPlainShader);
        first.SetColor(color, {1, 0, 0, 1});
        second.SetColor(color, {0, 1, 0, 1});
        HookedQuadRenderer& quad = AddQuad(0.0f, first);
        RenderFrameCountingSetups();

        c.change(quad, second.GetInstanceID());
        RenderFrameCountingSetups();
        std::vector<std::string> colors = CallsStartingWith("SetColor (");
        std::sort(colors.begin(), colors.end());
        EXPECT_EQ(colors, c.colors);
        quad.GetGameObject().Deactivate();
    }
}

// A renderer's hook may destroy what the objects after it are drawn with;
// those are then left out rather than drawn with a pass kept from before.
TEST_F(ForwardLoopRecordingTest, ObjectsWhoseMaterialOrShaderWentAwayWhileDrawingAreLeftOut)
{
    for (const bool destroyShader : {false, true})
    {
        SCOPED_TRACE(destroyShader ? "shader destroyed" : "material destroyed");
        Material* material = Material::CreateMaterialFromShaderText(kPlainShader, 0);
        Shader* shader = material->GetShader();
        HookedQuadRenderer& left = AddQuad(-1.0f, *material);
        HookedQuadRenderer& right = AddQuad(1.0f, *material);
        bool done = false;
        auto destroyOnce = [&]
        {
            if (!done)
                DestroyObject(destroyShader ? static_cast<Object*>(shader) : material);
            done = true;
        };
        left.afterDraw = destroyOnce;
        right.afterDraw = destroyOnce;

        EXPECT_EQ(1, RenderFrameCountingSetups());
        EXPECT_EQ(1, device->CountCalls("ImmediateBegin"));
        left.GetGameObject().Deactivate();
        right.GetGameObject().Deactivate();
        DestroyObject(destroyShader ? static_cast<Object*>(material) : shader);
    }
}

TEST_F(ForwardLoopRecordingTest, APassReadingPerObjectValuesIsSetUpForEveryObject)
{
    Material& material = MakeMaterial(kPerObjectShader);
    AddQuad(-1.0f, material);
    AddQuad(1.0f, material);

    EXPECT_EQ(2, RenderFrameCountingSetups());
    // Each object's own camera position in its space reaches the device.
    const std::vector<std::string> colors = CallsStartingWith("SetColor ");
    ASSERT_EQ(2u, colors.size());
    EXPECT_NE(colors[0], colors[1]);
}
// Objects of materials with different shaders, some reading per-object
// values, added in one order and drawn grouped by material: each draws with
// its own shader, colour and values, as it does when drawn alone.
TEST_F(ForwardLoopRecordingTest, ObjectsOfMixedMaterialsDrawAsEachDoesAlone)
{
    const FastPropertyName color("_Color");
    Material& perObject = MakeMaterial(kPerObjectShader);
    Material& red = MakeMaterial(kPlainShader);
    Material& green = MakeMaterial(kPlainShader);
    red.SetColor(color, {1, 0, 0, 1});
    green.SetColor(color, {0, 1, 0, 1});
    std::vector<HookedQuadRenderer*> quads;
    for (Material* material : {&perObject, &red, &perObject, &green, &perObject, &red})
        quads.push_back(&AddQuad(static_cast<float>(quads.size()) - 2.5f, *material));

    std::vector<std::string> alone;
    for (HookedQuadRenderer* quad : quads)
    {
        for (HookedQuadRenderer* other : quads)
            other->SetEnabled(other == quad);
        RenderFrameCountingSetups();
        const std::vector<std::string> colors = CallsStartingWith("SetColor (");
        ASSERT_EQ(1u, colors.size());
        alone.push_back(colors[0]);
    }
    for (HookedQuadRenderer* quad : quads)
        quad->SetEnabled(true);
    RenderFrameCountingSetups();
    EXPECT_EQ(6, device->CountCalls("ImmediateBegin"));
    std::vector<std::string> together = CallsStartingWith("SetColor (");
    // The plain materials' objects of one colour share one set-up.
    for (std::vector<std::string>* colors : {&alone, &together})
    {
        std::sort(colors->begin(), colors->end());
        colors->erase(std::unique(colors->begin(), colors->end()), colors->end());
    }
    EXPECT_EQ(5u, alone.size());
    EXPECT_EQ(alone, together);
}

// Objects of one material under the same lights follow each other: the
// second finds the first one's vertex lights, ambient and first-pass state
// in place. Whatever changes those between the two is set up again for the
// second, so both draw with the same state.
TEST_F(ForwardLoopRecordingTest, LightAndAmbientStateChangedBetweenTwoObjectsIsSetUpAgain)
{
    struct Case
    {
        const char* what;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"the device light turned off", [] { GetGfxDevice().DisableLight(0); }},
        {"the device light given another light",
         []
         {
             GfxVertexLight other{{0.0f, 0.0f, 1.0f, 0.0f}, {}, {1.0f, 0.0f, 0.0f, 1.0f}, 10.0f, 0.0f, -1.0f};
             GetGfxDevice().SetLight(0, other, false);
         }},
        {"the device ambient",
         [] {
             GetGfxDevice().SetAmbient({1.0f, 0.0f, 0.0f, 1.0f});
         }},
        // As a script setting a later pass of a material up does.
        {"a later pass's blending and ambient",
         [] {
             SetupFirstPassState(false, {1.0f, 1.0f, 1.0f, 1.0f});
         }},
        {"the device's caches forgotten", [] { GetGfxDevice().InvalidateState(); }},
    };
    const int savedLights = GetGraphicsCaps().maxLights;
    GetGraphicsCaps().maxLights = 2;
    lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 1.0f});
    lighting->settings->SetAmbientLight({0.2f, 0.2f, 0.2f, 1.0f});
    const int sheetSlots[] = {kLightVectorSceneAmbient, kLightVectorMultiModelAmbient, kLightVectorPPLAmbient,
                              kLightVectorModelAmbient, kLightVectorMultiAmbient,      kLightVectorAddFog,
                              kLightVectorMultiplyFog};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Material& material = MakeMaterial(kPlainShader);
        HookedQuadRenderer& left = AddQuad(-1.0f, material);
        HookedQuadRenderer& right = AddQuad(1.0f, material);
        // What the engine-wide sheet held at each draw.
        std::vector<std::vector<float>> sheetAtDraw;
        auto afterDraw = [&]
        {
            std::vector<float>& values = sheetAtDraw.emplace_back();
            for (const int slot : sheetSlots)
            {
                const Vector4f& v = lighting->globals->GetCachedLightVector(slot);
                values.insert(values.end(), {v.x, v.y, v.z, v.w});
            }
            if (sheetAtDraw.size() == 1)
                c.between();
        };
        left.afterDraw = afterDraw;
        right.afterDraw = afterDraw;

        RenderFrameCountingSetups();
        ASSERT_EQ(2u, sheetAtDraw.size());
        EXPECT_EQ(sheetAtDraw[0], sheetAtDraw[1]);

        // What the device last heard of light 0, the ambient and the
        // engine blending at each draw; forgetting its caches leaves it
        // holding nothing known.
        struct DeviceState
        {
            std::string light0;
            std::string light0Data;
            std::string ambient;
            std::string blend;
            bool operator==(const DeviceState&) const = default;
        };
        DeviceState state;
        std::vector<DeviceState> stateAtDraw;
        for (const std::string& line : device->GetCalls())
        {
            if (line == "EnableLight 0" || line == "DisableLight 0")
                state.light0 = line;
            else if (line.rfind("SetLight 0 ", 0) == 0)
                state.light0Data = line;
            else if (line.rfind("SetAmbient ", 0) == 0)
                state.ambient = line;
            else if (line.rfind("SetEngineBlendFactors ", 0) == 0)
                state.blend = line;
            else if (line == "InvalidateState")
                state = {};
            else if (line.rfind("ImmediateBegin", 0) == 0)
                stateAtDraw.push_back(state);
        }
        ASSERT_EQ(2u, stateAtDraw.size());
        EXPECT_EQ(stateAtDraw[0].light0, "EnableLight 0");
        EXPECT_NE(stateAtDraw[0].light0Data, "");
        EXPECT_NE(stateAtDraw[0].ambient, "");
        EXPECT_TRUE(stateAtDraw[0] == stateAtDraw[1])
            << stateAtDraw[1].light0 << " | " << stateAtDraw[1].light0Data << " | " << stateAtDraw[1].ambient << " | "
            << stateAtDraw[1].blend;
        left.GetGameObject().Deactivate();
        right.GetGameObject().Deactivate();
    }
    GetGraphicsCaps().maxLights = savedLights;
}
} // namespace
