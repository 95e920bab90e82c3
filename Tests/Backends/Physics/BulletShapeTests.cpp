#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/CookingMemoryStream.h"
#include "Backends/Physics/PhysicsCooking.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float kStep = 0.02f;
constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr uint32_t kAllGroups = 0xffffffffu;

Ray DownAt(float x, float z)
{
    return {{x, 100.0f, z}, {0.0f, -1.0f, 0.0f}};
}

class BulletShapes : public ::testing::Test, protected PhysicsSceneFixture
{
protected:
    void SetUp() override
    {
        scene = sdk.CreateScene();
        SetUpMainScene(sdk, scene);
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            sdk.Simulate(scene, kStep);
        }
    }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
};

TEST_F(BulletShapes, CentreOfMassMovesWithoutMovingTheActorOrItsShapes)
{
    sdk.SetGravity(scene, kZeroVector3f);
    PhysicsShapeDesc left = Box({0.5f, 0.5f, 0.5f});
    PhysicsShapeDesc right = Box({0.5f, 0.5f, 0.5f});
    right.localPose.position = {2.0f, 0.0f, 0.0f};
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({10.0f, 0.0f, 0.0f}, {left, right}));
    EXPECT_NEAR(sdk.GetCenterOfMassLocalPose(body).position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(sdk.GetCenterOfMassGlobalPosition(body).x, 11.0f, 1e-5f);
    EXPECT_EQ(sdk.GetGlobalPose(body).position, (Vector3f{10.0f, 0.0f, 0.0f}));

    // Releasing the first child moves the last into its place; the one left
    // stays where it was, and the centre follows it after a mass update.
    const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(body);
    sdk.ReleaseShape(shapes[0]);
    ASSERT_EQ(sdk.GetActorShapes(body), std::vector<PhysicsShapeHandle>{shapes[1]});
    EXPECT_TRUE(sdk.UpdateMassFromShapes(body, 0.0f, 2.0f));
    EXPECT_NEAR(sdk.GetCenterOfMassLocalPose(body).position.x, 2.0f, 1e-5f);
    EXPECT_EQ(sdk.GetMass(body), 2.0f);
    const PhysicsBounds bounds = sdk.GetShapeWorldBounds(shapes[1]);
    EXPECT_NEAR((bounds.min.x + bounds.max.x) * 0.5f, 12.0f, 1e-4f);
    PhysicsRaycastHit hit;
    ASSERT_TRUE(sdk.RaycastClosest(scene, DownAt(12.0f, 0.0f), kLargestFloat, kAllGroups, hit));
    EXPECT_EQ(hit.shape, shapes[1]);
    EXPECT_FALSE(sdk.RaycastAny(scene, DownAt(10.0f, 0.0f), kLargestFloat, kAllGroups));

    // A spin about the centre of mass leaves the centre in place.
    sdk.SetAngularDamping(body, 0.0f);
    sdk.SetAngularVelocity(body, {0.0f, 1.0f, 0.0f});
    Step(10);
    EXPECT_NEAR(sdk.GetCenterOfMassGlobalPosition(body).x, 12.0f, 1e-4f);
    EXPECT_NEAR(sdk.GetCenterOfMassGlobalPosition(body).z, 0.0f, 1e-4f);
}

TEST_F(BulletShapes, SmallBoxesKeepTheirSize)
{
    sdk.CreateActor(scene, Static({0.0f, -0.5f, 0.0f}, Box({5.0f, 0.5f, 5.0f})));
    const PhysicsActorHandle pebble = sdk.CreateActor(scene, Dynamic({0.0f, 0.2f, 0.0f}, {Box({0.02f, 0.02f, 0.02f})}));
    Step(100);
    EXPECT_NEAR(sdk.GetGlobalPose(pebble).position.y, 0.02f, 0.006f);
    PhysicsRaycastHit hit;
    ASSERT_TRUE(sdk.RaycastClosest(scene, DownAt(0.01f, 0.01f), kLargestFloat, kAllGroups, hit));
    // Bullet's convex cast stops within a few thousandths of the surface.
    EXPECT_NEAR(hit.point.y, sdk.GetGlobalPose(pebble).position.y + 0.02f, 3e-3f);
}

// A field of 3 rows (x) by 2 columns (z) with different heights everywhere:
// a transposed, uncentred or unscaled copy in Bullet puts some sample
// elsewhere.
PhysicsShapeDesc SmallHeightField()
{
    PhysicsShapeDesc field;
    field.kind = PhysicsShapeKind::HeightField;
    field.heightField.rows = 3;
    field.heightField.columns = 2;
    field.heightField.samples = {10, 20, 30, 40, 50, 60};
    field.heightField.heightScale = 0.1f;
    field.heightField.rowScale = 2.0f;
    field.heightField.columnScale = 3.0f;
    return field;
}

TEST_F(BulletShapes, HeightFieldSamplesStandWhereTheirRowAndColumnSay)
{
    const PhysicsActorHandle terrain = sdk.CreateActor(scene, Static({100.0f, 0.0f, 200.0f}, SmallHeightField()));
    for (uint32_t row = 0; row < 3; ++row)
    {
        for (uint32_t column = 0; column < 2; ++column)
        {
            // Just inside the grid, next to the sample.
            const float x = 100.0f + std::min(row * 2.0f, 3.999f) + (row == 0 ? 0.001f : 0.0f);
            const float z = 200.0f + std::min(column * 3.0f, 2.999f) + (column == 0 ? 0.001f : 0.0f);
            PhysicsRaycastHit hit;
            ASSERT_TRUE(sdk.RaycastClosest(scene, DownAt(x, z), kLargestFloat, kAllGroups, hit)) << row << column;
            const float expected = 0.1f * float(10 * (row * 2 + column + 1));
            EXPECT_NEAR(hit.point.y, expected, 0.01f) << row << " " << column;
        }
    }
    // A higher sample than the field was made with re-creates Bullet's shape.
    const PhysicsShapeHandle shape = sdk.GetActorShapes(terrain)[0];
    sdk.UpdateHeightField(shape, 1, 1, 1, 1, {500});
    PhysicsRaycastHit hit;
    ASSERT_TRUE(sdk.RaycastClosest(scene, DownAt(101.999f, 202.999f), kLargestFloat, kAllGroups, hit));
    EXPECT_NEAR(hit.point.y, 50.0f, 0.05f);
    // A lower one inside the old range is written in place.
    sdk.UpdateHeightField(shape, 0, 0, 1, 1, {0});
    ASSERT_TRUE(sdk.RaycastClosest(scene, DownAt(100.001f, 200.001f), kLargestFloat, kAllGroups, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
}

// Rewriting samples of a height field wakes the bodies resting on the cells
// those samples shape, wherever the field stands and however it is turned,
// and leaves the others asleep.
TEST_F(BulletShapes, HeightFieldEditsWakeTheBodiesOnTheCellsTheyReshapeOnly)
{
    PhysicsShapeDesc flat;
    flat.kind = PhysicsShapeKind::HeightField;
    flat.heightField.rows = 9;
    flat.heightField.columns = 9;
    flat.heightField.samples.assign(81, 100);
    flat.heightField.heightScale = 0.01f;
    // A quarter turn about y takes the field's (x, y, z) to (z, y, -x).
    PhysicsActorDesc terrain = Static({10.0f, 0.0f, 20.0f}, flat);
    terrain.globalPose.rotation = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    const PhysicsShapeHandle field = sdk.GetActorShapes(sdk.CreateActor(scene, terrain))[0];
    // Asleep where they rest on the field's height of 1, over its cells (2, 2)
    // and (6, 6).
    const PhysicsActorHandle edited =
        sdk.CreateActor(scene, Dynamic({12.5f, 1.25f, 17.5f}, {Box({0.25f, 0.25f, 0.25f})}));
    const PhysicsActorHandle apart =
        sdk.CreateActor(scene, Dynamic({16.5f, 1.25f, 13.5f}, {Box({0.25f, 0.25f, 0.25f})}));
    sdk.PutToSleep(edited);
    sdk.PutToSleep(apart);

    // Rows and columns 1 to 3 reshape the cells from 0 to 4.
    sdk.UpdateHeightField(field, 1, 1, 3, 3, std::vector<int16_t>(9, 50));
    EXPECT_FALSE(sdk.IsSleeping(edited));
    EXPECT_TRUE(sdk.IsSleeping(apart));
    Step(50);
    EXPECT_NEAR(sdk.GetGlobalPose(edited).position.y, 0.75f, 0.02f);
    EXPECT_NEAR(sdk.GetGlobalPose(apart).position.y, 1.25f, 0.02f);
}

TEST_F(BulletShapes, HeightFieldHitsNameTheirFaceAndWeights)
{
    PhysicsShapeDesc flat = SmallHeightField();
    flat.heightField.samples.assign(6, 0);
    sdk.CreateActor(scene, Static(kZeroVector3f, flat));
    struct Case
    {
        float x, z;
        uint32_t face;
        float u, v;
    };
    // Cell (row 1, column 0) spans x 2..4 and z 0..3; its first face holds
    // the corner (1, 0), its second the corner (2, 1).
    for (const Case& c : {Case{2.5f, 0.75f, 2, 0.25f, 0.25f}, Case{3.5f, 2.25f, 3, 0.25f, 0.5f}})
    {
        PhysicsRaycastHit hit;
        ASSERT_TRUE(sdk.RaycastClosest(scene, DownAt(c.x, c.z), kLargestFloat, kAllGroups, hit));
        EXPECT_EQ(hit.faceIndex, c.face) << c.x;
        EXPECT_NEAR(hit.u, c.u, 1e-4f) << c.x;
        EXPECT_NEAR(hit.v, c.v, 1e-4f) << c.x;
    }
}

TEST_F(BulletShapes, MeshHitsNameTheHitTriangleAndItsWeights)
{
    PhysicsShapeDesc quad;
    quad.kind = PhysicsShapeKind::TriangleMesh;
    quad.points = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f}, {4.0f, 0.0f, 4.0f}};
    quad.triangles = {0, 1, 2, 3, 2, 1};
    sdk.CreateActor(scene, Static({0.0f, 1.0f, 0.0f}, quad));
    PhysicsRaycastHit hit;
    ASSERT_TRUE(sdk.RaycastClosest(scene, DownAt(3.0f, 2.0f), kLargestFloat, kAllGroups, hit));
    EXPECT_EQ(hit.faceIndex, 1u);
    EXPECT_NEAR(hit.distance, 99.0f, 1e-3f);
    // (3, 2) = 0.25 * point 3 + 0.25 * point 2 + 0.5 * point 1: u weighs the
    // triangle's second corner (point 2), v its third (point 1).
    EXPECT_NEAR(hit.u, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.v, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
}

// Flat ground made of triangles: a terrain's height field (33 x 33 samples
// all at a quarter of its 10 m height, cells of 2 m; and a terrain of cells
// of 0.25 m, all its samples at 0 as a new terrain's are, a ball wider than
// four of them) and the built-in Plane (10 x 10 quads of 1 m about the
// origin, each split along the same diagonal) as the layer gets it from a
// mesh collider, with its own points, and wound the other way as a mirrored
// scale leaves it. Each stands at y 0.
struct FlatGround
{
    const char* name;
    // The size of one cell (quad) of the ground.
    float cell;
    std::function<PhysicsShapeDesc(PhysicsSDK&)> make;
};

// The drops come down in the terrain's cells 17 and 18 along x; shifted by
// a cell, in cells 16 and 17, and one near the side of cell 16 touches cell
// 15 too, which lies in the next of the blocks the layer fills the field's
// edges by.
PhysicsShapeDesc FlatTerrain(float cell, float shift, int16_t sample)
{
    PhysicsShapeDesc field = PhysicsSceneFixture::FlatHeightField(cell, sample);
    field.localPose.position = {-16.0f * cell + shift, -sample * field.heightField.heightScale, -16.0f * cell};
    field.heightField.splitFromFirstCorner = true;
    return field;
}

PhysicsShapeDesc BuiltinPlane(bool flipped)
{
    PhysicsShapeDesc plane = PhysicsSceneFixture::TriangleGrid(10);
    if (flipped)
    {
        for (size_t t = 0; t < plane.triangles.size(); t += 3)
            std::swap(plane.triangles[t + 1], plane.triangles[t + 2]);
    }
    return plane;
}

PhysicsShapeDesc CookedPlane(PhysicsSDK& sdk, uint32_t flags)
{
    return PhysicsSceneFixture::Cooked(sdk, BuiltinPlane(false), flags);
}

// Balls and lying capsules set down or dropped anywhere on flat ground stay
// where they settle, with the friction of a game's default material: the
// contacts against the edges between triangles neither push nor spin them.
TEST(BulletFlatGround, RoundBodiesAtRestOnTrianglesStayAtRest)
{
    const FlatGround grounds[] = {
        {"terrain", 2.0f, [](PhysicsSDK&) { return FlatTerrain(2.0f, 0.0f, 8192); }},
        {"terrain where blocks of its edges meet", 2.0f, [](PhysicsSDK&) { return FlatTerrain(2.0f, 2.0f, 8192); }},
        {"terrain of small cells", 0.25f, [](PhysicsSDK&) { return FlatTerrain(0.25f, 0.0f, 0); }},
        {"cooked plane", 1.0f, [](PhysicsSDK& sdk) { return CookedPlane(sdk, 0); }},
        {"cooked plane wound the other way", 1.0f,
         [](PhysicsSDK& sdk) { return CookedPlane(sdk, kPhysicsMeshFlipNormals); }},
        {"plane of its own points", 1.0f, [](PhysicsSDK&) { return BuiltinPlane(false); }},
        {"plane of its own points wound the other way", 1.0f, [](PhysicsSDK&) { return BuiltinPlane(true); }},
    };
    struct RoundBody
    {
        const char* name;
        PhysicsShapeDesc shape;
        Quaternionf rotation;
        // Its centre's height when it rests on the ground.
        float resting;
    };
    PhysicsShapeDesc capsule;
    capsule.kind = PhysicsShapeKind::Capsule;
    capsule.radius = 0.3f;
    capsule.height = 1.0f;
    const float diagonal = std::sqrt(0.5f);
    const RoundBody bodies[] = {
        {"ball", PhysicsSceneFixture::Sphere(0.5f), kIdentityQuaternionf, 0.5f},
        {"capsule lying along x", capsule, {0.0f, 0.0f, diagonal, diagonal}, 0.3f},
    };
    // Where in a cell the body comes down, as fractions of the cell from
    // its first corner: on edges and diagonals, just beside them (where a
    // neighbouring triangle's edge touches it too), and off all of them.
    const Vector3f spots[] = {{0.3f, 0.0f, 0.1f},  {0.25f, 0.0f, 0.75f}, {0.9f, 0.0f, 0.45f},  {0.0f, 0.0f, 0.4f},
                              {0.6f, 0.0f, 0.0f},  {0.37f, 0.0f, 0.37f}, {0.55f, 0.0f, 0.5f},  {0.5f, 0.0f, 0.5f},
                              {0.04f, 0.0f, 0.3f}, {0.3f, 0.0f, 0.97f},  {0.52f, 0.0f, 0.45f}, {0.2f, 0.0f, 0.25f}};
    // Dropped from two metres and from one, and set down just above the
    // ground.
    const float drops[] = {2.0f, 1.0f, 0.02f};
    for (const FlatGround& ground : grounds)
    {
        for (const RoundBody& body : bodies)
        {
            for (const Vector3f& spot : spots)
            {
                // One scene for the three drops, each in a cell of its own,
                // two metres apart along z.
                BulletPhysicsSDK sdk;
                const PhysicsSceneHandle scene = sdk.CreateScene();
                PhysicsSceneFixture::SetUpMainScene(sdk, scene);
                PhysicsMaterialDesc gameDefault;
                gameDefault.dynamicFriction = 0.6f;
                gameDefault.staticFriction = 0.6f;
                sdk.SetMaterial(scene, 0, gameDefault);
                const PhysicsShapeDesc shape = ground.make(sdk);
                ASSERT_TRUE(sdk.CreateActor(scene, PhysicsSceneFixture::Static(kZeroVector3f, shape)).IsValid());
                const float apart = std::ceil(2.0f / ground.cell);
                std::vector<Vector3f> starts;
                std::vector<PhysicsActorHandle> actors;
                for (size_t d = 0; d < std::size(drops); ++d)
                {
                    starts.push_back({(1.0f + spot.x) * ground.cell, body.resting + drops[d],
                                      (2.0f + spot.z - apart * float(d)) * ground.cell});
                    PhysicsActorDesc desc = PhysicsSceneFixture::Dynamic(starts.back(), {body.shape});
                    desc.globalPose.rotation = body.rotation;
                    actors.push_back(sdk.CreateActor(scene, desc));
                }
                for (int step = 0; step < 250; ++step)
                    sdk.Simulate(scene, kStep);
                for (size_t d = 0; d < std::size(drops); ++d)
                {
                    const Vector3f velocity = sdk.GetLinearVelocity(actors[d]);
                    const Vector3f rest = sdk.GetGlobalPose(actors[d]).position;
                    const std::string where = std::string(body.name) + " on " + ground.name + " at " +
                                              std::to_string(spot.x) + ", " + std::to_string(spot.z) + " from " +
                                              std::to_string(drops[d]);
                    EXPECT_LT(std::hypot(velocity.x, velocity.z), 0.001f) << where;
                    EXPECT_LT(std::hypot(rest.x - starts[d].x, rest.z - starts[d].z), 0.01f) << where;
                    EXPECT_NEAR(rest.y, body.resting, 0.02f) << where;
                }
            }
        }
    }
}

// A box turned a quarter about y, so its long local z runs along world x:
// world half extents 2 (x), 0.5 (y), 1 (z) about (10, 0, 0). A ray test
// that ignored the turn would see 1 along x and 2 along z.
TEST_F(BulletShapes, RaysMeetATurnedBoxOnTheFaceTheyEnter)
{
    PhysicsActorDesc turned = Static({10.0f, 0.0f, 0.0f}, Box({1.0f, 0.5f, 2.0f}));
    turned.globalPose.rotation = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    const PhysicsActorHandle box = sdk.CreateActor(scene, turned);
    const PhysicsShapeHandle shape = sdk.GetActorShapes(box)[0];
    const float diagonal = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        Ray ray;
        float maxDistance;
        bool hits;
        float distance;
        Vector3f normal;
    };
    const Case cases[] = {
        {"down past the unturned width",
         {{11.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
         kLargestFloat,
         true,
         4.5f,
         {0.0f, 1.0f, 0.0f}},
        {"a direction that is not unit",
         {{11.5f, 5.0f, 0.0f}, {0.0f, -10.0f, 0.0f}},
         kLargestFloat,
         true,
         4.5f,
         {0.0f, 1.0f, 0.0f}},
        {"from +x", {{20.0f, 0.0f, 0.8f}, {-1.0f, 0.0f, 0.0f}}, kLargestFloat, true, 8.0f, {1.0f, 0.0f, 0.0f}},
        {"from -z", {{10.0f, 0.2f, -7.0f}, {0.0f, 0.0f, 1.0f}}, kLargestFloat, true, 6.0f, {0.0f, 0.0f, -1.0f}},
        {"slanted onto the top past the side's plane",
         {{7.0f, 3.0f, 0.0f}, {diagonal, -diagonal, 0.0f}},
         kLargestFloat,
         true,
         2.5f / diagonal,
         {0.0f, 1.0f, 0.0f}},
        {"beside, within the unturned depth",
         {{20.0f, 0.0f, 1.2f}, {-1.0f, 0.0f, 0.0f}},
         kLargestFloat,
         false,
         0.0f,
         kZeroVector3f},
        {"parallel to the top, just above it",
         {{0.0f, 0.51f, 0.0f}, {1.0f, 0.0f, 0.0f}},
         kLargestFloat,
         false,
         0.0f,
         kZeroVector3f},
        {"from inside", {{10.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, kLargestFloat, false, 0.0f, kZeroVector3f},
        {"pointing away", {{10.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, kLargestFloat, false, 0.0f, kZeroVector3f},
        {"limit short of the face", {{11.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, 4.4f, false, 0.0f, kZeroVector3f},
        {"limit past the face", {{11.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, 4.6f, true, 4.5f, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        PhysicsRaycastHit hit;
        ASSERT_EQ(sdk.RaycastClosest(scene, c.ray, c.maxDistance, kAllGroups, hit), c.hits) << c.name;
        PhysicsRaycastHit own;
        ASSERT_EQ(sdk.RaycastShape(shape, c.ray, c.maxDistance, own), c.hits) << c.name;
        if (!c.hits)
        {
            continue;
        }
        for (const PhysicsRaycastHit& h : {hit, own})
        {
            EXPECT_EQ(h.shape, shape) << c.name;
            EXPECT_NEAR(h.distance, c.distance, 1e-4f) << c.name;
            const Vector3f expectedPoint = c.ray.origin + Normalize(c.ray.direction) * c.distance;
            EXPECT_NEAR(Magnitude(h.point - expectedPoint), 0.0f, 1e-4f) << c.name;
            EXPECT_NEAR(Magnitude(h.normal - c.normal), 0.0f, 1e-4f) << c.name;
            EXPECT_EQ(h.faceIndex, 0u) << c.name;
        }
    }
}

TEST_F(BulletShapes, RaycastAllReportsEveryChildNearestFirst)
{
    sdk.SetGravity(scene, kZeroVector3f);
    PhysicsShapeDesc low = Box({0.5f, 0.5f, 0.5f});
    PhysicsShapeDesc high = Box({0.5f, 0.5f, 0.5f});
    high.localPose.position = {0.0f, 3.0f, 0.0f};
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({0.0f, 5.0f, 0.0f}, {low, high}));
    const PhysicsActorHandle ground = sdk.CreateActor(scene, Static({0.0f, -0.5f, 0.0f}, Box({5.0f, 0.5f, 5.0f})));
    std::vector<PhysicsRaycastHit> hits;
    sdk.RaycastAll(scene, DownAt(0.0f, 0.0f), kLargestFloat, kAllGroups, hits);
    ASSERT_EQ(hits.size(), 3u);
    const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(body);
    EXPECT_EQ(hits[0].shape, shapes[1]);
    EXPECT_NEAR(hits[0].distance, 91.5f, 1e-3f);
    EXPECT_EQ(hits[1].shape, shapes[0]);
    EXPECT_NEAR(hits[1].distance, 94.5f, 1e-3f);
    EXPECT_EQ(hits[2].shape, sdk.GetActorShapes(ground)[0]);
    EXPECT_NEAR(hits[2].distance, 100.0f, 1e-3f);
    // Masking a child's group leaves the other.
    sdk.SetShapeGroup(shapes[1], 7);
    hits.clear();
    sdk.RaycastAll(scene, DownAt(0.0f, 0.0f), kLargestFloat, ~(1u << 7), hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].shape, shapes[0]);
}

TEST_F(BulletShapes, RestitutionCombinesWithTheStrongerModeOnEveryPoint)
{
    struct Case
    {
        PhysicsCombineMode mode;
        float minBounce;
        float maxBounce;
    };
    // Dropped from 1.5 (1 above the ground): about 4.4 m/s at impact; without
    // restitution only the push out of the ground remains.
    for (const Case& c : {Case{PhysicsCombineMode::Average, 1.5f, 3.5f}, Case{PhysicsCombineMode::Min, -1.0f, 0.6f},
                          Case{PhysicsCombineMode::Max, 3.5f, 6.0f}})
    {
        BulletPhysicsSDK other;
        const PhysicsSceneHandle otherScene = other.CreateScene();
        SetUpMainScene(other, otherScene);
        PhysicsMaterialDesc bouncy;
        bouncy.restitution = 1.0f;
        bouncy.restitutionCombineMode = c.mode;
        PhysicsShapeDesc ball = Sphere(0.5f);
        ball.materialIndex = other.CreateMaterial(otherScene, bouncy);
        other.CreateActor(otherScene, Static({0.0f, -0.5f, 0.0f}, Box({5.0f, 0.5f, 5.0f})));
        const PhysicsActorHandle body = other.CreateActor(otherScene, Dynamic({0.0f, 1.5f, 0.0f}, {ball}));
        float fastestUp = -1.0f;
        for (int i = 0; i < 40; ++i)
        {
            other.Simulate(otherScene, kStep);
            fastestUp = std::max(fastestUp, other.GetLinearVelocity(body).y);
        }
        EXPECT_GE(fastestUp, c.minBounce) << int(c.mode);
        EXPECT_LE(fastestUp, c.maxBounce) << int(c.mode);
    }
}

TEST_F(BulletShapes, MaterialChangesReachPointsAlreadyTouching)
{
    sdk.SetGravity(scene, {2.0f, -9.81f, 0.0f});
    PhysicsMaterialDesc rough;
    rough.dynamicFriction = 1.0f;
    rough.staticFriction = 1.0f;
    sdk.SetMaterial(scene, 0, rough);
    sdk.CreateActor(scene, Static({0.0f, -0.5f, 0.0f}, Box({50.0f, 0.5f, 50.0f})));
    const PhysicsActorHandle crate = sdk.CreateActor(scene, Dynamic({0.0f, 0.5f, 0.0f}, {Box({0.5f, 0.5f, 0.5f})}));
    Step(20);
    EXPECT_NEAR(sdk.GetLinearVelocity(crate).x, 0.0f, 0.05f);
    PhysicsMaterialDesc ice = rough;
    ice.flags = kPhysicsMaterialDisableFriction;
    sdk.SetMaterial(scene, 0, ice);
    Step(20);
    EXPECT_GT(sdk.GetLinearVelocity(crate).x, 0.6f);
}

// A crate set down on a 25-degree ramp of its own material: tan 25 = 0.466,
// so the static friction alone decides whether it holds, whatever the
// dynamic friction would do. A crate that holds settles by a centimetre or
// two while the solver's iterations meet (then sleeps); one that slides
// is metres down the ramp by the end.
TEST(BulletMaterials, StaticFrictionHoldsWhatTheDynamicFrictionWouldLetSlide)
{
    struct Case
    {
        float staticFriction;
        float dynamicFriction;
        bool holds;
    };
    const Case cases[] = {{0.6f, 0.4f, true}, {0.5f, 0.1f, true}, {0.45f, 0.3f, false}, {0.4f, 0.4f, false}};
    const float angle = 25.0f * 3.14159265f / 180.0f;
    const Quaternionf tilt{0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
    const Vector3f up{-std::sin(angle), std::cos(angle), 0.0f};
    const Vector3f downhill{-std::cos(angle), -std::sin(angle), 0.0f};
    for (const Case& c : cases)
    {
        BulletPhysicsSDK sdk;
        const PhysicsSceneHandle scene = sdk.CreateScene();
        PhysicsSceneFixture::SetUpMainScene(sdk, scene);
        PhysicsMaterialDesc material;
        material.staticFriction = c.staticFriction;
        material.dynamicFriction = c.dynamicFriction;
        const uint16_t index = sdk.CreateMaterial(scene, material);
        PhysicsActorDesc ramp =
            PhysicsSceneFixture::Static(kZeroVector3f, PhysicsSceneFixture::Box({10.0f, 0.5f, 5.0f}));
        ramp.globalPose.rotation = tilt;
        ramp.shapes[0].materialIndex = index;
        sdk.CreateActor(scene, ramp);
        PhysicsShapeDesc box = PhysicsSceneFixture::Box({0.5f, 0.5f, 0.5f});
        box.materialIndex = index;
        PhysicsActorDesc crate = PhysicsSceneFixture::Dynamic(up * 1.0f, {box});
        crate.globalPose.rotation = tilt;
        const PhysicsActorHandle body = sdk.CreateActor(scene, crate);
        for (int step = 0; step < 150; ++step)
        {
            sdk.Simulate(scene, kStep);
        }
        const float slid = Dot(sdk.GetGlobalPose(body).position - up * 1.0f, downhill);
        const std::string what = std::to_string(c.staticFriction) + " / " + std::to_string(c.dynamicFriction);
        if (c.holds)
        {
            EXPECT_LT(std::fabs(slid), 0.05f) << what;
        }
        else
        {
            EXPECT_GT(slid, 1.0f) << what;
        }
    }
}

// While every shape wears the default material, Bullet's own product of the
// objects' values may stand for the materials on every point; a box far
// away wearing a spare material makes every step combine every point. Both
// runs must agree to the bit, whatever changes between steps.
struct MaterialStory
{
    const char* name;
    PhysicsMaterialDesc defaultMaterial;
    // Called before each step, with the step's number and each body's shape.
    std::function<void(PhysicsSDK&, PhysicsSceneHandle, const std::vector<PhysicsShapeHandle>&, int)> between;
};

std::vector<uint32_t> RunSlidingBodies(const MaterialStory& story, bool farBoxWearsSpareMaterial)
{
    BulletPhysicsSDK sdk;
    const PhysicsSceneHandle scene = sdk.CreateScene();
    PhysicsSceneFixture::SetUpMainScene(sdk, scene);
    sdk.SetMaterial(scene, 0, story.defaultMaterial);
    PhysicsShapeDesc farBox = PhysicsSceneFixture::Box({1.0f, 1.0f, 1.0f});
    farBox.materialIndex = farBoxWearsSpareMaterial ? sdk.CreateMaterial(scene, PhysicsMaterialDesc{}) : 0;
    sdk.CreateActor(scene, PhysicsSceneFixture::Static({500.0f, 0.0f, 0.0f}, farBox));
    BitTrace trace;
    sdk.SetReportReceiver(scene, &trace);
    sdk.CreateActor(scene,
                    PhysicsSceneFixture::Static({0.0f, -0.5f, 0.0f}, PhysicsSceneFixture::Box({20.0f, 0.5f, 20.0f})));
    // A capsule lying on its side (a compound: its pose is turned) and a
    // sphere, whose manifolds keep points from earlier steps, and a box
    // thrown along the ground, whose points are all made again each step.
    PhysicsShapeDesc capsule;
    capsule.kind = PhysicsShapeKind::Capsule;
    capsule.radius = 0.25f;
    capsule.height = 1.0f;
    capsule.localPose.rotation = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    PhysicsActorDesc rolling = PhysicsSceneFixture::Dynamic({0.0f, 0.3f, 0.0f}, {capsule});
    rolling.body.linearVelocity = {3.0f, 0.0f, 0.5f};
    PhysicsActorDesc thrown =
        PhysicsSceneFixture::Dynamic({0.0f, 0.5f, 3.0f}, {PhysicsSceneFixture::Box({0.5f, 0.5f, 0.5f})});
    thrown.body.linearVelocity = {4.0f, 0.0f, 0.0f};
    const std::vector<PhysicsActorHandle> bodies = {
        sdk.CreateActor(scene, rolling), sdk.CreateActor(scene, thrown),
        sdk.CreateActor(scene, PhysicsSceneFixture::Dynamic({-2.0f, 1.5f, 0.0f}, {PhysicsSceneFixture::Sphere(0.5f)}))};
    std::vector<PhysicsShapeHandle> shapes;
    for (const PhysicsActorHandle body : bodies)
    {
        shapes.push_back(sdk.GetActorShapes(body)[0]);
    }
    for (int step = 0; step < 40; ++step)
    {
        if (story.between)
        {
            story.between(sdk, scene, shapes, step);
        }
        sdk.Simulate(scene, kStep);
        for (const PhysicsActorHandle body : bodies)
        {
            trace.Add(sdk.GetGlobalPose(body));
        }
    }
    EXPECT_GT(trace.contacts, 60u) << story.name;
    return trace.bits;
}

PhysicsMaterialDesc MaterialOf(float friction, float restitution, uint32_t flags = 0)
{
    PhysicsMaterialDesc material;
    material.dynamicFriction = friction;
    material.staticFriction = friction;
    material.restitution = restitution;
    material.flags = flags;
    return material;
}

TEST(BulletMaterials, EveryPointGetsItsShapesMaterialsWhetherBulletOrTheMaterialsPassSetsThem)
{
    // 0.36 and 0.25 are squares of floats (0.6 and 0.5); no float squares to
    // exactly 0.5 or 0.2.
    const MaterialStory stories[] = {
        {"a default Bullet's product can give", MaterialOf(0.36f, 0.25f), nullptr},
        {"a default it cannot give", MaterialOf(0.5f, 0.2f), nullptr},
        {"another material alive that no shape wears", MaterialOf(0.36f, 0.25f),
         [](PhysicsSDK& sdk, PhysicsSceneHandle scene, const std::vector<PhysicsShapeHandle>&, int step)
         {
             if (step == 5)
                 sdk.CreateMaterial(scene, MaterialOf(1.0f, 1.0f));
         }},
        {"a body wearing a material made earlier dropped mid-level", MaterialOf(0.36f, 0.25f),
         [material = uint16_t(0)](PhysicsSDK& sdk, PhysicsSceneHandle scene, const std::vector<PhysicsShapeHandle>&,
                                  int step) mutable
         {
             if (step == 5)
                 material = sdk.CreateMaterial(scene, MaterialOf(0.9f, 0.8f));
             if (step != 10)
                 return;
             PhysicsShapeDesc ball = PhysicsSceneFixture::Sphere(0.3f);
             ball.materialIndex = material;
             PhysicsActorDesc dropped = PhysicsSceneFixture::Dynamic({-4.0f, 0.5f, 0.0f}, {ball});
             dropped.body.linearVelocity = {0.0f, 0.0f, 3.0f};
             sdk.CreateActor(scene, dropped);
         }},
        {"the default changed between steps", MaterialOf(0.36f, 0.25f),
         [](PhysicsSDK& sdk, PhysicsSceneHandle scene, const std::vector<PhysicsShapeHandle>&, int step)
         {
             if (step == 12)
                 sdk.SetMaterial(scene, 0, MaterialOf(0.5f, 0.36f));
             if (step == 20)
                 sdk.SetMaterial(scene, 0, MaterialOf(0.36f, 0.0f, kPhysicsMaterialDisableFriction));
             if (step == 28)
                 sdk.SetMaterial(scene, 0, MaterialOf(0.25f, 0.36f));
         }},
        {"a material made, given to shapes already touching, then released", MaterialOf(0.36f, 0.25f),
         [](PhysicsSDK& sdk, PhysicsSceneHandle scene, const std::vector<PhysicsShapeHandle>& shapes, int step)
         {
             if (step == 10)
             {
                 PhysicsMaterialDesc grippy = MaterialOf(0.9f, 0.7f);
                 grippy.frictionCombineMode = PhysicsCombineMode::Max;
                 grippy.restitutionCombineMode = PhysicsCombineMode::Max;
                 const uint16_t index = sdk.CreateMaterial(scene, grippy);
                 for (const PhysicsShapeHandle shape : shapes)
                     sdk.SetShapeMaterial(shape, index);
             }
             if (step == 22)
                 sdk.ReleaseMaterial(scene, sdk.GetShapeMaterial(shapes[0]));
         }},
        {"one shape given a material, then the default again as the material goes", MaterialOf(0.36f, 0.25f),
         [](PhysicsSDK& sdk, PhysicsSceneHandle scene, const std::vector<PhysicsShapeHandle>& shapes, int step)
         {
             if (step == 8)
                 sdk.SetShapeMaterial(shapes[0], sdk.CreateMaterial(scene, MaterialOf(1.0f, 0.0f)));
             if (step == 16)
             {
                 const uint16_t grippy = sdk.GetShapeMaterial(shapes[0]);
                 sdk.SetShapeMaterial(shapes[0], 0);
                 sdk.ReleaseMaterial(scene, grippy);
             }
         }},
    };
    for (const MaterialStory& story : stories)
    {
        EXPECT_EQ(RunSlidingBodies(story, false), RunSlidingBodies(story, true)) << story.name;
    }
}

TEST_F(BulletShapes, OverlapsFindShapesThatTouchTheSphereOrCapsule)
{
    const PhysicsActorHandle wall = sdk.CreateActor(scene, Static({0.0f, 0.0f, 0.0f}, Box({1.0f, 1.0f, 1.0f}, 4)));
    PhysicsShapeDesc child = Sphere(0.5f);
    child.localPose.position = {0.0f, 0.0f, 5.0f};
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({0.0f, 0.0f, 0.0f}, {Sphere(0.1f), child}));
    const PhysicsShapeHandle wallShape = sdk.GetActorShapes(wall)[0];
    const PhysicsShapeHandle childShape = sdk.GetActorShapes(body)[1];

    std::vector<PhysicsShapeHandle> found;
    sdk.OverlapSphereShapes(scene, {0.0f, 0.0f, 3.0f}, 2.1f, kAllGroups, found);
    EXPECT_EQ(found, (std::vector<PhysicsShapeHandle>{wallShape, childShape}));
    found.clear();
    sdk.OverlapSphereShapes(scene, {0.0f, 0.0f, 3.0f}, 2.1f, ~(1u << 4), found);
    EXPECT_EQ(found, std::vector<PhysicsShapeHandle>{childShape});

    EXPECT_TRUE(sdk.CheckOverlapSphere(scene, {1.9f, 0.0f, 0.0f}, 1.0f, kAllGroups));
    EXPECT_FALSE(sdk.CheckOverlapSphere(scene, {2.1f, 0.0f, 0.0f}, 1.0f, kAllGroups));
    EXPECT_TRUE(sdk.CheckShapeOverlapSphere(wallShape, {1.9f, 0.0f, 0.0f}, 1.0f));
    EXPECT_FALSE(sdk.CheckShapeOverlapSphere(childShape, {1.9f, 0.0f, 0.0f}, 1.0f));
    // A capsule lying along x beside the wall, then reaching into it.
    EXPECT_FALSE(sdk.CheckOverlapCapsule(scene, {3.0f, 0.0f, -2.0f}, {6.0f, 0.0f, -2.0f}, 0.5f, kAllGroups));
    EXPECT_TRUE(sdk.CheckOverlapCapsule(scene, {3.0f, 0.0f, 0.0f}, {1.2f, 0.0f, 0.0f}, 0.5f, kAllGroups));
}

TEST_F(BulletShapes, KinematicMovesPushBodiesAndTeleportsDoNot)
{
    sdk.SetGravity(scene, kZeroVector3f);
    PhysicsActorDesc paddleDesc = Dynamic({0.0f, 0.0f, 0.0f}, {Box({0.5f, 0.5f, 0.5f})});
    paddleDesc.body.flags = kPhysicsBodyKinematic;
    const PhysicsActorHandle paddle = sdk.CreateActor(scene, paddleDesc);
    const PhysicsActorHandle ball = sdk.CreateActor(scene, Dynamic({1.2f, 0.0f, 0.0f}, {Sphere(0.5f)}));
    for (int i = 1; i <= 10; ++i)
    {
        sdk.MoveGlobalPosition(paddle, {0.05f * float(i), 0.0f, 0.0f});
        sdk.Simulate(scene, kStep);
    }
    EXPECT_NEAR(sdk.GetGlobalPose(paddle).position.x, 0.5f, 1e-5f);
    EXPECT_GT(sdk.GetLinearVelocity(ball).x, 1.0f);
    // A body that is not kinematic refuses kinematic moves.
    LogCapture capture;
    sdk.MoveGlobalPosition(ball, {9.0f, 0.0f, 0.0f});
    EXPECT_TRUE(capture.Contains("MoveGlobalPose: the body is not kinematic"));
    EXPECT_LT(sdk.GetGlobalPose(ball).position.x, 9.0f);
}
} // namespace
