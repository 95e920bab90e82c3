// Creating a terrain collider on a 513 x 513 heightmap (the height field's
// description, the shape through the rigid-body layer on Bullet, placed at
// its transform) beside creating the same Bullet height field directly:
// the samples transposed into Bullet's order and a terrain shape in a
// collision object of a world (goal: within 1.2 times).
// Run: build/release/Benchmarks/Terrain/TerrainBenchmarks --benchmark_filter=Collider
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/SceneTestSupport.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
TerrainData* MakeHills()
{
    TerrainData* terrain = CreateObject<TerrainData>();
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.SetResolution(513);
    heightmap.SetSize({1000.0f, 100.0f, 1000.0f});
    std::vector<float> heights(513 * 513);
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = float(i % 101) / 101.0f;
    heightmap.SetHeights(0, 0, 513, 513, heights.data(), false);
    return terrain;
}

void BM_TerrainColliderCreate(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>());
    TerrainData* terrain = MakeHills();
    GameObject* gameObject = MakeGameObjectWithTransform("Terrain");
    TerrainCollider* collider = CreateObject<TerrainCollider>();
    collider->ResetToDefaults();
    gameObject->AttachComponent(*collider);
    collider->SetTerrainData(terrain);
    for (auto _ : state)
        collider->RecreateHeightFieldShape();
    DestroyObject(gameObject);
    DestroyObject(terrain);
    CleanupPhysicsWorld();
}
BENCHMARK(BM_TerrainColliderCreate)->Unit(benchmark::kMillisecond);

void BM_TerrainColliderReference_BulletHeightField(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    TerrainData* terrain = MakeHills();
    const Heightmap& heightmap = terrain->GetHeightmap();
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    const int n = heightmap.GetWidth();
    const Vector3f scale = heightmap.GetScale();
    for (auto _ : state)
    {
        // A fresh buffer each time, as each collider made holds its own
        // samples: a buffer kept across iterations would leave out the
        // first touch of its pages, which a collider's creation pays.
        const std::vector<int16_t>& heights = heightmap.GetSamples();
        std::vector<int16_t> samples(heights.size());
        for (int x = 0; x < n; ++x)
        {
            for (int y = 0; y < n; ++y)
                samples[size_t(y) * n + x] = heights[size_t(x) * n + y];
        }
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        const float heightScale = scale.y / 32766.0f;
        btHeightfieldTerrainShape shape(n, n, samples.data(), heightScale, *low * heightScale, *high * heightScale, 1,
                                        PHY_SHORT, true);
        shape.setLocalScaling(btVector3(scale.x, 1.0f, scale.z));
        btCollisionObject object;
        object.setCollisionShape(&shape);
        world.addCollisionObject(&object);
        world.removeCollisionObject(&object);
    }
    DestroyObject(terrain);
}
BENCHMARK(BM_TerrainColliderReference_BulletHeightField)->Unit(benchmark::kMillisecond);
} // namespace
