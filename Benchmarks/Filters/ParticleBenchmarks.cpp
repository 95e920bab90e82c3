// The particle code's hot loops beside plain loops doing the same work:
// - the animator's step over 16 250 particles (ageing, the colour ramp,
//   damping, force, random force, rotation, movement, growth, bounds)
//   beside a plain loop with the same arithmetic; goal within 1.3 times;
// - the back-to-front sort of 16 250 particles stored front to back
//   beside std::stable_sort of the same (depth, index) pairs and the same
//   reordering of the arrays; goal within 1.2 times;
// - the renderer's billboard quads of 16 250 particles written into the
//   device's dynamic buffer beside a plain loop writing the same quads
//   into a chunk of the same buffer; goal within 1.3 times. Both run on the
//   OpenGL device, headless through SDL's offscreen driver, with no pass
//   set, so nothing is drawn: what is timed is the chunk and the writes.
// The world particle collider's rays are measured beside raw Bullet with
// the physics benchmarks.
// Run: build/release/Benchmarks/Filters/FiltersBenchmarks --benchmark_filter=Particle
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/SceneTestSupport.h"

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

// A render manager in its slot whose current camera sits at the origin
// looking down +z, and a world-space emitter with a billboard renderer
// holding 16 250 particles spread over the view 20 to 40 units ahead.
struct BillboardLevel
{
    BillboardLevel()
    {
        manager = CreateObject<RenderManager>();
        GetManagerTable().managers[kRenderManagerSlot] = manager;
        manager->SetWindowRect({0.0f, 0.0f, 64.0f, 64.0f});
        cameraObject = MakeGameObjectWithTransform("camera");
        camera = CreateObject<Camera>();
        camera->ResetToDefaults();
        cameraObject->AttachComponent(*camera);
        manager->SetCurrentCamera(camera);
        sparks = MakeGameObjectWithTransform("sparks");
        emitter = CreateObject<EllipsoidParticleEmitter>();
        emitter->ResetToDefaults();
        sparks->AttachComponent(*emitter);
        emitter->SetEmit(false);
        renderer = CreateObject<ParticleRenderer>();
        renderer->ResetToDefaults();
        sparks->AttachComponent(*renderer);
        for (int i = 0; i < kParticles; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(kParticles);
            emitter->EmitOne({static_cast<float>(i % 128) * 0.16f - 10.0f,
                              static_cast<float>((i / 128) % 128) * 0.16f - 10.0f, 20.0f + 20.0f * t},
                             {0.0f, 0.0f, 0.0f}, 0.5f, 10.0f, {255, 200, 120, 255});
        }
    }

    ~BillboardLevel()
    {
        manager->SetCurrentCamera(nullptr);
        DestroyObject(sparks);
        DestroyObject(cameraObject);
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(manager);
    }

    RenderManager* manager = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    GameObject* sparks = nullptr;
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
};

void BM_ParticleBillboardQuads(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    BillboardLevel level;
    for (auto _ : state)
    {
        level.renderer->Render(0);
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    device->InvalidateState();
}
BENCHMARK(BM_ParticleBillboardQuads)->Unit(benchmark::kMicrosecond);

// Reference: the same quads from the same particles, each centre moved into
// camera space by the matrix written out, its half size limited at its
// depth, four vertices written into one chunk of the same buffer.
void BM_PlainBillboardQuadLoop(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    BillboardLevel level;
    const ParticlePositions& positions = level.emitter->GetPositions();
    const ParticleRecords& records = level.emitter->GetRecords();
    constexpr VertexChannelMask channels = kVertexMaskPosition | kVertexMaskNormal | kVertexMaskColor | kVertexMaskUV;
    for (auto _ : state)
    {
        DynamicVBO& vbo = *device->GetDynamicVBO();
        const float* m = level.camera->GetWorldToCameraMatrix().data;
        const float slope =
            -level.camera->GetFarPlaneWorldWidth() * level.renderer->maxParticleSize / level.camera->GetFar();
        const bool swap = GetGraphicsCaps().swapVertexColorBytes;
        void* vertexData = nullptr;
        uint16_t* indices = nullptr;
        const int vertexCount = kParticles * 4;
        if (!vbo.GetChunk(channels, vertexCount, 0, kDrawQuads, &vertexData, &indices))
            continue;
        ParticleVertex* out = static_cast<ParticleVertex*>(vertexData);
        for (size_t i = 0; i < records.size(); ++i, out += 4)
        {
            const Vector3f& w = positions[i];
            const float x = m[0] * w.x + m[4] * w.y + m[8] * w.z + m[12];
            const float y = m[1] * w.x + m[5] * w.y + m[9] * w.z + m[13];
            const float z = m[2] * w.x + m[6] * w.y + m[10] * w.z + m[14];
            const float h = std::min(records[i].size, z * slope) / 2.0f;
            ColorRGBA32 c = records[i].color;
            if (swap)
                c = {c.b, c.g, c.r, c.a};
            out[0] = {{x - h, y + h, z}, {0.0f, 0.0f, 1.0f}, c, 0.0f, 1.0f};
            out[1] = {{x + h, y + h, z}, {0.0f, 0.0f, 1.0f}, c, 1.0f, 1.0f};
            out[2] = {{x + h, y - h, z}, {0.0f, 0.0f, 1.0f}, c, 1.0f, 0.0f};
            out[3] = {{x - h, y - h, z}, {0.0f, 0.0f, 1.0f}, c, 0.0f, 0.0f};
        }
        vbo.ReleaseChunk(vertexCount, 0);
        device->LoadIdentityWorld();
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    device->InvalidateState();
}
BENCHMARK(BM_PlainBillboardQuadLoop)->Unit(benchmark::kMicrosecond);
} // namespace
