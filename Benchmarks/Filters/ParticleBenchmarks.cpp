// The particle code's hot loops beside plain loops doing the same work:
// - the animator's step over 16 250 particles (ageing, the colour ramp,
//   damping, force, random force, rotation, movement, growth, bounds)
//   beside a plain loop with the same arithmetic; goal within 1.3 times;
// - the back-to-front sort of 16 250 particles stored front to back
//   beside std::stable_sort of the same (depth, index) pairs and the same
//   reordering of the arrays; goal within 1.2 times.
// Run: build/release/Benchmarks/Filters/FiltersBenchmarks --benchmark_filter=Particle
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{
constexpr int kParticles = kMaxParticleCount;
constexpr float kDeltaTime = 0.001f;

struct Particles
{
    ParticlePositions positions;
    ParticleRecords records;
};

// Long-lived particles, so the loops keep all of them.
Particles MakeParticles()
{
    Particles particles;
    for (int i = 0; i < kParticles; ++i)
    {
        const float f = static_cast<float>(i);
        particles.positions.push_back({f * 0.01f, 0.0f, -f * 0.001f});
        particles.records.push_back({{1.0f, 2.0f, 0.5f}, 0.1f, 1 << 30, {255, 255, 255, 255}});
    }
    return particles;
}

void BM_ParticleAnimatorUpdate(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    GameObject* gameObject = CreateObject<GameObject>();
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    auto* animator = CreateObject<ParticleAnimator>();
    gameObject->AttachComponent(*animator);
    animator->damping = 0.9f;
    animator->force = {0.0f, -9.8f, 0.0f};
    animator->rndForce = {0.1f, 0.1f, 0.1f};
    animator->worldRotationAxis = {0.0f, 0.5f, 0.0f};
    animator->sizeGrow = 0.1f;
    Particles particles = MakeParticles();
    ParticleSystemInfo info;
    info.maxEnergy = 1e6f;
    info.useWorldSpace = true;
    for (auto _ : state)
    {
        info.bounds = BoundsMinMax::Empty();
        animator->Update(kDeltaTime, particles.positions, particles.records, info);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    DestroyObject(gameObject);
}
BENCHMARK(BM_ParticleAnimatorUpdate)->Unit(benchmark::kMicrosecond);

// The same step written as a plain loop over the same arrays.
void BM_PlainParticleLoop(benchmark::State& state)
{
    Particles particles = MakeParticles();
    const Vector3f rotation = Vector3f{0.0f, 0.5f, 0.0f} * kDeltaTime;
    const Vector3f forceStep = Vector3f{0.0f, -9.8f, 0.0f} * kDeltaTime;
    const float randomStep = 0.1f * kDeltaTime;
    const float damp = std::pow(0.9f, kDeltaTime);
    const float grow = std::pow(1.1f, kDeltaTime);
    const float colorScale = 4.0f / 1e6f * kSecondsPerEnergyTick;
    RandomState random{1};
    BoundsMinMax bounds = BoundsMinMax::Empty();
    for (auto _ : state)
    {
        bounds = BoundsMinMax::Empty();
        for (size_t i = 0; i < particles.records.size(); ++i)
        {
            ParticleRecord& record = particles.records[i];
            record.energy -= 1;
            const float position = std::fmin(static_cast<float>(record.energy) * colorScale, 3.99999f);
            const uint32_t t = static_cast<uint32_t>(std::lrint((position - std::trunc(position)) * 255.0f));
            record.color.a = static_cast<uint8_t>(t);
            record.velocity = record.velocity * damp + forceStep;
            record.velocity.z += RandomRangeFloat(random, -randomStep, randomStep);
            record.velocity.y += RandomRangeFloat(random, -randomStep, randomStep);
            record.velocity.x += RandomRangeFloat(random, -randomStep, randomStep);
            record.velocity += CrossProduct(rotation, record.velocity);
            particles.positions[i] += record.velocity * kDeltaTime;
            record.size *= grow;
            bounds.Encapsulate(particles.positions[i]);
        }
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_PlainParticleLoop)->Unit(benchmark::kMicrosecond);

// The particles lie ever deeper along -z, so in a view whose depth is z
// itself they are stored nearest first: the worst order for the sort.
Matrix4x4f ViewAlongZ()
{
    return kIdentityMatrix4x4f;
}

void BM_ParticleSortReversed(benchmark::State& state)
{
    const Particles stored = MakeParticles();
    const Matrix4x4f view = ViewAlongZ();
    Particles particles;
    for (auto _ : state)
    {
        state.PauseTiming();
        particles = stored;
        state.ResumeTiming();
        SortParticlesBackToFront(view.data, particles.positions, particles.records);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleSortReversed)->Unit(benchmark::kMicrosecond);

void BM_StableSortReversed(benchmark::State& state)
{
    const Particles stored = MakeParticles();
    Particles particles;
    std::vector<std::pair<float, uint32_t>> keys(kParticles);
    ParticlePositions positions(kParticles);
    ParticleRecords records(kParticles);
    for (auto _ : state)
    {
        state.PauseTiming();
        particles = stored;
        state.ResumeTiming();
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = {particles.positions[i].z, static_cast<uint32_t>(i)};
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keys.size(); ++i)
        {
            positions[i] = particles.positions[keys[i].second];
            records[i] = particles.records[keys[i].second];
        }
        std::memcpy(particles.positions.data(), positions.data(), positions.size() * sizeof(Vector3f));
        std::memcpy(particles.records.data(), records.data(), records.size() * sizeof(ParticleRecord));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_StableSortReversed)->Unit(benchmark::kMicrosecond);
} // namespace
