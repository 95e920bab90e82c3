/*
 * Checks how a terrain collider turns terrain data into physics actors: a height field for the
 * ground and a capsule for a tree whose prefab carries one. The fixture's tests run on a recording
 * backend and compare the text of the calls it received, so nothing is simulated. The last two
 * tests run Bullet and judge by a resting sphere and by rays. In both kinds the physics world
 * comes up before the terrain and objects and goes down after them.
 */
#include "Runtime/Terrain/TerrainCollider.h"

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
class TerrainColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto recording = std::make_unique<RecordingPhysicsSDK>();
        // The world takes ownership in the next line and leaves recording null, so the raw pointer
        // is taken first.
        sdk = recording.get();
        InitializePhysicsWorld(std::move(recording));
        terrain = MakeTerrainData(33, {64, 10, 32});
    }

    void TearDown() override
    {
        // Ids are kept because a test may destroy an object itself, which would leave a stored
        // pointer dangling. Objects go before the terrain and the world their colliders use.
        for (InstanceID id : objects)
            DestroyObject(FindObjectByInstanceID(id));
        terrain.reset();
        SetTerrainContentVersion(INT32_MAX);
        CleanupPhysicsWorld();
    }

    GameObject& MakeObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = MakeGameObjectWithTransform(name);
        objects.push_back(gameObject->GetInstanceID());
        gameObject->GetComponent<Transform>()->SetPosition(position);
        return *gameObject;
    }

    template <class T> T& Add(GameObject& gameObject)
    {
        T* component = CreateObject<T>();
        component->ResetToDefaults();
        gameObject.AttachComponent(*component);
        return *component;
    }

    TerrainCollider& MakeCollider(const Vector3f& position = {10, 2, 3})
    {
        GameObject& gameObject = MakeObject("Terrain", position);
        TerrainCollider& collider = Add<TerrainCollider>(gameObject);
        // Terrain data comes last: it is what makes the shape, and by now the position is set.
        collider.SetTerrainData(terrain.get());
        return collider;
    }

    // A tree prefab: a capsule of radius 0.5 and height 4 centred at
    // (1, 2, 3), on layer 5; or only a box.
    GameObject& MakeTreePrefab(bool capsule)
    {
        // The expected tree positions contain nothing of this 100, so a prefab position that
        // leaked into a capsule would show.
        GameObject& prefab = MakeObject("Tree", {100, 100, 100});
        prefab.SetLayer(5);
        if (!capsule)
        {
            Add<BoxCollider>(prefab);
            return prefab;
        }
        CapsuleCollider& collider = Add<CapsuleCollider>(prefab);
        collider.SetRadius(0.5f);
        collider.SetHeight(4.0f);
        collider.SetCenter({1, 2, 3});
        return prefab;
    }

    // Matches at index 0 only and returns copies in call order, so results outlast a later
    // ClearCalls and created[0] is the earliest.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : sdk->GetCalls())
        {
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        }
        return found;
    }

    RecordingPhysicsSDK* sdk = nullptr;
    TerrainDataPtr terrain;
    std::vector<InstanceID> objects;
};

TEST_F(TerrainColliderTest, TheHeightFieldStandsAtThePositionWithoutRotationOrScale)
{
    GameObject& gameObject = MakeObject("Terrain", {10, 2, 3});
    gameObject.GetComponent<Transform>()->SetLocalScale({3, 3, 3});
    // A quarter turn about y: sine and cosine of 45 degrees. Neither it nor the scale of 3 may
    // leave a trace in the calls below.
    gameObject.GetComponent<Transform>()->SetLocalRotation({0.0f, 0.7071068f, 0.0f, 0.7071068f});
    TerrainCollider& collider = Add<TerrainCollider>(gameObject);
    EXPECT_FALSE(collider.GetShape().IsValid()) << "no terrain data";
    sdk->ClearCalls();
    collider.SetTerrainData(terrain.get());
    ASSERT_TRUE(collider.GetShape().IsValid());
    const std::vector<std::string> created = CallsStartingWith("CreateActor");
    ASSERT_EQ(created.size(), 1u);
    // Spacing is size over cells: 64 / 32 = 2 and 32 / 32 = 1. The height step is 10 / 32766 =
    // 0.000305194. Had the transform's scale counted, the first number would be 6.
    EXPECT_NE(created[0].find("height field 33x33 scaled (2, 0.000305194, 1)"), std::string::npos) << created[0];
    const std::vector<std::string> placed = CallsStartingWith("SetShapeGlobalPose");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NE(placed[0].find("at (10, 2, 3) turned (0, 0, 0, 1)"), std::string::npos) << placed[0];

    sdk->ClearCalls();
    gameObject.GetComponent<Transform>()->SetPosition({-4, 0, 1});
    const std::vector<std::string> moved = CallsStartingWith("SetShapeGlobalPose");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(moved[0].find("at (-4, 0, 1) turned (0, 0, 0, 1)"), std::string::npos) << moved[0];

    // Content from before the field followed its transform stands at the
    // origin.
    SetTerrainContentVersion(0x01050000);
    sdk->ClearCalls();
    // The field is made anew so that its place is worked out under the lower version; the
    // transform still stands at (-4, 0, 1).
    collider.RecreateHeightFieldShape();
    ASSERT_EQ(CallsStartingWith("SetShapeGlobalPose").size(), 1u);
    EXPECT_NE(CallsStartingWith("SetShapeGlobalPose")[0].find("at (0, 0, 0)"), std::string::npos);
}

TEST_F(TerrainColliderTest, AHeightWriteRecreatesEachColliderOnce)
{
    TerrainCollider& first = MakeCollider();
    TerrainCollider& second = MakeCollider({0, 0, 0});
    sdk->ClearCalls();
    const float h = 0.5f;
    ASSERT_TRUE(terrain->GetHeightmap().SetHeights(4, 4, 1, 1, &h, false));
    EXPECT_EQ(CallsStartingWith("CreateActor").size(), 2u);
    EXPECT_EQ(CallsStartingWith("ReleaseActor").size(), 2u);
    EXPECT_TRUE(first.GetShape().IsValid());
    EXPECT_TRUE(second.GetShape().IsValid());

    // A collider moved to other terrain data leaves the first one's list.
    TerrainDataPtr other = MakeTerrainData(33, {32, 10, 32});
    second.SetTerrainData(other.get());
    sdk->ClearCalls();
    // The sample already holds 0.5, yet the write still rebuilds. The single creation belongs to
    // the first collider; two would mean the second was still listed here.
    ASSERT_TRUE(terrain->GetHeightmap().SetHeights(4, 4, 1, 1, &h, false));
    EXPECT_EQ(CallsStartingWith("CreateActor").size(), 1u);
    second.SetTerrainData(nullptr);
    EXPECT_FALSE(second.GetShape().IsValid());
}

TEST_F(TerrainColliderTest, TreesGetUprightCapsulesSizedByTheirScales)
{
    GameObject& withCapsule = MakeTreePrefab(true);
    GameObject& withBox = MakeTreePrefab(false);
    std::vector<TreePrototype> prototypes(2);
    prototypes[0].prefab = PPtr<GameObject>(&withCapsule);
    prototypes[1].prefab = PPtr<GameObject>(&withBox);
    DetailDatabase& details = terrain->GetDetailDatabase();
    details.SetTreePrototypes(prototypes);
    const struct
    {
        Vector3f position;
        // The width scale acts on the radius and the centre's x and z, the height scale on the
        // height and the centre's y.
        float widthScale;
        float heightScale;
        int index;
    } trees[] = {
        {{0.5f, 0.2f, 0.25f}, 2.0f, 1.5f, 0}, // radius 1, height max(6 - 2, ...) = 4
        {{0.0f, 0.0f, 0.0f}, -1.0f, 0.0f, 0}, // radius 0.5, height 0.00001, offsets mirrored
        {{1.0f, 1.0f, 1.0f}, 1.0f, 1.0f, 1},  // a box only: no collider
    };
    std::vector<TreeInstance> instances;
    for (const auto& t : trees)
    {
        TreeInstance instance;
        instance.position = t.position;
        instance.widthScale = t.widthScale;
        instance.heightScale = t.heightScale;
        instance.index = t.index;
        instances.push_back(instance);
    }
    details.SetTreeInstances(instances);
    sdk->ClearCalls();
    TerrainCollider& collider = MakeCollider({10, 2, 3});
    ASSERT_EQ(collider.GetTreeActors().size(), 2u);
    const std::vector<std::string> created = CallsStartingWith("CreateActor");
    ASSERT_EQ(created.size(), 3u);
    // Origin (10, 2, 3) + position x size (64, 10, 32) + centre scaled.
    EXPECT_NE(created[1].find("static at (44, 7, 17) turned (0, 0, 0, 1)"), std::string::npos) << created[1];
    // The position above is x = 10 + 32 + 2, y = 2 + 2 + 3 and z = 3 + 8 + 6. The capsule's second
    // number is its length without the round ends: 4 x 1.5 - 2 x 1 = 4.
    EXPECT_NE(created[1].find("capsule 1 4 "), std::string::npos) << created[1];
    EXPECT_NE(created[1].find("group 5 user data"), std::string::npos) << created[1];
    // A width scale of -1 turns the centre to (-1, 0, -3), giving 10 - 1, 2 + 0 and 3 - 3. The
    // radius stays positive, and the length 0 - 1 is raised to 0.00001.
    EXPECT_NE(created[2].find("static at (9, 2, 0) turned"), std::string::npos) << created[2];
    EXPECT_NE(created[2].find("capsule 0.5 1e-05 "), std::string::npos) << created[2];

    // Destroying the component releases the field's actor and every tree's.
    sdk->ClearCalls();
    // The handles are copied because the component that holds them is gone after the next line.
    const std::vector<PhysicsActorHandle> treeActors = collider.GetTreeActors();
    DestroyObject(&collider.GetGameObject());
    EXPECT_EQ(CallsStartingWith("ReleaseActor").size(), 3u);
    // Three releases could also be one actor released twice, so each tree handle is counted by
    // itself.
    for (PhysicsActorHandle actor : treeActors)
        EXPECT_EQ(sdk->CountCalls(FormatString("ReleaseActor actor %u", actor.id)), 1);
    // The heightmap no longer lists it.
    const float h = 0.5f;
    sdk->ClearCalls();
    ASSERT_TRUE(terrain->GetHeightmap().SetHeights(4, 4, 1, 1, &h, false));
    EXPECT_TRUE(CallsStartingWith("CreateActor").empty());
}

TEST(TerrainColliderOnBullet, ADroppedSphereRestsOnTheInterpolatedHeight)
{
    InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>());
    TerrainDataPtr terrain = MakeTerrainData(33, {64, 10, 64});
    std::vector<float> heights(33 * 33);
    for (int y = 0; y < 33; ++y)
    {
        for (int x = 0; x < 33; ++x)
            heights[size_t(y) * 33 + x] = 0.3f + 0.2f * std::sin(float(x) * 0.4f) * std::cos(float(y) * 0.3f);
    }
    terrain->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    GameObject* gameObject = MakeGameObjectWithTransform("Terrain");
    gameObject->GetComponent<Transform>()->SetPosition({-20, 1, 5});
    auto* collider = CreateObject<TerrainCollider>();
    collider->ResetToDefaults();
    gameObject->AttachComponent(*collider);
    collider->SetTerrainData(terrain.get());

    PhysicsSDK& sdk = *GetPhysicsSDK();
    // 0.43 x 32 = 13.76 and 0.61 x 32 = 19.52, so the drop point lies inside a cell, where the
    // height is interpolated.
    const float nx = 0.43f;
    const float nz = 0.61f;
    PhysicsActorDesc ball;
    ball.hasBody = true;
    ball.globalPose.position = {-20 + nx * 64, 15, 5 + nz * 64};
    PhysicsShapeDesc sphere;
    sphere.kind = PhysicsShapeKind::Sphere;
    sphere.radius = 0.25f;
    ball.shapes.push_back(sphere);
    const PhysicsActorHandle actor = sdk.CreateActor(GetMainPhysicsScene(), ball);
    for (int step = 0; step < 250; ++step)
        sdk.Simulate(GetMainPhysicsScene(), 0.02f);
    const Vector3f rest = sdk.GetGlobalPose(actor).position;
    // The ball can roll on the slope, so the ground is measured under its resting place, turned
    // back into 0 to 1 terrain coordinates. The 1 is the object's own height.
    const float ground = 1.0f + terrain->GetHeightmap().GetInterpolatedHeight((rest.x + 20) / 64, (rest.z - 5) / 64);
    EXPECT_NEAR(rest.y - 0.25f, ground, 0.02f);
    // There is no fixture here, so actor and object are released by hand while the world still
    // stands.
    sdk.ReleaseActor(actor);
    DestroyObject(gameObject);
    CleanupPhysicsWorld();
}
// A script that destroys the terrain data takes the ground away: no ray
// meets the height field's old height, and no tree capsule is left.
TEST(TerrainColliderOnBullet, DestroyingTheTerrainDataTakesTheGroundAway)
{
    InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>());
    TerrainDataPtr terrain = MakeTerrainData(33, {64, 10, 64});
    std::vector<float> heights(33 * 33, 0.25f);
    terrain->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    GameObject* gameObject = MakeGameObjectWithTransform("Terrain");
    auto* collider = CreateObject<TerrainCollider>();
    collider->ResetToDefaults();
    gameObject->AttachComponent(*collider);
    collider->SetTerrainData(terrain.get());
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // From y 50 the 100 units of the ray reach down to -50, through the ground at 0.25 x 10 = 2.5.
    const Ray down{{20, 50, 30}, {0, -1, 0}};
    PhysicsRaycastHit hit;
    ASSERT_TRUE(sdk.RaycastClosest(GetMainPhysicsScene(), down, 100.0f, 0xffffffffu, hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 0.01f);

    // The data goes while the collider is still attached, and this test does not call
    // SetTerrainData(nullptr): the collider has to lose its shape and its pointer through the
    // destruction alone.
    terrain.reset();
    EXPECT_FALSE(sdk.RaycastAny(GetMainPhysicsScene(), down, 100.0f, 0xffffffffu));
    EXPECT_FALSE(collider->GetShape().IsValid());
    EXPECT_EQ(sdk.GetStaticShapeCount(GetMainPhysicsScene()), 0u);
    EXPECT_EQ(collider->GetTerrainData(), nullptr);
    DestroyObject(gameObject);
    CleanupPhysicsWorld();
}
} // namespace
