// The glows a camera draws after its scene, each beside a plain loop that
// writes the same vertices into the same dynamic buffer and draws them with
// the same built-in material pass:
// - the halo batch at its largest, 3 120 halos: one strip of 65 520
//   vertices (goal: within 1.2x of the plain loop);
// - the flare drawing of 100 lens flares of four images each, faded in and
//   uncovered (the plain loop writes all of them as one chunk of quads).
// Everything lies in front of a camera at the origin looking down +z, drawn
// through the device's identity projection, so the software rasteriser
// clips it away on both sides: what is timed is the engine's work, the
// writes and the draw calls. Runs headless through SDL's offscreen driver.
// Run: build/release/Benchmarks/Camera/CameraBenchmarks --benchmark_filter='Halo|Flare'
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/SceneTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kHaloCount = HaloManager::kMaxDrawnHalos;
constexpr int kFlareCount = 100;
constexpr int kImagesPerFlare = 4;
constexpr float kHaloSize = 0.5f;
constexpr float kFlareBrightness = 0.8f;

struct GlowVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(GlowVertex) == 24);

// Halos and flares spread over the view, 20 to 40 units ahead.
Vector3f GlowPosition(int i, int count)
{
    const float t = float(i) / float(count);
    return {float(i % 40) * 0.5f - 10.0f, float((i / 40) % 40) * 0.5f - 10.0f, 20.0f + 20.0f * t};
}

// A render manager and a scene in their slots, a camera at the origin that
// is the current one, the halo manager in its slot, and a frame time.
struct GlowLevel
{
    GlowLevel()
    {
        manager = CreateObject<RenderManager>();
        GetManagerTable().managers[kRenderManagerSlot] = manager;
        manager->SetWindowRect({0.0f, 0.0f, 64.0f, 64.0f});
        scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = scene;
        halos = CreateObject<HaloManager>();
        GetManagerTable().managers[kHaloManagerSlot] = halos;
        cameraObject = MakeGameObjectWithTransform("camera");
        camera = CreateObject<Camera>();
        camera->ResetToDefaults();
        cameraObject->AttachComponent(*camera);
        manager->SetCurrentCamera(camera);
        clock.SetDeltaTime(1.0f / 60.0f);
    }

    ~GlowLevel()
    {
        manager->SetCurrentCamera(nullptr);
        DestroyObject(cameraObject);
        GetManagerTable().managers[kHaloManagerSlot] = nullptr;
        DestroyObject(halos);
        GetManagerTable().managers[kSceneSlot] = nullptr;
        DestroyObject(scene);
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(manager);
    }

    RenderManager* manager = nullptr;
    Scene* scene = nullptr;
    HaloManager* halos = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    FakeGameClock clock;
};

// The reference loops' frame: one chunk of at most maxVertices that write
// fills (answering how many it wrote), drawn in camera space with the
// material's pass.
template <class Write>
void DrawPlainChunk(GfxDevice& device, Material& material, int maxVertices, DynamicVBORenderMode mode, Write write)
{
    DynamicVBO& vbo = *device.GetDynamicVBO();
    void* vertexData = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, maxVertices, 0, mode, &vertexData,
                      &indices))
        return;
    vbo.ReleaseChunk(write(static_cast<GlowVertex*>(vertexData)), 0);
    device.PushWorldMatrix();
    device.LoadIdentityWorld();
    if (material.SetPass(0))
    {
        if (const ShaderPass* pass = GetCurrentShaderPass())
            vbo.DrawChunk(pass->GetChannels());
    }
    device.PopWorldMatrix();
    device.FinishRendering();
}

void BM_HaloManagerDraws3120Halos(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    GlowLevel level;
    for (int i = 0; i < kHaloCount; ++i)
    {
        const int32_t handle = level.halos->AddHalo();
        level.halos->UpdateHalo(handle, GlowPosition(i, kHaloCount), {255, 200, 120, 255}, kHaloSize, 1);
    }
    for (auto _ : state)
    {
        level.halos->RenderHalos(0, "");
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHaloCount);
    device->InvalidateState();
}
BENCHMARK(BM_HaloManagerDraws3120Halos)->Unit(benchmark::kMicrosecond);

// Reference: the same fans from the same positions, transformed by the
// camera's matrix written out, in one chunk with the same pass.
void BM_PlainLoopWrites65520HaloVertices(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    GlowLevel level;
    std::vector<Vector3f> positions(kHaloCount);
    for (int i = 0; i < kHaloCount; ++i)
        positions[size_t(i)] = GlowPosition(i, kHaloCount);
    const uint8_t color[4] = {255, 200, 120, 255};
    // Corners of the rim around the centre with their uv, in fan order.
    const float rim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0}, {1, -1, 1, 0},   {1, 0, 1, 0.5f},
                             {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},    {-1, 0, 0, 0.5f}};
    Material& material = *GetHaloMaterial();
    for (auto _ : state)
    {
        const float* m = level.camera->GetWorldToCameraMatrix().data;
        DrawPlainChunk(*device, material, kHaloCount * 21, kDrawTriangleStrip,
                       [&](GlowVertex* out)
                       {
                           int written = 0;
                           for (const Vector3f& w : positions)
                           {
                               const float x = m[0] * w.x + m[4] * w.y + m[8] * w.z + m[12];
                               const float y = m[1] * w.x + m[5] * w.y + m[9] * w.z + m[13];
                               const float z = m[2] * w.x + m[6] * w.y + m[10] * w.z + m[14];
                               if (z > -kHaloSize)
                                   continue;
                               const GlowVertex centre{
                                   x, y, z + 0.333f * kHaloSize, {color[0], color[1], color[2], color[3]}, 0.5f, 0.5f};
                               *out++ = centre;
                               for (const float* corner : rim)
                               {
                                   *out++ = centre;
                                   *out++ = {x + corner[0] * kHaloSize,
                                             y + corner[1] * kHaloSize,
                                             z,
                                             {color[0], color[1], color[2], color[3]},
                                             corner[2],
                                             corner[3]};
                               }
                               *out++ = centre;
                               *out++ = centre;
                               ++written;
                           }
                           return written * 21;
                       });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHaloCount);
    device->InvalidateState();
}
BENCHMARK(BM_PlainLoopWrites65520HaloVertices)->Unit(benchmark::kMicrosecond);

// Four images of layout 1 along the line through the view centre, coloured
// by their own colour only, at a fixed size.
std::vector<FlareElement> FlareImages()
{
    std::vector<FlareElement> elements(kImagesPerFlare);
    for (int i = 0; i < kImagesPerFlare; ++i)
    {
        FlareElement& element = elements[size_t(i)];
        element.m_ImageIndex = 0;
        element.m_Position = 0.5f * float(i);
        element.m_Size = 1.0f + float(i);
        element.m_Color = {1.0f, 0.8f, 0.6f, 1.0f};
        element.m_UseLightColor = false;
        element.m_Zoom = false;
        element.m_Rotate = false;
    }
    return elements;
}

Flare* MakeFlareAsset()
{
    Flare* flare = CreateObject<Flare>();
    flare->ResetToDefaults();
    flare->SetTextureLayout(1);
    flare->SetElements(FlareImages());
    flare->SetUseFog(false);
    return flare;
}

void BM_FlareManagerDraws100Flares(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    GlowLevel level;
    Flare* flare = MakeFlareAsset();
    FlareManager& flares = GetFlareManager();
    flares.AddCamera(*level.camera);
    for (int i = 0; i < kFlareCount; ++i)
    {
        const int32_t handle = flares.AddFlare();
        flares.UpdateFlare(handle, flare, GlowPosition(i, kFlareCount), false, kFlareBrightness, 1,
                           {1.0f, 1.0f, 1.0f, 1.0f});
    }
    // A third of a second fades every flare fully in.
    for (int frame = 0; frame < 30; ++frame)
        flares.UpdateVisibility();
    for (auto _ : state)
    {
        flares.RenderForCamera(0, "");
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFlareCount);
    while (!flares.GetFlares().empty())
        flares.DeleteFlare(flares.GetFlares().front().handle);
    flares.RemoveCamera(*level.camera);
    DestroyObject(flare);
    device->InvalidateState();
}
BENCHMARK(BM_FlareManagerDraws100Flares)->Unit(benchmark::kMicrosecond);

// An image's colour channel at the flares' brightness, as a byte.
uint8_t ColorByte(float channel)
{
    return uint8_t(RoundToInt(std::min(channel * kFlareBrightness, 1.0f) * 255.0f));
}

// Reference: the same quads from the same positions and images, the cell's
// uv worked out once, all flares in one chunk with the same pass.
void BM_PlainLoopWrites100FlaresQuads(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    GlowLevel level;
    std::vector<Vector3f> positions(kFlareCount);
    for (int i = 0; i < kFlareCount; ++i)
        positions[size_t(i)] = GlowPosition(i, kFlareCount);
    const std::vector<FlareElement> images = FlareImages();
    const FlareCell cell = Flare::GetLayoutCell(1, 0);
    Material& material = *GetFlareMaterial();
    constexpr int kVertexCount = kFlareCount * kImagesPerFlare * 4;
    for (auto _ : state)
    {
        const float* m = level.camera->GetWorldToCameraMatrix().data;
        DrawPlainChunk(*device, material, kVertexCount, kDrawQuads,
                       [&](GlowVertex* out)
                       {
                           for (const Vector3f& w : positions)
                           {
                               const float x = m[0] * w.x + m[4] * w.y + m[8] * w.z + m[12];
                               const float y = m[1] * w.x + m[5] * w.y + m[9] * w.z + m[13];
                               const float z = m[2] * w.x + m[6] * w.y + m[10] * w.z + m[14];
                               for (const FlareElement& image : images)
                               {
                                   const float s = image.m_Size * z * 0.01f;
                                   const float mx = x - image.m_Position * x;
                                   const float my = y - image.m_Position * y;
                                   const uint8_t r = ColorByte(image.m_Color.r), g = ColorByte(image.m_Color.g),
                                                 b = ColorByte(image.m_Color.b), a = ColorByte(image.m_Color.a);
                                   const float va = 1.0f - cell.vLow;
                                   const float vb = 1.0f - cell.vHigh;
                                   *out++ = {mx - s, my - s, z, {r, g, b, a}, cell.uHigh, va};
                                   *out++ = {mx + s, my - s, z, {r, g, b, a}, cell.uLow, va};
                                   *out++ = {mx + s, my + s, z, {r, g, b, a}, cell.uLow, vb};
                                   *out++ = {mx - s, my + s, z, {r, g, b, a}, cell.uHigh, vb};
                               }
                           }
                           return kVertexCount;
                       });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFlareCount);
    device->InvalidateState();
}
BENCHMARK(BM_PlainLoopWrites100FlaresQuads)->Unit(benchmark::kMicrosecond);
} // namespace
