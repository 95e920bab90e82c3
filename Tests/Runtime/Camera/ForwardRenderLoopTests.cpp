// The forward render loop on the recording device: what it asks of the
// device when objects follow each other with the same material and pass.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ObjectPtr.h"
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
    void ApplyCustomProperties(int /*subMeshIndex*/) override
    {
        if (customProperties)
            customProperties();
    }

    std::function<void()> afterDraw;
    // Stands for the renderer's own values applied before each pass.
    std::function<void()> customProperties;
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

    HookedQuadRenderer& AddQuad(float x, Material& material, float depth = 0.0f)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition({x, 0.0f, 5.0f + depth});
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

// Objects of one material and pass under the same lights follow each other
// in a run, and after the first few each finds everything set up for it in
// place and is drawn with its matrix alone. Whatever changes that state in
// the middle of the run, from a callback after a draw or from a renderer's
// own values, or whatever an object wants differently there, is seen by the
// objects after it: each finds at its draw what it finds drawn alone.
TEST_F(ForwardLoopRecordingTest, StateChangedInTheMiddleOfARunOfObjectsIsSeenByTheObjectsAfterIt)
{
    // Transparent, so that objects are drawn farthest first.
    const char* const shaderText = "Shader \"Plain\" { Properties { _Color (\"Colour\", Color) = (1,1,1,1) } "
                                   "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Color [_Color] } } }";
    // Five objects going away from the camera; by the fourth the run draws
    // with matrices alone.
    constexpr size_t kCount = 5;
    constexpr size_t kChanged = 3;
    struct Row
    {
        std::vector<HookedQuadRenderer*> quads;
        Material* other = nullptr;
        // Runs as a callback after the draw of the object before the
        // changed one.
        std::function<void()> before;
    };
    const int kUnlitLayer = 3;
    const float kScaleOffset[4] = {2.0f, 2.0f, 0.5f, 0.5f};
    const auto setAmbient = [] { GetGfxDevice().SetAmbient({1.0f, 0.0f, 0.0f, 1.0f}); };
    const auto setScaleOffset = [&] { SetTextureScaleOffsetOverride(kScaleOffset, TextureID{}); };
    struct Case
    {
        const char* what;
        std::function<void(Row& row)> change;
    };
    const Case cases[] = {
        {"nothing", [](Row&) {}},
        {"a callback changing the device ambient", [&](Row& row) { row.before = setAmbient; }},
        {"a callback turning the device light off",
         [](Row& row) { row.before = [] { GetGfxDevice().DisableLight(0); }; }},
        {"a callback giving the device light another light",
         [](Row& row)
         {
             row.before = []
             {
                 GfxVertexLight other{{0.0f, 0.0f, 1.0f, 0.0f}, {}, {1.0f, 0.0f, 0.0f, 1.0f}, 10.0f, 0.0f, -1.0f};
                 GetGfxDevice().SetLight(0, other, false);
             };
         }},
        {"a callback setting another material's pass up",
         [](Row& row) { row.before = [other = row.other] { other->SetPass(0); }; }},
        {"a callback changing the lightmap scale and offset", [&](Row& row) { row.before = setScaleOffset; }},
        {"a callback clearing the current object", [](Row& row) { row.before = [] { SetCurrentSceneSlot(nullptr); }; }},
        {"a callback leaving work for after the draw",
         [](Row& row) { row.before = [] { SetPendingPassCallback([] {}); }; }},
        {"a callback forgetting the device's caches",
         [](Row& row) { row.before = [] { GetGfxDevice().InvalidateState(); }; }},
        {"custom properties changing the device ambient",
         [&](Row& row) { row.quads[kChanged]->customProperties = setAmbient; }},
        {"custom properties changing the lightmap scale and offset",
         [&](Row& row) { row.quads[kChanged]->customProperties = setScaleOffset; }},
        {"custom properties setting another material's pass up",
         [](Row& row) { row.quads[kChanged]->customProperties = [other = row.other] { other->SetPass(0); }; }},
        {"a lightmapped renderer",
         [](Row& row)
         {
             row.quads[kChanged]->SetLightmapIndex(0);
             row.quads[kChanged]->SetLightmapTilingOffset({2.0f, 2.0f, 0.5f, 0.5f});
         }},
        {"a lightmapped renderer with the usual scale and offset",
         [](Row& row) { row.quads[kChanged]->SetLightmapIndex(0); }},
        {"a lightmap scale and offset without a lightmap",
         [](Row& row) {
             row.quads[kChanged]->SetLightmapTilingOffset({2.0f, 2.0f, 0.5f, 0.5f});
         }},
        {"a layer the light leaves out", [&](Row& row) { row.quads[kChanged]->GetGameObject().SetLayer(kUnlitLayer); }},
        {"another material", [](Row& row) { row.quads[kChanged]->SetMaterial(row.other->GetInstanceID(), 0); }},
    };
    Light& sun = lighting->AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 1.0f});
    sun.SetCullingMask(~(1u << kUnlitLayer));
    lighting->settings->SetAmbientLight({0.2f, 0.2f, 0.2f, 1.0f});
    ObjectPtr<Texture2D> lightmap(CreateObject<Texture2D>());
    ObjectPtr<LightmapSettings> lightmaps(CreateObject<LightmapSettings>());
    std::vector<LightmapData> lightmapList(1);
    lightmapList[0].m_Lightmap.SetInstanceID(lightmap->GetInstanceID());
    lightmaps->SetLightmaps(lightmapList);
    GetManagerTable().managers[kLightmapSettingsSlot] = lightmaps.get();
    // Put back however the test ends.
    struct Restore
    {
        int maxLights = GetGraphicsCaps().maxLights;
        ~Restore()
        {
            GetManagerTable().managers[kLightmapSettingsSlot] = nullptr;
            GetGraphicsCaps().maxLights = maxLights;
            ResetTextureScaleOffsetOverride();
        }
    } restore;
    GetGraphicsCaps().maxLights = 2;

    // What a draw finds: the last device call of each kind, the device's
    // world matrix, whether it is the current object, and the lightmap
    // scale, offset and texture.
    struct Seen
    {
        const HookedQuadRenderer* quad = nullptr;
        std::vector<std::string> state;
        std::vector<float> world;
        bool current = false;
        std::vector<float> lightmapScaleOffset;
        int lightmapTexture = 0;
        // Work left by a draw before this one runs before this one.
        bool workPending = false;
        bool operator==(const Seen&) const = default;
    };
    // Enabling and disabling light 0 are one kind.
    const std::vector<std::vector<std::string>> kinds = {{"SetColor ("},
                                                         {"EnableLight 0", "DisableLight 0"},
                                                         {"SetLight 0 "},
                                                         {"SetAmbient "},
                                                         {"SetEngineBlendFactors "}};
    const FastPropertyName color("_Color");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Material& shared = MakeMaterial(shaderText);
        Row row;
        row.other = &MakeMaterial(shaderText);
        shared.SetColor(color, {1, 0, 0, 1});
        row.other->SetColor(color, {0, 1, 0, 1});
        for (size_t i = 0; i < kCount; ++i)
            row.quads.push_back(&AddQuad(0.0f, shared, static_cast<float>(kCount - i)));
        c.change(row);

        std::vector<Seen> seen;
        bool runCallbacks = false;
        for (HookedQuadRenderer* quad : row.quads)
        {
            const bool callsBack = quad == row.quads[kChanged - 1];
            quad->afterDraw = [&, quad, callsBack]
            {
                Seen& at = seen.emplace_back();
                at.quad = quad;
                at.state.assign(kinds.size(), "");
                for (const std::string& line : device->GetCalls())
                {
                    for (size_t k = 0; k < kinds.size(); ++k)
                    {
                        for (const std::string& prefix : kinds[k])
                        {
                            if (line.rfind(prefix, 0) == 0)
                                at.state[k] = line;
                        }
                    }
                    // Forgotten caches hold nothing known.
                    if (line == "InvalidateState")
                        at.state.assign(kinds.size(), "");
                }
                // A disabled light's values are not read.
                if (at.state[1] != "EnableLight 0")
                    at.state[2].clear();
                const Matrix4x4f& world = device->GetCurrentWorldMatrix();
                at.world.assign(world.data, world.data + 16);
                const SceneSlot* slot = GetCurrentSceneSlot();
                at.current = slot != nullptr && slot->node != nullptr && slot->node->renderer == quad;
                const TextureScaleOffsetOverride& lightmapOverride = GetTextureScaleOffsetOverride();
                at.lightmapScaleOffset.assign(lightmapOverride.scaleOffset, lightmapOverride.scaleOffset + 4);
                at.lightmapTexture = lightmapOverride.texture.m_ID;
                at.workPending = HasPendingPassCallback();
                if (runCallbacks && callsBack && row.before)
                    row.before();
            };
        }

        // Each drawn alone first, without the callback.
        std::vector<Seen> alone;
        for (HookedQuadRenderer* quad : row.quads)
        {
            for (HookedQuadRenderer* other : row.quads)
                other->SetEnabled(other == quad);
            seen.clear();
            RenderFrameCountingSetups();
            ASSERT_EQ(1u, seen.size());
            alone.push_back(seen[0]);
        }
        runCallbacks = true;
        for (HookedQuadRenderer* quad : row.quads)
            quad->SetEnabled(true);
        seen.clear();
        RenderFrameCountingSetups();

        ASSERT_EQ(kCount, seen.size());
        for (size_t i = 0; i < kCount; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].quad, row.quads[i]);
            EXPECT_TRUE(seen[i].current);
            EXPECT_EQ(seen[i].state, alone[i].state);
            EXPECT_TRUE(seen[i] == alone[i]);
        }
        for (HookedQuadRenderer* quad : row.quads)
            quad->GetGameObject().Deactivate();
    }
}
} // namespace
