// Lens flares: the flare manager's records and per-camera fades with a
// scripted ray test, the vertices one flare writes, and what a camera's
// flare drawing asks of the recording device.
#include "Runtime/Camera/Flare.h"

#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderLayers/RenderLayer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Graphics/FakeTexture.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Field order and sizes mirror the raw bytes a flare writes for one vertex: 12 bytes of position,
// 4 of colour, 8 of texture coordinates, 24 in all. The helper below reads the output straight
// through this struct, so a changed vertex format has to be changed here too.
struct DecodedVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
// This checks the size alone. Two fields swapped within the same 24 bytes would still compile and
// show up as wrong values in the vertex tests.
static_assert(sizeof(DecodedVertex) == Flare::kVertexSize);

// The ray test's answers: covered or not, and every ray it was asked.
struct ScriptedOcclusion
{
    struct Asked
    {
        Ray ray;
        float distance;
        uint32_t mask;
    };
    bool covered = false;
    std::vector<Asked> asked;
};
// The occlusion hook is a plain function pointer and cannot carry a test's state, so the answer
// goes through this pointer. The fixture sets it before installing the hook.
ScriptedOcclusion* s_Occlusion = nullptr;

// Records the ray before answering, so a test can check both how many rays were asked and what
// each one looked like. It dereferences the pointer unchecked and must not run outside a fixture's
// lifetime.
bool AnswerOcclusion(const Ray& ray, float distance, uint32_t layerMask)
{
    s_Occlusion->asked.push_back({ray, distance, layerMask});
    return s_Occlusion->covered;
}

using FlarePtr = ObjectPtr<Flare>;

// The texture may be null and stays the caller's to destroy; the tests that pass one call
// DestroyObject on it themselves.
FlarePtr MakeFlare(int32_t layout, const std::vector<FlareElement>& elements, Texture* texture = nullptr)
{
    FlarePtr flare(CreateObject<Flare>());
    flare->ResetToDefaults();
    flare->SetTextureLayout(layout);
    flare->SetElements(elements);
    flare->SetTexture(texture);
    flare->SetUseFog(false);
    return flare;
}

FlareElement Element(uint32_t image, float position, float size, bool zoom = false, bool rotate = false)
{
    FlareElement element;
    element.m_ImageIndex = image;
    element.m_Position = position;
    element.m_Size = size;
    // White, so that the colour handed to WriteVertices is the one expected in the vertices.
    element.m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
    element.m_Zoom = zoom;
    element.m_Rotate = rotate;
    return element;
}

std::vector<DecodedVertex> WriteVertices(Flare& flare, const Vector3f& p, float k, const ColorRGBA& color,
                                         bool swap = false)
{
    // WriteVertices receives a bare pointer without a length, so the buffer must already hold four
    // vertices for every element: three elements need 12 vertices, or 288 bytes.
    std::vector<DecodedVertex> vertices(flare.GetElements().size() * Flare::kVerticesPerElement);
    flare.WriteVertices(reinterpret_cast<uint8_t*>(vertices.data()), p, k, color, swap);
    return vertices;
}

// A camera at the origin looking down +z that is the current one, a fixed
// frame time of 1/60 s and the scripted ray test. Every record a test adds
// goes with it.
class FlareTest : public testing::Test
{
protected:
    // Registering the camera with the manager at the end is what gives it a list of visibilities;
    // without it GetVisibility returns null and Frames would dereference that.
    void SetUp() override
    {
        s_Occlusion = &occlusion;
        SetFlareOcclusionHook(&AnswerOcclusion);
        clock.SetDeltaTime(1.0f / 60.0f);
        fixture.manager.SetWindowRect({0.0f, 0.0f, 32.0f, 32.0f});
        camera = fixture.Add("camera").camera;
        fixture.manager.SetCurrentCamera(camera);
        manager.AddCamera(*camera);
    }

    void TearDown() override
    {
        // Components that own flare records go first, while their handles are still valid. The
        // loop after this then removes the records a test added by hand.
        made.DestroyAll();
        // The front handle is read afresh each time round because every deletion shortens the list
        // being walked.
        while (!manager.GetFlares().empty())
            manager.DeleteFlare(manager.GetFlares().front().handle);
        manager.RemoveCamera(*camera);
        // The material may be null, so it is checked first. Its shader is reached through it and
        // therefore has to be destroyed before it.
        if (Material* material = GetFlareMaterial())
        {
            DestroyObject(material->GetShader());
            DestroyObject(material);
        }
        // Undone in the opposite order to SetUp: the hook goes before the pointer it reads, so no
        // ray test can meet a null pointer.
        SetFlareOcclusionHook(nullptr);
        s_Occlusion = nullptr;
        CleanupShaderSystem();
    }

    // layerBit is a mask with the layer's bit set, not a layer number: the default 1 means layer
    // 0. For a directional flare, place holds a direction instead of a position. The returned
    // handle identifies the record in later updates and deletions.
    int32_t AddFlare(const Vector3f& place, uint32_t layerBit = 1, const Flare* flare = nullptr,
                     bool directional = false)
    {
        const int32_t handle = manager.AddFlare();
        manager.UpdateFlare(handle, flare, place, directional, 1.0f, layerBit, {1.0f, 1.0f, 1.0f, 1.0f});
        return handle;
    }

    // Each call to UpdateVisibility is one fade step of 1/60 s. The result is a copy with one
    // value per flare, in the order of the manager's records, so it keeps its numbers when later
    // frames change the manager's own list.
    std::vector<float> Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            manager.UpdateVisibility();
        return *manager.GetVisibility(*camera);
    }

    // Members are built from top to bottom and destroyed in reverse, so the recording device
    // outlives the render manager fixture and the made objects.
    ScopedRecordingDevice device;
    ScopedPropertySheetScopes scopes;
    FakeGameClock clock;
    ScriptedOcclusion occlusion;
    RenderManagerFixture fixture;
    // A reference to the manager shared by the whole process, not a fresh one. Records left behind
    // would shift the indexes the next test relies on, which is why TearDown empties it.
    FlareManager& manager = GetFlareManager();
    Camera* camera = nullptr;
    MadeObjects made;
};

TEST_F(FlareTest, AFlareInViewIsFullAfterAThirdOfASecondAndGoneTwoThirdsOfASecondAfterBeingCovered)
{
    AddFlare({0.0f, 0.0f, 10.0f});
    // A third of a second is 20 frames, so a steady fade adds 0.05 a frame and stands at 0.95
    // after 19.
    EXPECT_LT(Frames(19)[0], 1.0f);
    EXPECT_FLOAT_EQ(Frames(1)[0], 1.0f);
    // Twenty added steps may carry rounding, hence the tolerant comparison before this one. One
    // frame more must give exactly 1, which shows that the value is clamped rather than growing
    // past full.
    EXPECT_EQ(Frames(1)[0], 1.0f);
    ASSERT_FALSE(occlusion.asked.empty());
    // This refers into the vector of asked rays. Further frames append to that vector and may move
    // its contents, so the reference is used up before the next call to Frames.
    const ScriptedOcclusion::Asked& asked = occlusion.asked.back();
    EXPECT_EQ(asked.ray.origin, (Vector3f{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(asked.ray.direction, (Vector3f{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(asked.distance, 10.0f);
    // All 32 bits except bit 1: ~(1 << 1) is 0xfffffffd.
    EXPECT_EQ(asked.mask, 0xfffffffdu) << "layer 1 never covers a flare";

    occlusion.covered = true;
    // Fading out takes twice as long, 40 frames or 0.025 a frame, so about 0.025 is left after 39.
    // The 40th lands near 0 within rounding and the 41st must be clamped to exactly 0.
    EXPECT_GT(Frames(39)[0], 0.0f);
    EXPECT_NEAR(Frames(1)[0], 0.0f, 1e-5f);
    EXPECT_EQ(Frames(1)[0], 0.0f);
}

TEST_F(FlareTest, OnlyFlaresInsideTheViewAreTestedAndADirectionalOneLooksAlongItsLightBackwards)
{
    AddFlare({100.0f, 0.0f, 10.0f});
    AddFlare({0.0f, 0.0f, 2000.0f});
    // Flares that cannot be seen still keep a slot holding 0, so an index into the values keeps
    // matching the index of the record.
    EXPECT_EQ(Frames(5), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_TRUE(occlusion.asked.empty()) << "outside the view or beyond the far plane";

    // Light travelling towards the camera: the sun is straight ahead.
    AddFlare({0.0f, 0.0f, -1.0f}, 1, nullptr, true);
    EXPECT_GT(Frames(1)[2], 0.0f);
    // One ray in total: the two flares outside the view still ask for none while the third is
    // tested.
    ASSERT_EQ(occlusion.asked.size(), 1u);
    EXPECT_EQ(occlusion.asked[0].ray.direction, (Vector3f{0.0f, 0.0f, 1.0f}));
    // A directional flare has no position to measure to, so its ray gets a fixed long reach
    // instead of the distance to the flare used for the others.
    EXPECT_EQ(occlusion.asked[0].distance, 10000.0f);
}

TEST_F(FlareTest, AFlareOnLayer1AloneKeepsItsVisibility)
{
    AddFlare({0.0f, 0.0f, 10.0f}, 1u << 1);
    const int32_t moved = AddFlare({0.0f, 0.0f, 10.0f}, 1u << 0);
    std::vector<float> values = Frames(10);
    EXPECT_EQ(values[0], 0.0f) << "never shown";
    const float reached = values[1];
    EXPECT_GT(reached, 0.0f);
    // The same handle with everything but the layer unchanged, so a difference in behaviour can
    // come from the layer alone.
    manager.UpdateFlare(moved, nullptr, {0.0f, 0.0f, 10.0f}, false, 1.0f, 1u << 1, {1, 1, 1, 1});
    // After 10 frames of fading in, the value stands near 0.5. Were the flare still tested, 10
    // covered frames would take it down to about 0.25, so an exactly equal value proves that it is
    // frozen.
    occlusion.covered = true;
    values = Frames(10);
    EXPECT_EQ(values[1], reached) << "frozen where it was";
    EXPECT_EQ(values[0], 0.0f);
}

TEST_F(FlareTest, RemovingTheFirstOfThreeFlaresKeepsTheOthersValuesWithTheirRecords)
{
    const int32_t first = AddFlare({0.0f, 0.0f, 10.0f});
    // The flares are added a few frames apart to give each a value of its own: after 8, 5 and 2
    // frames they stand near 0.4, 0.25 and 0.1. Equal values could not show which one was removed.
    Frames(3);
    const int32_t second = AddFlare({0.0f, 0.0f, 10.0f});
    Frames(3);
    const int32_t third = AddFlare({0.0f, 0.0f, 10.0f});
    const std::vector<float> before = Frames(2);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_GT(before[0], before[1]);
    EXPECT_GT(before[1], before[2]);

    manager.DeleteFlare(first);
    // Read without running another frame, so DeleteFlare itself must have taken the entry out of
    // the camera's list. A fade step here would also change the two values being compared.
    const std::vector<float>& after = *manager.GetVisibility(*camera);
    EXPECT_EQ(after, (std::vector<float>{before[1], before[2]}));
    EXPECT_EQ(manager.GetFlares()[0].handle, second);
    EXPECT_EQ(manager.GetFlares()[1].handle, third);
    // Handles keep counting up after a deletion, so an old handle does not come to name a new
    // flare.
    EXPECT_EQ(manager.AddFlare(), third + 1);
}

TEST_F(FlareTest, AFlareLayerRegisteredAgainStartsEveryFlareHidden)
{
    // SetUp registered the camera directly. That is undone here so that the layer's own
    // registration, on being attached and enabled, is what the test sees.
    manager.RemoveCamera(*camera);
    auto* layer = CreateObject<FlareLayer>();
    fixture.Get("camera").gameObject->AttachComponent(*layer);
    ASSERT_NE(manager.GetVisibility(*camera), nullptr);
    AddFlare({0.0f, 0.0f, 10.0f});
    EXPECT_GT(Frames(10)[0], 0.0f);
    layer->SetEnabled(false);
    // Null means that the camera is not registered, which differs from an empty list for a camera
    // without flares.
    EXPECT_EQ(manager.GetVisibility(*camera), nullptr);
    layer->SetEnabled(true);
    // Registering again builds a list for the flares that already exist, one here, and does not
    // bring back the value reached before the layer was disabled.
    EXPECT_EQ(*manager.GetVisibility(*camera), (std::vector<float>{0.0f}));
}

TEST(FlareVertices, ElementsAtPosition1And2LandOnTheViewCentreAndTheMirroredPoint)
{
    FlarePtr flare = MakeFlare(0, {Element(0, 0.0f, 1.0f), Element(0, 1.0f, 1.0f), Element(0, 2.0f, 1.0f)});
    const std::vector<DecodedVertex> vertices = WriteVertices(*flare, {2.0f, 1.0f, -10.0f}, 1.0f, {1, 1, 1, 1});
    // An element's centre is the flare's point times (1 - position): (2, 1) x 1 at position 0, x 0
    // at position 1 and x -1 at position 2, giving (-2, -1). Depth is not scaled.
    const float expected[3][2] = {{2.0f, 1.0f}, {0.0f, 0.0f}, {-2.0f, -1.0f}};
    for (int element = 0; element < 3; ++element)
    {
        float x = 0.0f, y = 0.0f;
        for (int corner = 0; corner < 4; ++corner)
        {
            // Averaging the four corners cancels the half extents and leaves the centre, whatever
            // the element's size.
            x += vertices[element * 4 + corner].x / 4.0f;
            y += vertices[element * 4 + corner].y / 4.0f;
            EXPECT_EQ(vertices[element * 4 + corner].z, -10.0f);
        }
        EXPECT_NEAR(x, expected[element][0], 1e-6f) << element;
        EXPECT_NEAR(y, expected[element][1], 1e-6f) << element;
    }
}

TEST(FlareVertices, OneElementsFourVerticesInTheirFixedOrderWithCellsShrunkByHalfATexelAndFlipped)
{
    struct Case
    {
        int32_t layout;
        uint32_t image;
        FlareCell cell;
    };
    // Cells are given with v counted from the top. Layout 3 is a grid of two by two: image 1 is
    // column 1 of row 0 and starts at (0.5, 0), image 3 is column 1 of row 1 and starts at (0.5,
    // 0.5). Layouts 0 and 1 mix cells of different sizes.
    const Case cases[] = {
        {0, 0, {0.0f, 0.0f, 1.0f, 0.5f}},  {0, 3, {0.0f, 0.75f, 0.5f, 1.0f}},    {0, 4, {0.5f, 0.75f, 1.0f, 1.0f}},
        {1, 2, {0.0f, 0.75f, 0.5f, 1.0f}}, {1, 6, {0.75f, 0.625f, 1.0f, 0.75f}}, {3, 3, {0.5f, 0.5f, 1.0f, 1.0f}},
        {3, 1, {0.5f, 0.0f, 1.0f, 0.5f}},
    };
    FakeTexture* texture = MakeFakeTexture();
    // Width and height differ so that using one in place of the other gives a wrong half texel.
    texture->SetDataSize(64, 32);
    // Pulling each edge in by half a texel puts it on a texel centre, so bilinear filtering at the
    // border does not blend in the neighbouring cell.
    const float hx = 0.5f / 64.0f, hy = 0.5f / 32.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.image);
        FlarePtr flare = MakeFlare(c.layout, {Element(c.image, 0.0f, 0.5f, true)}, texture);
        const std::vector<DecodedVertex> vertices =
            WriteVertices(*flare, {0.0f, 0.0f, -10.0f}, 1.0f, {1.0f, 0.5f, 0.25f, 1.0f});
        ASSERT_EQ(vertices.size(), 4u);
        const float uLow = c.cell.uLow + hx, uHigh = c.cell.uHigh - hx;
        // The flip turns v from the top into v from the bottom. For layout 0, image 0, va is 1 -
        // 0.015625 = 0.984375 and vb is 1 - (0.5 - 0.015625) = 0.515625.
        const float va = 1.0f - (c.cell.vLow + hy), vb = 1.0f - (c.cell.vHigh - hy);
        // Size 0.5 at depth -10 with intensity 1: a half extent of -0.05.
        const DecodedVertex expected[4] = {
            {0.05f, 0.05f, -10.0f, {255, 128, 64, 255}, uHigh, va},
            {-0.05f, 0.05f, -10.0f, {255, 128, 64, 255}, uLow, va},
            {-0.05f, -0.05f, -10.0f, {255, 128, 64, 255}, uLow, vb},
            {0.05f, -0.05f, -10.0f, {255, 128, 64, 255}, uHigh, vb},
        };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(vertices[i].x, expected[i].x) << i;
            EXPECT_FLOAT_EQ(vertices[i].y, expected[i].y) << i;
            EXPECT_EQ(vertices[i].z, expected[i].z) << i;
            // Colour channels are rounded to the nearest byte, not cut off: 0.5 x 255 = 127.5
            // becomes 128 and 0.25 x 255 = 63.75 becomes 64.
            EXPECT_EQ(0, std::memcmp(vertices[i].color, expected[i].color, 4)) << i;
            EXPECT_FLOAT_EQ(vertices[i].u, expected[i].u) << i;
            EXPECT_FLOAT_EQ(vertices[i].v, expected[i].v) << i;
        }
    }
    // The Direct3D order of colour bytes only when the device asks for it.
    FlarePtr flare = MakeFlare(0, {Element(0, 0.0f, 0.5f, true)});
    const std::vector<DecodedVertex> swapped =
        WriteVertices(*flare, {0.0f, 0.0f, -10.0f}, 1.0f, {1.0f, 0.5f, 0.25f, 1.0f}, true);
    // Red and blue change places, while green and alpha stay where they are.
    EXPECT_EQ(std::vector<uint8_t>(swapped[0].color, swapped[0].color + 4), (std::vector<uint8_t>{64, 128, 255, 255}));
    DestroyObject(texture);
}

TEST(FlareVertices, ARotatedElementTurnsTowardsTheViewCentreAndAnOnAxisFlareUsesTheXAxis)
{
    FlarePtr flare = MakeFlare(0, {Element(0, 0.0f, 1.0f, false, true)});
    // Direction (0.6, 0.8); s = 1 x -10 x 0.01 = -0.1, s' = -0.14.
    std::vector<DecodedVertex> vertices = WriteVertices(*flare, {3.0f, 4.0f, -10.0f}, 1.0f, {1, 1, 1, 1});
    // a is -0.084 and b is -0.112. The first corner lies at (3.084, 4.112), further out along the
    // flare's direction, and the second at (2.888, 4.084), a quarter turn from it. The factor 1.4
    // approximates the square root of 2, the half diagonal of a square with half side 1.
    const float a = -0.14f * 0.6f, b = -0.14f * 0.8f;
    EXPECT_FLOAT_EQ(vertices[0].x, 3.0f - a);
    EXPECT_FLOAT_EQ(vertices[0].y, 4.0f - b);
    EXPECT_FLOAT_EQ(vertices[1].x, 3.0f + b);
    EXPECT_FLOAT_EQ(vertices[1].y, 4.0f - a);
    // At the centre of the view the direction has no length and cannot be normalised. With the x
    // axis in its place the first corner lands at 0.14 on x alone.
    vertices = WriteVertices(*flare, {0.0f, 0.0f, -10.0f}, 1.0f, {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(vertices[0].x, 0.14f);
    EXPECT_FLOAT_EQ(vertices[0].y, 0.0f);
}

TEST_F(FlareTest, DrawingSetsThePassOnceSwitchesTexturesOnlyWhenTheyChangeAndSkipsWhatCannotShow)
{
    FakeTexture* first = MakeFakeTexture();
    FakeTexture* second = MakeFakeTexture();
    FlarePtr a = MakeFlare(0, {Element(0, 0.0f, 1.0f)}, first);
    // Shares its texture with the flare before it and has two elements, so it covers both the
    // skipped texture switch and a chunk with more than one quad.
    FlarePtr b = MakeFlare(0, {Element(0, 0.0f, 1.0f), Element(1, 0.5f, 1.0f)}, first);
    FlarePtr c = MakeFlare(0, {Element(0, 0.0f, 1.0f)}, second);
    AddFlare({0.0f, 0.0f, 10.0f}, 1, a.get());
    AddFlare({0.0f, 0.0f, 10.0f}, 1, b.get());
    AddFlare({0.0f, 0.0f, 10.0f}, 1, nullptr);
    AddFlare({0.0f, 0.0f, 10.0f}, 1, c.get());
    AddFlare({100.0f, 0.0f, 10.0f}, 1, a.get());

    device->ClearCalls();
    manager.RenderForCamera(0, "");
    // The first fade step comes before the drawing: three flares with an
    // asset in view; the one without draws nothing, the one out of view
    // stays hidden.
    EXPECT_EQ(device->CountCalls("DrawChunk 0xd"), 3);
    // The 8 matches the flare with two elements at four vertices each.
    EXPECT_TRUE(device->HasCall("GetChunk 0xd 8 0 mode 2"));
    std::vector<std::string> bound;
    for (const std::string& line : device->GetCalls())
    {
        // rfind with start position 0 is a test for a prefix. Together with the last character it
        // keeps only the calls of the form expected below, in the order they were made.
        if (line.rfind("SetTexture 0 ", 0) == 0 && line.size() > 2 && line.back() == '0')
            bound.push_back(line);
    }
    EXPECT_EQ(bound, (std::vector<std::string>{
                         FormatString("SetTexture 0 %d %d 0", first->GetTextureID().m_ID, static_cast<int>(kTexDim2D)),
                         FormatString("SetTexture 0 %d %d 0", second->GetTextureID().m_ID, static_cast<int>(kTexDim2D)),
                     }));
    DestroyObject(first);
    DestroyObject(second);
}

TEST_F(FlareTest, AReplacementShaderWithoutTheFlaresTagDrawsNothingAndFadesNothing)
{
    Material& replacement = made.MakeMaterial(
        "Shader \"Replacement\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (1,1,1,1) } } }");
    AddFlare({0.0f, 0.0f, 10.0f});
    device->ClearCalls();
    manager.RenderForCamera(replacement.GetShader()->GetInstanceID(), "RenderType");
    // An ordinary draw takes a fade step first and would have lifted this flare above 0, so a
    // plain 0 shows that drawing stopped before that step.
    EXPECT_EQ(manager.GetVisibility(*camera)->at(0), 0.0f);
    EXPECT_EQ(device->CountCalls("PushWorldMatrix"), 0);
}

TEST_F(FlareTest, ALightsFlareFollowsTheLightAndGoesWhenTheFlareNoLongerResolves)
{
    LightingFixture lighting;
    FlarePtr flare = MakeFlare(0, {Element(0, 0.0f, 1.0f)});
    Light& sun = lighting.AddLight(Light::kDirectional, {0.0f, 5.0f, 0.0f}, {1.0f, 0.5f, 0.25f, 1.0f});
    Light& lamp = lighting.AddLight(Light::kPoint, {1.0f, 2.0f, 3.0f});
    // Set before the flares are assigned; it turns up below as the brightness of the sun's record.
    lighting.settings->SetFlareStrength(0.75f);
    sun.SetFlare(flare->GetInstanceID());
    lamp.SetFlare(flare->GetInstanceID());
    ASSERT_EQ(manager.GetFlares().size(), 2u);
    // A reference into the manager's list, used only until a light is disabled further down, since
    // removing records can move or end the one it names.
    const FlareRecord& sunRecord = manager.GetFlares()[0];
    EXPECT_TRUE(sunRecord.directional);
    // A directional light's record holds a direction, so the light's own place at (0, 5, 0) does
    // not appear in it.
    EXPECT_EQ(sunRecord.position, (Vector3f{0.0f, 0.0f, 1.0f})) << "its forward axis";
    EXPECT_EQ(sunRecord.brightness, 0.75f);
    EXPECT_EQ(sunRecord.flare, flare->GetInstanceID());
    // Rounded through bytes as the device would see it.
    EXPECT_EQ(sunRecord.color, (ColorRGBA{1.0f, 128.0f / 255.0f, 64.0f / 255.0f, 1.0f}));
    EXPECT_FALSE(manager.GetFlares()[1].directional);
    EXPECT_EQ(manager.GetFlares()[1].position, (Vector3f{1.0f, 2.0f, 3.0f}));

    lamp.SetEnabled(false);
    EXPECT_EQ(manager.GetFlares().size(), 1u);
    lamp.SetEnabled(true);
    EXPECT_EQ(manager.GetFlares().size(), 2u);
    sun.SetFlare(0);
    // Instance ID 0 resolves to no flare, and each light then gives up its record. A light without
    // a record reports handle 0.
    lamp.SetFlare(0);
    EXPECT_TRUE(manager.GetFlares().empty());
    EXPECT_EQ(sun.GetFlareHandle(), 0);
}

TEST_F(FlareTest, ALensFlareTakesItsColourOnlyAtTheNextRefresh)
{
    FlarePtr flare = MakeFlare(0, {Element(0, 0.0f, 1.0f)});
    GameObject* gameObject = MakeGameObjectWithTransform("flare");
    made.AddGameObject(*gameObject);
    auto* lensFlare = CreateObject<LensFlare>();
    lensFlare->ResetToDefaults();
    // The flare is set before the component has a game object; by the time it is attached there
    // must be exactly one record, not one for each step.
    lensFlare->SetFlare(flare->GetInstanceID());
    gameObject->AttachComponent(*lensFlare);
    ASSERT_EQ(manager.GetFlares().size(), 1u);
    EXPECT_EQ(manager.GetFlares()[0].flare, flare->GetInstanceID());
    EXPECT_EQ(manager.GetFlares()[0].layerBit, 1u);

    lensFlare->SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    // Still the colour the record was created with: setting a colour stores it in the component
    // without passing it on.
    EXPECT_EQ(manager.GetFlares()[0].color, (ColorRGBA{1.0f, 1.0f, 1.0f, 0.0f}));
    // Moving the transform is what refreshes the record, and it carries the waiting colour along
    // with the new position.
    gameObject->GetComponent<Transform>()->SetLocalPosition({0.0f, 1.0f, 0.0f});
    EXPECT_EQ(manager.GetFlares()[0].color, (ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(manager.GetFlares()[0].position, (Vector3f{0.0f, 1.0f, 0.0f}));
    // Brightness, unlike colour, reaches the record at once.
    lensFlare->SetBrightness(3.0f);
    EXPECT_EQ(manager.GetFlares()[0].brightness, 3.0f);
    lensFlare->SetEnabled(false);
    EXPECT_TRUE(manager.GetFlares().empty());
}

TEST(FlareTransfer, TheStoredLayoutIsPinnedAndALayoutBelow0ReadsAs0)
{
    FlarePtr flare(CreateObject<Flare>(0, kCreateObjectUnregistered));
    flare->ResetToDefaults();
    TypeTree tree;
    BuildObjectTypeTree(*flare, tree, kTransferBuildingForFile);
    const std::vector<const TypeTree*> fields = ChildFields(tree);
    ASSERT_EQ(fields.size(), 5u);
    const char* names[] = {"m_Name", "m_FlareTexture", "m_TextureLayout", "m_Elements", "m_UseFog"};
    const char* types[] = {"string", "PPtr<Texture>", "int", "vector", "bool"};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(fields[i]->m_Name, names[i]);
        EXPECT_EQ(fields[i]->m_Type, types[i]);
    }

    // One element of 32 bytes and the fog flag right behind it; the layout
    // is written as a marker and stored as -1.
    flare->SetTextureLayout(0x7a7a7a7a);
    std::vector<FlareElement> elements(1);
    elements[0].m_ImageIndex = 3;
    elements[0].m_Position = 2.0f;
    flare->SetElements(elements);
    flare->SetUseFog(false);
    std::vector<uint8_t> bytes = WriteObject(*flare);
    // Four equal bytes read the same in either byte order, so the search finds the layout whatever
    // the order it was written in.
    const uint8_t marker[4] = {0x7a, 0x7a, 0x7a, 0x7a};
    auto at = std::search(bytes.begin(), bytes.end(), marker, marker + 4);
    ASSERT_NE(at, bytes.end());
    const size_t layoutOffset = static_cast<size_t>(at - bytes.begin());
    // From the layout on: 4 bytes for itself, 4 for the element count, 32 for the one element and
    // 1 for the flag, with no padding at the end.
    EXPECT_EQ(bytes.size(), layoutOffset + 4 + 4 + 32 + 1);
    // Four bytes of 0xff are -1 as a signed 32-bit integer. Patching the bytes in place keeps the
    // rest of the object intact, so the fields checked after loading must come through unchanged.
    std::fill(at, at + 4, 0xff);

    ObjectPtr<Object> object = LoadStoredObject(Flare::kClassID, tree, bytes, false);
    const Flare* read = ObjectCast<Flare>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTextureLayout(), 0);
    ASSERT_EQ(read->GetElements().size(), 1u);
    EXPECT_EQ(read->GetElements()[0].m_ImageIndex, 3u);
    EXPECT_EQ(read->GetElements()[0].m_Position, 2.0f);
    EXPECT_FALSE(read->GetUseFog());
}
} // namespace

// The player's own ray test on Bullet: a lens flare's game object seen from
// the camera, then a crate dropped in between.
TEST_F(FlareTest, ACrateBetweenTheCameraAndALensFlareFadesItOut)
{
    const EngineSubsystem& bullet = GetEngineSubsystem(EngineLink::kPhysicsWorld);
    // Installed before the collider-based ray test that relies on it, and uninstalled after it at
    // the end.
    bullet.install();
    ManagersInSlots physics{{PhysicsManager::kClassID, kPhysicsManagerSlot}};
    const EngineSubsystem& occlusionByColliders = GetEngineSubsystem(EngineLink::kFlareOcclusion);
    // This takes the place of the scripted ray test from SetUp, whose answer would stay "not
    // covered" whatever stood in the way.
    occlusionByColliders.install();

    FlarePtr flare = MakeFlare(0, {Element(0, 0.0f, 1.0f)});
    GameObject* lamp = MakeGameObjectWithTransform("lamp");
    made.AddGameObject(*lamp);
    lamp->GetComponent<Transform>()->SetLocalPosition({0.0f, 0.0f, 10.0f});
    auto* lensFlare = CreateObject<LensFlare>();
    lensFlare->ResetToDefaults();
    lensFlare->SetFlare(flare->GetInstanceID());
    lamp->AttachComponent(*lensFlare);
    EXPECT_EQ(Frames(20)[0], 1.0f) << "nothing in the way";

    GameObject* crate = MakeGameObjectWithTransform("crate");
    made.AddGameObject(*crate);
    // Halfway along the ray from the origin to the flare at z = 10.
    crate->GetComponent<Transform>()->SetLocalPosition({0.0f, 0.0f, 5.0f});
    auto* box = CreateObject<BoxCollider>();
    box->ResetToDefaults();
    crate->AttachComponent(*box);
    EXPECT_GT(Frames(39)[0], 0.0f) << "fading";
    EXPECT_NEAR(Frames(1)[0], 0.0f, 1e-5f) << "hidden after two thirds of a second";
    EXPECT_EQ(Frames(1)[0], 0.0f);

    // Three units to the side the box no longer touches the ray along z, and a single frame is
    // enough to lift the value from 0 to about 0.05.
    crate->GetComponent<Transform>()->SetLocalPosition({3.0f, 0.0f, 5.0f});
    EXPECT_GT(Frames(1)[0], 0.0f) << "moved aside, it shows again";
    // The collider and the lens flare are destroyed while the physics world they belong to is
    // still installed, which is why this does not wait for TearDown.
    made.DestroyAll();
    occlusionByColliders.uninstall();
    bullet.uninstall();
}
