// The forward render loop on the recording device: what it asks of the
// device when objects follow each other with the same material and pass.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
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
} // namespace
