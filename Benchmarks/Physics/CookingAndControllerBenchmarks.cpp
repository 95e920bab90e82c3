// Mesh cooking and character controller moves on the rigid-body layer beside
// Bullet used directly for the same work: the cooked mesh of a 20 000
// triangle grid made into the layer's mesh (its tree built) beside Bullet
// building the tree of the same arrays (goal: within 1.2x), and 1 000
// controller moves over a floor beside a raw loop of the convex sweeps such
// a move makes, up, sideways and down (goal: within 1.5x).

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/CookingMemoryStream.h"
#include "Backends/Physics/PhysicsCooking.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kGridSide = 100;
constexpr int kMoveCount = 1000;
constexpr float kRadius = 0.3f;
constexpr float kHeight = 1.4f;
constexpr float kSkin = 0.05f;
constexpr float kStepOffset = 0.3f;
constexpr float kMargin = 0.01f;

// 100 x 100 quads of two triangles each over a gentle wave.
struct Grid
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;

    Grid()
    {
        for (int z = 0; z <= kGridSide; ++z)
        {
            for (int x = 0; x <= kGridSide; ++x)
                points.push_back({float(x), 0.3f * std::sin(float(x) * 0.3f) * std::cos(float(z) * 0.2f), float(z)});
        }
        for (int z = 0; z < kGridSide; ++z)
        {
            for (int x = 0; x < kGridSide; ++x)
            {
                const uint32_t a = uint32_t(z * (kGridSide + 1) + x);
                const uint32_t b = a + 1;
                const uint32_t c = a + kGridSide + 1;
                const uint32_t d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
    }
};

void BM_LayerCooks20000Triangles(benchmark::State& state)
{
    const Grid grid;
    BulletPhysicsSDK sdk;
    PhysicsMeshCookingDesc desc;
    desc.points = grid.points.data();
    desc.pointCount = uint32_t(grid.points.size());
    desc.triangles = grid.triangles.data();
    desc.triangleCount = uint32_t(grid.triangles.size() / 3);
    for (auto _ : state)
    {
        CookingMemoryStream stream;
        CookTriangleMesh(desc, stream);
        const PhysicsMeshHandle mesh = sdk.CreateTriangleMesh(stream);
        benchmark::DoNotOptimize(mesh);
        sdk.ReleaseMesh(mesh);
    }
}
BENCHMARK(BM_LayerCooks20000Triangles)->Unit(benchmark::kMillisecond);

void BM_RawBulletTreeOf20000Triangles(benchmark::State& state)
{
    const Grid grid;
    // Bullet reads int indices, as the layer hands them.
    const std::vector<int> indices(grid.triangles.begin(), grid.triangles.end());
    for (auto _ : state)
    {
        btTriangleIndexVertexArray arrays(int(indices.size() / 3), const_cast<int*>(indices.data()),
                                          int(3 * sizeof(int)), int(grid.points.size()),
                                          const_cast<float*>(&grid.points[0].x), int(sizeof(Vector3f)));
        btBvhTriangleMeshShape tree(&arrays, true);
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_RawBulletTreeOf20000Triangles)->Unit(benchmark::kMillisecond);

// The floor and a ring of boxes the walker goes around without touching.
void AddLayerScene(BulletPhysicsSDK& sdk, PhysicsSceneHandle scene)
{
    PhysicsActorDesc floor;
    floor.globalPose = {{0.0f, -0.5f, 0.0f}, kIdentityQuaternionf};
    PhysicsShapeDesc box;
    box.kind = PhysicsShapeKind::Box;
    box.boxHalfExtents = {50.0f, 0.5f, 50.0f};
    floor.shapes.push_back(box);
    sdk.CreateActor(scene, floor);
    box.boxHalfExtents = {0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 32; ++i)
    {
        PhysicsActorDesc crate;
        const float angle = float(i) / 32.0f * 6.2831853f;
        crate.globalPose = {{20.0f * std::cos(angle), 0.5f, 20.0f * std::sin(angle)}, kIdentityQuaternionf};
        crate.shapes.push_back(box);
        sdk.CreateActor(scene, crate);
    }
}

// Each move walks 5 cm along a circle of radius 10 and falls a little.
btVector3 MoveOf(int index)
{
    const float angle = float(index) * 0.005f;
    return btVector3(-std::sin(angle) * 0.05f, -0.02f, std::cos(angle) * 0.05f);
}

void BM_LayerControllerMoves(benchmark::State& state)
{
    BulletPhysicsSDK sdk;
    sdk.SetParameter(PhysicsParameter::SkinWidth, kMargin);
    const PhysicsSceneHandle scene = sdk.CreateScene();
    AddLayerScene(sdk, scene);
    PhysicsControllerDesc desc;
    desc.radius = kRadius;
    desc.height = kHeight;
    desc.skinWidth = kSkin;
    desc.stepOffset = kStepOffset;
    desc.slopeLimit = 0.707f;
    sdk.Simulate(scene, 0.02f);
    for (auto _ : state)
    {
        desc.position = {10.0f, kHeight * 0.5f + kRadius + kSkin, 0.0f};
        const PhysicsControllerHandle controller = sdk.CreateController(scene, desc);
        uint32_t flags = 0;
        for (int i = 0; i < kMoveCount; ++i)
        {
            const btVector3 move = MoveOf(i);
            flags |= sdk.MoveController(controller, {move.x(), move.y(), move.z()}, 0xffffffffu, 0.0f);
        }
        benchmark::DoNotOptimize(flags);
        sdk.ReleaseController(controller);
    }
}
BENCHMARK(BM_LayerControllerMoves)->Unit(benchmark::kMillisecond);

// The same scene in a bare collision world and the three sweeps of a move
// made with Bullet's own convexSweepTest, the capsule placed at each end.
void BM_RawBulletControllerSweeps(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape floorShape(btVector3(50.0f, 0.5f, 50.0f));
    floorShape.setMargin(kMargin);
    btBoxShape crateShape(btVector3(0.5f, 0.5f, 0.5f));
    crateShape.setMargin(kMargin);
    std::vector<btCollisionObject> objects(33);
    objects[0].setCollisionShape(&floorShape);
    objects[0].setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
    world.addCollisionObject(&objects[0]);
    for (int i = 0; i < 32; ++i)
    {
        const float angle = float(i) / 32.0f * 6.2831853f;
        objects[i + 1].setCollisionShape(&crateShape);
        objects[i + 1].setWorldTransform(btTransform(
            btQuaternion::getIdentity(), btVector3(20.0f * std::cos(angle), 0.5f, 20.0f * std::sin(angle))));
        world.addCollisionObject(&objects[i + 1]);
    }
    world.updateAabbs();
    btCapsuleShape capsule(kRadius, kHeight);
    for (auto _ : state)
    {
        btVector3 position(10.0f, kHeight * 0.5f + kRadius + kSkin, 0.0f);
        int hits = 0;
        for (int i = 0; i < kMoveCount; ++i)
        {
            const btVector3 move = MoveOf(i);
            const btVector3 passes[3] = {btVector3(0.0f, kStepOffset, 0.0f), btVector3(move.x(), 0.0f, move.z()),
                                         btVector3(0.0f, move.y() - kStepOffset, 0.0f)};
            for (const btVector3& pass : passes)
            {
                const btTransform from(btQuaternion::getIdentity(), position);
                const btTransform to(btQuaternion::getIdentity(), position + pass);
                btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
                world.convexSweepTest(&capsule, from, to, result);
                const float fraction = result.hasHit() ? result.m_closestHitFraction : 1.0f;
                hits += result.hasHit() ? 1 : 0;
                position += pass * fraction;
            }
        }
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_RawBulletControllerSweeps)->Unit(benchmark::kMillisecond);
} // namespace
