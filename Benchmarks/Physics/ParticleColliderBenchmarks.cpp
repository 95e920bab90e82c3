// The world particle collider's frame over 16 250 falling particles, one ray
// per particle through the physics manager onto a floor and 1 000 static
// boxes on Bullet, beside a raw loop casting the same rays with Bullet's
// own rayTest into the same scene and bouncing the particles that hit with
// the same arithmetic. Four particles in ten reach the floor or a box's top
// this frame; both loops count the particles they bounced, which agree to a
// few in ten thousand (Bullet's hit on a box lies up to 0.01 above its face,
// the layer's on it, so a few rays that end near a face differ).
// Goal: the collider within 1.2 times the raw loop.
// Run: build/release/Benchmarks/Physics/PhysicsBenchmarks --benchmark_filter=Particle
#include "Benchmarks/Physics/RawBulletWorld.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Benchmarks/Support/BenchmarkPhysicsWorld.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/SceneTestSupport.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kParticles = kMaxParticleCount;
constexpr int kBoxes = 1000;
constexpr float kDeltaTime = 0.02f;
constexpr float kFallSpeed = 10.0f;
constexpr float kBounce = 0.5f;
// The floor's top is y = 0 under the whole grid.
constexpr float kFloorHalfWidth = 50.0f;

// Boxes standing on the floor, two units apart.
Vector3f BoxPosition(int index)
{
    return {static_cast<float>(index % 32) * 2.0f + 1.0f, 0.5f, static_cast<float>(index / 32) * 2.0f + 1.0f};
}

// Whether a point of the grid lies over the top of one of the boxes.
bool OverBox(float x, float z)
{
    const int column = static_cast<int>(x / 2.0f);
    const int row = static_cast<int>(z / 2.0f);
    const float inX = x - static_cast<float>(column) * 2.0f;
    const float inZ = z - static_cast<float>(row) * 2.0f;
    return column < 32 && row * 32 + column < kBoxes && inX > 0.5f && inX < 1.5f && inZ > 0.5f && inZ < 1.5f;
}

// Particles spread over the grid, falling 0.2 units this frame to heights of
// -0.175 to 0.275 above the surface under them (the floor's top or a box's):
// the four lowest of every ten cross it. No ray starts inside a box or ends
// on a surface, where whether it hits is a matter of convention rather than
// of work.
struct Particles
{
    ParticlePositions positions;
    ParticleRecords records;
};

Particles MakeParticles()
{
    Particles particles;
    for (int i = 0; i < kParticles; ++i)
    {
        const int cell = (i * 7919) % (128 * 128);
        const float x = static_cast<float>(cell % 128) * 0.5f + 0.25f;
        const float z = static_cast<float>(cell / 128) * 0.5f + 0.25f;
        const float surface = OverBox(x, z) ? 1.0f : 0.0f;
        particles.positions.push_back({x, surface - 0.175f + static_cast<float>(i % 10) * 0.05f, z});
        particles.records.push_back({{0.0f, -kFallSpeed, 0.0f}, 0.1f, 1 << 20, {255, 255, 255, 255}});
    }
    return particles;
}

// Particles fall: those moving up were bounced by a hit.
size_t CountBounced(const Particles& particles)
{
    size_t bounced = 0;
    for (const ParticleRecord& record : particles.records)
        bounced += record.velocity.y > 0.0f ? 1 : 0;
    return bounced;
}

GameObject* MakeBoxObject(const Vector3f& position, const Vector3f& size)
{
    GameObject* gameObject = MakeGameObjectWithTransform("");
    gameObject->GetComponent<Transform>()->SetPosition(position);
    auto* box = CreateObject<BoxCollider>();
    box->ResetToDefaults();
    gameObject->AttachComponent(*box);
    box->SetSize(size);
    return gameObject;
}

void BM_ParticleColliderRays(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    const BenchmarkPhysicsWorld world;
    PhysicsManager* manager = CreateObject<PhysicsManager>();
    GetManagerTable().managers[kPhysicsManagerSlot] = manager;
    std::vector<GameObject*> objects;
    objects.push_back(MakeBoxObject({kFloorHalfWidth, -0.5f, kFloorHalfWidth},
                                    {2.0f * kFloorHalfWidth, 1.0f, 2.0f * kFloorHalfWidth}));
    for (int i = 0; i < kBoxes; ++i)
        objects.push_back(MakeBoxObject(BoxPosition(i), {1.0f, 1.0f, 1.0f}));
    GameObject* sparks = MakeGameObjectWithTransform("Sparks");
    objects.push_back(sparks);
    auto* collider = CreateObject<WorldParticleCollider>();
    collider->ResetToDefaults();
    collider->bounceFactor = kBounce;
    sparks->AttachComponent(*collider);
    // Both worlds take one step, which settles Bullet's broadphase trees.
    manager->FixedUpdate(kDeltaTime);
    FakeGameClock clock;
    clock.SetDeltaTime(kDeltaTime);

    const Particles stored = MakeParticles();
    Particles particles;
    ParticleSystemInfo info;
    info.useWorldSpace = true;
    float heights = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        particles = stored;
        info.bounds = BoundsMinMax::Empty();
        state.ResumeTiming();
        collider->Update(particles.positions, particles.records, info);
    }
    for (const Vector3f& p : particles.positions)
        heights += p.y;
    state.counters["height sum"] = heights;
    state.counters["bounced"] = double(CountBounced(particles));
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    if (CountBounced(particles) == 0)
        state.SkipWithError("no particle bounced: the rays met no collider");

    for (GameObject* object : objects)
        DestroyObject(object);
    GetManagerTable().managers[kPhysicsManagerSlot] = nullptr;
    DestroyObject(manager);
}
BENCHMARK(BM_ParticleColliderRays)->Unit(benchmark::kMicrosecond);

// Reference: the same scene and rays in Bullet used directly, each ray from
// where the particle was to where it is, closest hit, then the same bounce,
// lift and bounds as the collider.
void BM_RawBulletParticleRays(benchmark::State& state)
{
    RawWorld raw;
    raw.Add(RawBox(kFloorHalfWidth, 0.5f, kFloorHalfWidth), 0.0f, {kFloorHalfWidth, -0.5f, kFloorHalfWidth});
    for (int i = 0; i < kBoxes; ++i)
        raw.Add(RawBox(0.5f, 0.5f, 0.5f), 0.0f, BoxPosition(i));
    raw.world.stepSimulation(kDeltaTime, 0, kDeltaTime);

    const Particles stored = MakeParticles();
    Particles particles;
    BoundsMinMax bounds = BoundsMinMax::Empty();
    float heights = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        particles = stored;
        bounds = BoundsMinMax::Empty();
        state.ResumeTiming();
        for (size_t i = 0; i < particles.records.size(); ++i)
        {
            ParticleRecord& record = particles.records[i];
            Vector3f& position = particles.positions[i];
            const Vector3f step = record.velocity * kDeltaTime;
            if (!(Magnitude(step) >= 0.00001f))
                continue;
            const btVector3 to(position.x, position.y, position.z);
            const btVector3 from = to - btVector3(step.x, step.y, step.z);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            raw.world.rayTest(from, to, result);
            if (!result.hasHit())
                continue;
            const Vector3f normal{result.m_hitNormalWorld.x(), result.m_hitNormalWorld.y(),
                                  result.m_hitNormalWorld.z()};
            const Vector3f point{result.m_hitPointWorld.x(), result.m_hitPointWorld.y(), result.m_hitPointWorld.z()};
            const Vector3f velocity = record.velocity * kBounce;
            record.velocity = velocity - 2.0f * Dot(velocity, normal) * normal;
            position = point + normal * (record.size * 0.01f);
            bounds.Encapsulate(position);
        }
    }
    for (const Vector3f& p : particles.positions)
        heights += p.y;
    benchmark::DoNotOptimize(bounds);
    state.counters["height sum"] = heights;
    state.counters["bounced"] = double(CountBounced(particles));
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_RawBulletParticleRays)->Unit(benchmark::kMicrosecond);
} // namespace
