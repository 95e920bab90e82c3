/*
 * Checks how lights are chosen for one drawn object, divided into pixel lights, vertex lights and
 * ambient, and then handed to the device. The fixture makes lights of a known importance, and
 * LightObject runs the setup and copies the record out of its buffer, so that a test can compare
 * entries, weights and leftover ambient with hand-worked formulas. Some tests go a step further
 * and feed such a result to the ambient or vertex light setup, reading back the shared property
 * sheet or the recorded device calls. The device's light limit is a global that each test may
 * lower, so it is saved and restored around every test.
 */
#include "Runtime/Camera/ObjectLighting.h"

#include "Runtime/Camera/GrowableBuffer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Wide enough for float rounding, yet far below the 0.001 that the fade formulas add to their
// divisors, so leaving that term out would still fail the first split test: 1/2 and 1/2.001 differ
// by about 0.00025.
constexpr float kEpsilon = 1e-5f;

// A drawn object: a box of half size 0.5 at a world position, on layer 0.
struct ObjectAt
{
    // The same box is given twice: around its world position for the node, and around the origin
    // for the slot, whose matrix carries the position. The slot points at the node beside it, so a
    // copied ObjectAt would still refer to the node of the original.
    explicit ObjectAt(const Vector3f& position, float halfSize = 0.5f)
    {
        node.worldAABB = {position, {halfSize, halfSize, halfSize}};
        slot.worldMatrix.SetTranslate(position);
        slot.bounds = {{0.0f, 0.0f, 0.0f}, {halfSize, halfSize, halfSize}};
        slot.node = &node;
    }

    SceneNode node;
    SceneSlot slot{};
};

// A record copied out of the buffer.
struct Lighting
{
    ColorRGBA ambient;
    int pixelCount;
    int vertexCount;
    std::vector<ObjectLightEntry> entries;

    // Pixel entries come first and vertex entries follow directly: with pixelCount 2, Vertex(0) is
    // entries[2].
    const ObjectLightEntry& Pixel(int k) const { return entries[size_t(k)]; }
    const ObjectLightEntry& Vertex(int k) const { return entries[size_t(pixelCount + k)]; }
};

class ObjectLightingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedLights = GetGraphicsCaps().maxLights;
        // Eight leaves room for every vertex light in the tests that don't set a limit of their
        // own, so nothing spills into the ambient there.
        GetGraphicsCaps().maxLights = 8;
    }
    void TearDown() override { GetGraphicsCaps().maxLights = m_SavedLights; }

    // A directional light whose importance at any object is `importance`
    // (white, weight 1.4).
    Light& AddDirectional(float importance, int32_t renderMode = Light::kRenderModeByImportance)
    {
        // Dividing by the weight 1.4 cancels it out again: an importance of 3 is stored as an
        // intensity of about 2.143. Tests that expect an ambient colour must therefore use
        // GetIntensity and not the importance.
        Light& light = lighting.AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f});
        light.SetIntensity(importance / 1.4f);
        light.SetRenderMode(renderMode);
        return light;
    }

    // Runs the whole setup for one object and returns a copy, which stays valid when a later call
    // makes the buffer grow. The default mask 1 is the bit of layer 0.
    Lighting LightObject(const ObjectAt& object, int budget, bool hasPixelPasses = true, uint32_t layerMask = 1)
    {
        // One entry is already in the scratch before the call, so a setup that emptied it instead
        // of returning it to its earlier size would be noticed.
        scratch.Append(ObjectLightEntry{});
        const size_t scratchBefore = scratch.GetSize();
        const size_t offset =
            SetupObjectLighting(*lighting.settings, object.slot, layerMask, budget, hasPixelPasses, lights, scratch);
        EXPECT_EQ(scratch.GetSize(), scratchBefore) << "the scratch is left as it was found";
        // The record is looked up by offset only after the call, since appending may have moved
        // the buffer's memory.
        const ObjectLightRecord& record = lights.At<ObjectLightRecord>(offset);
        Lighting result{record.ambient, record.pixelLightCount, record.vertexLightCount, {}};
        // The number of entries comes from the bytes that were added, not from the record's
        // counts, so a split light shows up as two entries: one for pixel and one for vertex
        // lighting.
        const size_t appended = (lights.GetSize() - offset - sizeof(ObjectLightRecord)) / sizeof(ObjectLightEntry);
        for (size_t k = 0; k < appended; ++k)
            result.entries.push_back(record.GetEntries()[k]);
        return result;
    }

    LightingFixture lighting;
    // Small, so that records move while they are built.
    GrowableBuffer lights{16};
    GrowableBuffer scratch{16};

private:
    int m_SavedLights = 0;
};

// With importances 3, 2, 1 and a budget of 2, the second light is the last to fit. Its pixel share
// is (2 - 1) / (3 - 1 + 0.001), about 0.49975, and the remaining 0.50025 goes to a vertex entry of
// the same light. Three lights thus give four entries, and the ambient stays zero because the
// device has room for both vertex lights.
TEST_F(ObjectLightingTest, TheLightAtTheEdgeOfTheBudgetIsSplitBetweenPixelAndVertexLighting)
{
    Light& first = AddDirectional(3.0f);
    Light& second = AddDirectional(2.0f);
    Light& third = AddDirectional(1.0f);
    const Lighting lit = LightObject(ObjectAt({0.0f, 0.0f, 5.0f}), 2);
    ASSERT_EQ(lit.pixelCount, 2);
    ASSERT_EQ(lit.vertexCount, 2);
    const float f = 1.0f / (2.0f + 0.001f);
    EXPECT_EQ(lit.Pixel(0).light, &first);
    EXPECT_NEAR(lit.Pixel(0).weight, 1.0f, kEpsilon);
    EXPECT_EQ(lit.Pixel(1).light, &second);
    EXPECT_NEAR(lit.Pixel(1).weight, f, kEpsilon);
    EXPECT_EQ(lit.Vertex(0).light, &second);
    EXPECT_NEAR(lit.Vertex(0).weight, 1.0f - f, kEpsilon);
    EXPECT_EQ(lit.Vertex(1).light, &third);
    EXPECT_NEAR(lit.Vertex(1).weight, 1.0f, kEpsilon);
    EXPECT_EQ(lit.Vertex(1).flags, kObjectLightVertex);
    EXPECT_EQ(lit.ambient, (ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}));
}

// How the render mode decides, whatever the importance.
struct RenderModeCase
{
    const char* what;
    int32_t renderMode;
    int budget;
    bool hasPixelPasses;
    int expectedPixel;
    int expectedVertex;
};

class RenderModeTest : public ObjectLightingTest, public testing::WithParamInterface<RenderModeCase>
{
};

TEST_P(RenderModeTest, TheRenderModeDecidesPixelOrVertex)
{
    const RenderModeCase& c = GetParam();
    // A single light has no neighbours to fade against, so the counts show the effect of the mode,
    // the budget and the shader's passes alone.
    AddDirectional(1.0f, c.renderMode);
    const Lighting lit = LightObject(ObjectAt({0.0f, 0.0f, 0.0f}), c.budget, c.hasPixelPasses);
    EXPECT_EQ(lit.pixelCount, c.expectedPixel) << c.what;
    EXPECT_EQ(lit.vertexCount, c.expectedVertex) << c.what;
}

const RenderModeCase kRenderModeCases[] = {
    {"forced pixel light with budget 0", Light::kRenderModeForcePixel, 0, true, 1, 0},
    {"forced pixel light, shader without pixel passes", Light::kRenderModeForcePixel, 4, false, 0, 1},
    {"never a pixel light, within the budget", Light::kRenderModeForceVertex, 4, true, 0, 1},
    {"by importance within the budget", Light::kRenderModeByImportance, 1, true, 1, 0},
    {"by importance with budget 0", Light::kRenderModeByImportance, 0, true, 0, 1},
    {"unknown stored mode counts as by importance", 9, 1, true, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(ObjectLighting, RenderModeTest, testing::ValuesIn(kRenderModeCases));

// The vertex-only light is nearly as important, 2.9 against 3, so it would visibly dim the pixel
// light if it counted as the next candidate. Both weights are compared exactly, as no fade may
// touch them.
TEST_F(ObjectLightingTest, ALightThatIsNeverPixelLitLeavesTheLastBudgetLightUnfaded)
{
    Light& automatic = AddDirectional(3.0f);
    Light& vertexOnly = AddDirectional(2.9f, Light::kRenderModeForceVertex);
    const Lighting lit = LightObject(ObjectAt({0.0f, 0.0f, 0.0f}), 1);
    ASSERT_EQ(lit.pixelCount, 1);
    ASSERT_EQ(lit.vertexCount, 1);
    EXPECT_EQ(lit.Pixel(0).light, &automatic);
    EXPECT_EQ(lit.Pixel(0).weight, 1.0f);
    EXPECT_EQ(lit.Vertex(0).light, &vertexOnly);
    EXPECT_EQ(lit.Vertex(0).weight, 1.0f);
}

// Which lights reach an object: each kind is tested against the object's
// bounds in its own way, and the culling mask comes first.
struct ReachCase
{
    const char* what;
    int32_t type;
    Vector3f objectPosition;
    uint32_t cullingMask;
    bool reaches;
};

class ReachTest : public ObjectLightingTest, public testing::WithParamInterface<ReachCase>
{
};

TEST_P(ReachTest, OnlyLightsThatReachTheObjectAreChosen)
{
    const ReachCase& c = GetParam();
    // Every light sits at the origin shining down +z with range 10.
    Light& light = lighting.AddLight(c.type, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 10.0f);
    light.SetSpotAngle(30.0f);
    light.SetCullingMask(c.cullingMask);
    const ObjectAt object(c.objectPosition);
    const int before = static_cast<int>(scratch.GetSize());
    // The object is asked for on layer 3, which is why the culling masks in the cases set or clear
    // bit 3. The entries stay in the scratch for the caller, one for each chosen light.
    const int chosen = ChooseLightsForObject(*lighting.settings, object.slot, 1u << 3, scratch);
    EXPECT_EQ(chosen, c.reaches ? 1 : 0) << c.what;
    EXPECT_EQ(static_cast<int>(scratch.GetSize()), before + chosen * int(sizeof(ObjectLightEntry))) << c.what;
}

// The box reaches 0.5 to each side, which decides the near misses. For the point light, the corner
// nearest to it is at (6.5, 6.5), about 9.2 away and inside range 10; for the object at (8, 8) it
// is at (7.5, 7.5), about 10.6 away, although the boxes still overlap. The spot case at (5, 0, 1)
// lies about 79 degrees off the axis, far outside a 30 degree spot.
const ReachCase kReachCases[] = {
    {"spot, on its axis", Light::kSpot, {0.0f, 0.0f, 5.0f}, ~0u, true},
    {"spot, in range but outside its cone", Light::kSpot, {5.0f, 0.0f, 1.0f}, ~0u, false},
    {"spot, behind it", Light::kSpot, {0.0f, 0.0f, -5.0f}, ~0u, false},
    {"point, inside its range", Light::kPoint, {7.0f, 7.0f, 0.0f}, ~0u, true},
    {"point, boxes overlap but its sphere misses", Light::kPoint, {8.0f, 8.0f, 0.0f}, ~0u, false},
    {"point, beyond its range", Light::kPoint, {20.0f, 0.0f, 0.0f}, ~0u, false},
    {"directional, anywhere", Light::kDirectional, {500.0f, -300.0f, 9.0f}, ~0u, true},
    {"directional without the object's layer", Light::kDirectional, {0.0f, 0.0f, 1.0f}, ~(1u << 3), false},
    {"spot without the object's layer", Light::kSpot, {0.0f, 0.0f, 5.0f}, 1u << 2, false},
    {"point without the object's layer", Light::kPoint, {1.0f, 0.0f, 0.0f}, 1u << 4, false},
    {"a stored type that is unknown", 5, {0.0f, 0.0f, 1.0f}, ~0u, false},
};

INSTANTIATE_TEST_SUITE_P(ObjectLighting, ReachTest, testing::ValuesIn(kReachCases));

// With budget 0 and two device lights, importances 3, 2, 1 make the second light the last vertex
// light. It keeps g = 1 / 2.001, about 0.49975, and the rest of it joins the whole third light in
// the ambient: 1.4286 * 0.50025 + 0.7143, about 1.4289. The record holds this sum unscaled; the
// quarter is applied later by SetupObjectAmbient.
TEST_F(ObjectLightingTest, LightsBeyondBothBudgetsReachTheAmbientAtAQuarter)
{
    GetGraphicsCaps().maxLights = 2;
    AddDirectional(3.0f);
    Light& faded = AddDirectional(2.0f);
    Light& extra = AddDirectional(1.0f);
    const Lighting lit = LightObject(ObjectAt({0.0f, 0.0f, 0.0f}), 0);
    ASSERT_EQ(lit.pixelCount, 0);
    ASSERT_EQ(lit.vertexCount, 2);
    const float g = (2.0f - 1.0f) / (3.0f - 1.0f + 0.001f);
    EXPECT_EQ(lit.Vertex(1).light, &faded);
    EXPECT_NEAR(lit.Vertex(1).weight, g, kEpsilon);
    const float expected = faded.GetIntensity() * (1.0f - g) + extra.GetIntensity();
    EXPECT_NEAR(lit.ambient.r, expected, kEpsilon);
    EXPECT_NEAR(lit.ambient.g, expected, kEpsilon);

    ScopedRecordingDevice device;
    lighting.settings->SetAmbientLight({0.1f, 0.2f, 0.3f, 1.0f});
    SetupObjectAmbient(*lighting.settings, lit.ambient, {0.5f, 1.0f, 1.0f, 0.25f});
    // The results are read from the engine-wide sheet. In x the scene value is 0.1 + 1.4289 / 4,
    // about 0.457; the material's 0.5 makes that 0.229 for the multi-model vector, and half of it,
    // 0.114, for the model vector.
    const Vector4f scene = lighting.globals->GetCachedLightVector(kLightVectorSceneAmbient);
    EXPECT_NEAR(scene.x, 0.1f + expected / 4.0f, kEpsilon);
    EXPECT_NEAR(scene.y, 0.2f + expected / 4.0f, kEpsilon);
    const Vector4f model = lighting.globals->GetCachedLightVector(kLightVectorModelAmbient);
    EXPECT_NEAR(model.x, 0.5f * scene.x / 2.0f, kEpsilon);
    EXPECT_NEAR(model.w, 0.25f, kEpsilon) << "the material's alpha";
    const Vector4f multi = lighting.globals->GetCachedLightVector(kLightVectorMultiModelAmbient);
    EXPECT_NEAR(multi.x, 0.5f * scene.x, kEpsilon);
    EXPECT_EQ(device->CountCalls("SetAmbient"), 1);
}

// The only vertex light has no predecessor to measure against, so the divisor is built from its
// own importance and its successor's: (3 - 2) / (3 + 2 - 2 + 0.001), about 0.333.
TEST_F(ObjectLightingTest, WithOneDeviceLightTheVertexLightFadesAgainstItsSuccessorAlone)
{
    GetGraphicsCaps().maxLights = 1;
    AddDirectional(3.0f);
    AddDirectional(2.0f);
    const Lighting lit = LightObject(ObjectAt({0.0f, 0.0f, 0.0f}), 0);
    ASSERT_EQ(lit.vertexCount, 1);
    const float g = (3.0f - 2.0f) / (3.0f + 2.0f - 2.0f + 0.001f);
    EXPECT_NEAR(lit.Vertex(0).weight, g, kEpsilon);
}

TEST_F(ObjectLightingTest, CandidatesGoByClassThenImportanceAndTiesKeepTheOrderOfTheLightSet)
{
    struct Made
    {
        Light* light;
        int32_t renderModeClass;
        float importance;
    };
    std::vector<Made> made;
    // Few lights, then more than an object usually has: both are ordered
    // the same way.
    for (const int count : {5, 23})
    {
        SCOPED_TRACE(count);
        // The second round keeps the five lights of the first and adds eighteen, so the pattern
        // runs on without a break.
        for (int i = static_cast<int>(made.size()); i < count; ++i)
        {
            // Importances 1..3 in a repeating pattern, so most have equals;
            // every fifth light is forced to pixel lighting, every seventh
            // to vertex lighting.
            const float importance = float(1 + (i * 2) % 3);
            const bool pixel = i % 5 == 4;
            const bool vertex = !pixel && i % 7 == 6;
            Light& light = AddDirectional(importance, pixel    ? Light::kRenderModeForcePixel
                                                      : vertex ? Light::kRenderModeForceVertex
                                                               : Light::kRenderModeByImportance);
            // Classes sort ascending: 0 forced pixel, 1 by importance, 2 forced vertex. In the
            // round of five the importances are 1, 3, 2, 1, 3 and light 4 is forced to pixel, so
            // the order is 4, 1, 2 and then the equal lights 0 and 3 by instance id.
            made.push_back({&light, pixel ? 0 : vertex ? 2 : 1, importance});
        }
        // The set is ordered by instance id.
        std::vector<Made> expected = made;
        // std::sort doesn't keep equal elements in order, so the instance id must settle every tie
        // to make the expected order unique.
        std::sort(expected.begin(), expected.end(),
                  [](const Made& a, const Made& b)
                  {
                      if (a.renderModeClass != b.renderModeClass)
                          return a.renderModeClass < b.renderModeClass;
                      if (a.importance != b.importance)
                          return a.importance > b.importance;
                      return a.light->GetInstanceID() < b.light->GetInstanceID();
                  });

        const ObjectAt object({0.0f, 0.0f, 0.0f});
        GrowableBuffer candidates{16};
        ASSERT_EQ(ChooseLightsForObject(*lighting.settings, object.slot, 1, candidates), count);
        for (int k = 0; k < count; ++k)
        {
            const ObjectLightEntry& entry = candidates.At<ObjectLightEntry>(size_t(k) * sizeof(ObjectLightEntry));
            EXPECT_EQ(entry.light, expected[size_t(k)].light) << k;
        }
    }
}

TEST_F(ObjectLightingTest, OnlyDirectionalLightsIgnoreWhereTheObjectStands)
{
    EXPECT_TRUE(LightsIgnoreObjectPosition(*lighting.settings)) << "no lights";
    AddDirectional(1.0f);
    EXPECT_TRUE(LightsIgnoreObjectPosition(*lighting.settings)) << "a directional light";
    for (const int32_t type : {Light::kPoint, Light::kSpot})
    {
        Light& light = lighting.AddLight(type, {0.0f, 0.0f, 0.0f});
        EXPECT_FALSE(LightsIgnoreObjectPosition(*lighting.settings)) << type;
        // Switching the light off before the next type is tried leaves each type alone with the
        // directional light, and also shows that inactive lights don't count.
        light.GetGameObject().Deactivate();
        EXPECT_TRUE(LightsIgnoreObjectPosition(*lighting.settings)) << type << " switched off";
    }
}

TEST_F(ObjectLightingTest, VertexLightsProgramTheDeviceInEyeSpaceAndSwitchTheRestOff)
{
    GetGraphicsCaps().maxLights = 3;
    ScopedRecordingDevice device;
    // An emptied light cache makes the first setup program the light for real; the second one
    // below depends on what that leaves in the cache.
    device->GetLightCache().ClearAll();
    AddDirectional(1.0f, Light::kRenderModeForceVertex);
    const Lighting lit = LightObject(ObjectAt({0.0f, 0.0f, 0.0f}), 0);
    ASSERT_EQ(lit.vertexCount, 1);
    // The record is rebuilt with its single entry directly behind it, the layout in which entries
    // are read from a record. No pixel light comes before it, so entries[0] is the vertex light.
    ObjectLightRecord record{lit.ambient, lit.pixelCount, lit.vertexCount};
    GrowableBuffer copy(16);
    const size_t offset = copy.Append(record);
    copy.Append(lit.entries[0]);
    Matrix4x4f view;
    view.SetTranslate({0.0f, 0.0f, -5.0f});

    device->ClearCalls();
    SetupVertexLights(copy.At<ObjectLightRecord>(offset), view);
    std::vector<std::string> calls = device->GetCalls();
    // Five calls come from a limit of three: matrix, light and enable for light 0, then a disable
    // for each of the two unused lights.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "SetWorldMatrix") << "the light is programmed in eye space";
    EXPECT_EQ(calls[1].rfind("SetLight 0 ", 0), 0u) << calls[1];
    EXPECT_EQ(calls[2], "EnableLight 0");
    EXPECT_EQ(calls[3], "DisableLight 1");
    EXPECT_EQ(calls[4], "DisableLight 2");
    float world[16];
    device->GetWorldMatrix(world);
    // Element 14 is the z translation of a column-major matrix, so -5 shows that the view matrix
    // was loaded as the world matrix.
    EXPECT_EQ(world[14], -5.0f);

    // The device light still holds the light: the world matrix is left alone.
    device->ClearCalls();
    SetupVertexLights(copy.At<ObjectLightRecord>(offset), view);
    calls = device->GetCalls();
    EXPECT_EQ(device->CountCalls("SetWorldMatrix"), 0) << testing::PrintToString(calls);
    EXPECT_EQ(device->CountCalls("SetLight"), 0) << testing::PrintToString(calls);
    EXPECT_EQ(device->CountCalls("EnableLight 0"), 1) << testing::PrintToString(calls);
}
} // namespace
