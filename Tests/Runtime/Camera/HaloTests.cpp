// Halos: the records of halo components and lights, and the one strip the
// halo manager draws for a camera, read back from the recording device.
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One vertex with the byte layout of the recorded strip: 12 bytes of position, 4 of colour and 8
// of texture coordinates. The order and sizes must match what the halo manager writes, because
// Decode copies the bytes over without looking at them.
struct DecodedVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(DecodedVertex) == 24);

std::vector<DecodedVertex> Decode(const std::vector<uint8_t>& bytes)
{
    // The division rounds down, so only whole vertices are copied: 50 bytes would give 2 vertices
    // and leave the last 2 bytes out.
    std::vector<DecodedVertex> vertices(bytes.size() / sizeof(DecodedVertex));
    std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(DecodedVertex));
    return vertices;
}

// Draws with its quad after logging the device's call count, so a test can
// place its draw among the device's calls.
class CountingRenderer : public Renderer
{
    KORVA_CLASS(CountingRenderer, Renderer, 1967)
public:
    void Render(int /*subMeshIndex*/) override { drawnAtCall = static_cast<int>(GetCallCount()); }
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.01f}}; }

    // Must be set before the renderer is drawn, since calling an empty std::function throws.
    std::function<size_t()> GetCallCount;
    // Stays -1 until Render runs, which lets a test tell "not drawn" from "drawn before the first
    // call".
    int drawnAtCall = -1;
};

KORVA_IMPLEMENT_CLASS(CountingRenderer);

// A halo manager in its slot, a camera at the origin looking down +z that
// is the current one, and the recording device.
class HaloTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<RenderManagerFixture>();
        fixture->manager.SetWindowRect({0.0f, 0.0f, 32.0f, 32.0f});
        camera = fixture->Add("camera").camera;
        fixture->manager.SetCurrentCamera(camera);
        // The halo manager finds the render manager to draw from.
        m_Managers = std::make_unique<ManagersInSlots>(std::initializer_list<ManagersInSlots::Entry>{
            {Scene::kClassID, kSceneSlot}, {HaloManager::kClassID, kHaloManagerSlot}});
        // Looked up last because the slot is filled by m_Managers just above. The pointer is not
        // to be used once TearDown has reset m_Managers.
        halos = GetHaloManager();
    }

    void TearDown() override
    {
        // Made objects go first, while the halo manager is still in its slot: a test may end with
        // a halo component that is enabled and still has a record there.
        made.DestroyAll();
        m_Managers.reset();
        if (Material* material = GetHaloMaterial())
        {
            // The shader is reached through the material, so it has to be destroyed before the
            // material is.
            DestroyObject(material->GetShader());
            DestroyObject(material);
        }
        fixture.reset();
        CleanupShaderSystem();
    }

    // Adds an empty record and then fills it through its handle. The layer is given as a mask with
    // its bit set, not as a number: the default 1 is layer 0, and layer 5 is 1u << 5.
    int32_t AddHalo(const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerBit = 1)
    {
        const int32_t handle = halos->AddHalo();
        halos->UpdateHalo(handle, position, color, size, layerBit);
        return handle;
    }

    // The vertices of the one strip drawn; empty when nothing was drawn.
    std::vector<DecodedVertex> Draw()
    {
        // Forgets earlier calls, so the count below sees only this draw. The vertex buffer is read
        // only once a draw call is found, which keeps a culled halo from being judged by bytes of
        // an earlier strip.
        device->ClearCalls();
        halos->RenderHalos(0, "");
        if (device->CountCalls("DrawChunk 0xd") == 0)
            return {};
        auto& vbo = static_cast<RecordingDynamicVBO&>(*device->GetDynamicVBO());
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a vector.
        EXPECT_EQ(vbo.GetMode(), kDrawTriangleStrip);
        return Decode(vbo.GetVertexBytes());
    }

    // Declared first and so destroyed last: the fixture, the made objects and the managers can
    // still reach the device while they go away.
    ScopedRecordingDevice device;
    ScopedPropertySheetScopes scopes;
    std::unique_ptr<RenderManagerFixture> fixture;
    Camera* camera = nullptr;
    HaloManager* halos = nullptr;
    MadeObjects made;

private:
    std::unique_ptr<ManagersInSlots> m_Managers;
};

TEST_F(HaloTest, OneHaloIsAFanAroundItsCentreJoinedToTheStripAtBothEnds)
{
    AddHalo({1.0f, 2.0f, 10.0f}, {200, 100, 50, 255}, 2.0f);
    const std::vector<DecodedVertex> vertices = Draw();
    ASSERT_EQ(vertices.size(), 21u);
    // Expected position and texture coordinates. The rim lies one size (2) from the centre on both
    // axes, so x runs from 1 - 2 = -1 to 1 + 2 = 3 and y from 0 to 4, while u and v run from 0 to
    // 1 over the same square. The lift of the centre is 2 x 0.333 = 0.666, which takes z from -10
    // to -9.334.
    struct Point
    {
        float x, y, z, u, v;
    };
    // In camera space the halo is 10 in front (z -10); the centre is lifted
    // a third of the size towards the camera.
    const Point k{1, 2, -9.334f, 0.5f, 0.5f}, l{-1, 2, -10, 0, 0.5f}, bl{-1, 0, -10, 0, 0}, b{1, 0, -10, 0.5f, 0},
        br{3, 0, -10, 1, 0}, r{3, 2, -10, 1, 0.5f}, tr{3, 4, -10, 1, 1}, t{1, 4, -10, 0.5f, 1}, tl{-1, 4, -10, 0, 1};
    // Two centres, then nine rim points each followed by the centre, then one more centre: 2 + 9 x
    // 2 + 1 = 21. The left point comes twice to close the ring. Triples such as l, k, bl are the
    // eight visible triangles; those between, such as k, l, k, have no area. The doubled centre at
    // both ends lets the next halo follow in the same strip without a visible triangle between the
    // two.
    const Point expected[21] = {k, k, l, k, bl, k, b, k, br, k, r, k, tr, k, t, k, tl, k, l, k, k};
    for (size_t i = 0; i < 21; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(vertices[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(vertices[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(vertices[i].z, expected[i].z);
        // Compared exactly, since 0, 0.5 and 1 have exact float values; the positions come out of
        // arithmetic and get a tolerance.
        EXPECT_EQ(vertices[i].u, expected[i].u);
        EXPECT_EQ(vertices[i].v, expected[i].v);
        EXPECT_EQ(std::vector<uint8_t>(vertices[i].color, vertices[i].color + 4),
                  (std::vector<uint8_t>{200, 100, 50, 255}));
    }
}

TEST_F(HaloTest, AHaloFadesInBetweenOneAndTwoSizesInFrontAndIsCulledByDepthAndLayer)
{
    struct Case
    {
        const char* what;
        float z;
        uint32_t layerBit;
        bool drawn;
        // Read only when the halo is drawn. Halfway, red is 200 x 128 / 256 = 100 and alpha is 255
        // x 128 / 256 = 127.5, cut to 127. At exactly one size the factor is 0, yet the halo still
        // takes its 21 vertices.
        uint8_t red, alpha;
    };
    // Size 2, colour (200, 100, 50, 255); the camera sees every layer but 5.
    const Case cases[] = {
        {"behind the camera", -5.0f, 1, false, 0, 0},
        {"closer than its size", 1.9f, 1, false, 0, 0},
        {"exactly one size away", 2.0f, 1, true, 0, 0},
        // f = 128 halfway: each byte times 128 / 256, rounded down.
        {"halfway between one and two sizes", 3.0f, 1, true, 100, 127},
        {"two sizes away", 4.0f, 1, true, 200, 255},
        {"far away", 50.0f, 1, true, 200, 255},
        {"on a layer the camera does not see", 10.0f, 1u << 5, false, 0, 0},
    };
    camera->SetCullingMask(~(1u << 5));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int32_t handle = AddHalo({0.0f, 0.0f, c.z}, {200, 100, 50, 255}, 2.0f, c.layerBit);
        const std::vector<DecodedVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), c.drawn ? 21u : 0u);
        if (c.drawn)
        {
            // One vertex is enough here: the test above checks that the whole fan carries the same
            // colour.
            EXPECT_EQ(vertices[0].color[0], c.red);
            EXPECT_EQ(vertices[0].color[3], c.alpha);
        }
        // Leaves the manager empty for the next case; otherwise its strip would hold this halo too
        // and the vertex count would be wrong.
        halos->DeleteHalo(handle);
    }
}

TEST_F(HaloTest, OnlyTheFirst3120RecordsAreConsideredEvenWhenSomeOfThemAreCulled)
{
    // Behind the camera and so culled, but as the first record it still uses up one of the 3120
    // places.
    AddHalo({0.0f, 0.0f, -10.0f}, {255, 255, 255, 255}, 1.0f);
    // Starts at 1 to count the record above, so 3120 more are added and the list ends up one over
    // the limit.
    for (int i = 1; i < HaloManager::kMaxDrawnHalos + 1; ++i)
        AddHalo({0.0f, 0.0f, 10.0f}, {255, 255, 255, 255}, 1.0f);
    ASSERT_EQ(halos->GetHalos().size(), 3121u);
    // Of the 3120 records considered one is culled, which leaves 3119. The last record is in view
    // but is never reached, so it does not fill the gap.
    EXPECT_EQ(Draw().size(), 3119u * 21u);
    // The chunk is sized for the full limit before culling: 3120 x 21 = 65520 vertices. One more
    // halo would make 65541, past the 65536 that 16-bit indices can address.
    EXPECT_TRUE(device->HasCall("GetChunk 0xd 65520 0 mode 1"));
}

TEST_F(HaloTest, HandlesFollowTheLastRecordAndDeletingMovesLaterRecordsUp)
{
    EXPECT_EQ(halos->AddHalo(), 1);
    EXPECT_EQ(halos->AddHalo(), 2);
    EXPECT_EQ(halos->AddHalo(), 3);
    halos->DeleteHalo(2);
    // No record has handle 7, and the call must leave the list as it is.
    halos->DeleteHalo(7);
    ASSERT_EQ(halos->GetHalos().size(), 2u);
    EXPECT_EQ(halos->GetHalos()[1].handle, 3);
    // One more than the last record's handle (3), not one more than the number of records (2).
    EXPECT_EQ(halos->AddHalo(), 4);
    halos->DeleteHalo(4);
    halos->DeleteHalo(3);
    // With only record 1 left, handle 2 is given out a second time. A handle is therefore good
    // only until its record is deleted; kept longer, it may name another halo.
    EXPECT_EQ(halos->AddHalo(), 2);
}

TEST_F(HaloTest, HalosAreDrawnAfterTheOpaqueQueuesAndBeforeTheFirstObjectOfQueue3000)
{
    auto addRenderer = [&](float x, int queue) -> CountingRenderer&
    {
        Material& material = made.MakeMaterial("Shader \"Plain\" { SubShader { Pass { Color (1,1,1,1) } } }");
        material.SetRenderQueueFromScript(queue);
        GameObject* gameObject = MakeGameObjectWithTransform("drawn");
        gameObject->GetComponent<Transform>()->SetLocalPosition({x, 0.0f, 5.0f});
        auto* renderer = CreateObject<CountingRenderer>();
        renderer->SetMaterial(material.GetInstanceID(), 0);
        // Read when the renderer draws, not now, so it gives the number of calls made up to that
        // moment of the frame.
        renderer->GetCallCount = [this] { return device->GetCalls().size(); };
        gameObject->AttachComponent(*renderer);
        made.AddGameObject(*gameObject);
        return *renderer;
    };
    LightingFixture lighting;
    CountingRenderer& opaque = addRenderer(-1.0f, 2000);
    CountingRenderer& transparent = addRenderer(1.0f, 3000);
    AddHalo({0.0f, 0.0f, 10.0f}, {255, 255, 255, 255}, 1.0f);
    // The renderers were attached and moved outside a frame, so their scene nodes are brought up
    // to date by hand before the cameras render.
    Renderer::UpdateAllSceneNodes();
    device->ClearCalls();
    fixture->manager.RenderCameras();

    const std::vector<std::string>& calls = device->GetCalls();
    int haloDraw = -1;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix. If several calls match, the last one counts.
        if (calls[i].rfind("DrawChunk 0xd", 0) == 0)
            haloDraw = static_cast<int>(i);
    }
    ASSERT_GE(opaque.drawnAtCall, 0);
    ASSERT_GE(haloDraw, 0);
    // drawnAtCall is the index the next device call will get. A renderer that ran after the strip
    // has a count of at least haloDraw + 1. A transparent renderer that never ran keeps -1 and
    // fails the second check, so it needs no assertion of its own.
    EXPECT_LT(opaque.drawnAtCall, haloDraw);
    EXPECT_GT(transparent.drawnAtCall, haloDraw);
}

TEST_F(HaloTest, AHaloComponentHasARecordWhileEnabledThatFollowsItsTransform)
{
    GameObject* gameObject = MakeGameObjectWithTransform("glow");
    made.AddGameObject(*gameObject);
    Transform& transform = *gameObject->GetComponent<Transform>();
    transform.SetLocalPosition({1.0f, 2.0f, 3.0f});
    gameObject->SetLayer(4);
    auto* halo = CreateObject<Halo>();
    halo->ResetToDefaults();
    gameObject->AttachComponent(*halo);
    ASSERT_EQ(halos->GetHalos().size(), 1u);
    // A copy, which does not follow later changes; the record is fetched again after the transform
    // and the size change.
    HaloRecord record = halos->GetHalos()[0];
    EXPECT_EQ(record.handle, halo->GetHandle());
    EXPECT_EQ(record.position, (Vector3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(record.color, (ColorRGBA32{128, 128, 128, 255}));
    EXPECT_EQ(record.size, 5.0f);
    EXPECT_EQ(record.layerBit, 1u << 4);

    transform.SetLocalPosition({0.0f, 0.0f, 9.0f});
    halo->SetSize(2.0f);
    record = halos->GetHalos()[0];
    EXPECT_EQ(record.position, (Vector3f{0.0f, 0.0f, 9.0f}));
    EXPECT_EQ(record.size, 2.0f);

    halo->SetEnabled(false);
    EXPECT_TRUE(halos->GetHalos().empty());
    // Handles start at 1, so 0 stands for having no record.
    EXPECT_EQ(halo->GetHandle(), 0);
    halo->SetEnabled(true);
    EXPECT_EQ(halos->GetHalos().size(), 1u);
}

TEST_F(HaloTest, ALightWithAHaloGlowsInItsColourScaledByTheHaloStrength)
{
    LightingFixture lighting;
    Light& light = lighting.AddLight(Light::kPoint, {0.0f, 1.0f, 2.0f}, {1.0f, 0.5f, 0.25f, 1.0f}, 10.0f);
    EXPECT_TRUE(halos->GetHalos().empty());

    light.SetDrawHalo(true);
    ASSERT_EQ(halos->GetHalos().size(), 1u);
    // Channels are rounded to the nearest byte: red 1 x 0.5 x 255 = 127.5 gives 128, green 63.75
    // gives 64 and blue 31.875 gives 32.
    HaloRecord record = halos->GetHalos()[0];
    // Strength 0.5: colour x 0.5 x intensity 1 x alpha 1, size range x 0.5.
    EXPECT_EQ(record.color, (ColorRGBA32{128, 64, 32, 128}));
    EXPECT_EQ(record.size, 5.0f);
    EXPECT_EQ(record.position, (Vector3f{0.0f, 1.0f, 2.0f}));

    // The strength belongs to the render settings, not to the light, yet a change must reach the
    // existing record at once: range 10 x 1 = 10.
    lighting.settings->SetHaloStrength(1.0f);
    EXPECT_EQ(halos->GetHalos()[0].size, 10.0f);
    lighting.GetTransform(light).SetLocalPosition({5.0f, 0.0f, 0.0f});
    EXPECT_EQ(halos->GetHalos()[0].position, (Vector3f{5.0f, 0.0f, 0.0f}));

    // Disabling takes the record away but keeps the light's halo setting, so enabling the light is
    // enough to bring the record back.
    light.SetEnabled(false);
    EXPECT_TRUE(halos->GetHalos().empty());
    light.SetEnabled(true);
    EXPECT_EQ(halos->GetHalos().size(), 1u);
    light.SetDrawHalo(false);
    EXPECT_TRUE(halos->GetHalos().empty());
    EXPECT_EQ(light.GetHaloHandle(), 0);
}

TEST(HaloTransfer, TheColourIsStoredAsOnePackedWordAndEverySettingReadsBack)
{
    // Unregistered and without a game object, so this test needs neither the fixture nor a halo
    // manager.
    ObjectPtr<Halo> written(CreateObject<Halo>(0, kCreateObjectUnregistered));
    written->ResetToDefaults();
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    const std::vector<const TypeTree*> fields = ChildFields(tree);
    // Stops here on a different count, because fields 2 and 3 are indexed below.
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[2]->m_Name, "m_Color");
    EXPECT_EQ(fields[2]->m_Type, "ColorRGBA");
    EXPECT_EQ(fields[2]->m_Version, 2);
    ASSERT_EQ(ChildFields(*fields[2]).size(), 1u);
    EXPECT_EQ(ChildFields(*fields[2])[0]->m_Name, "rgba");
    EXPECT_EQ(fields[3]->m_Name, "m_Size");
    for (const TypeTree* field : {fields[2], fields[3]})
        EXPECT_NE(field->m_MetaFlag & kFieldFlagSetting, 0) << field->m_Name;

    // Four different bytes, so that channels swapped while packing or unpacking the word would
    // show.
    written->SetColor({10, 20, 30, 40});
    written->SetSize(7.5f);
    for (const StoredReadCase& how : kStoredReadCases)
    {
        SCOPED_TRACE(testing::PrintToString(how));
        ObjectPtr<Object> object = LoadThroughFile(*written, how);
        const Halo* read = ObjectCast<Halo>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetColor(), (ColorRGBA32{10, 20, 30, 40}));
        EXPECT_EQ(read->GetSize(), 7.5f);
    }
}
} // namespace
