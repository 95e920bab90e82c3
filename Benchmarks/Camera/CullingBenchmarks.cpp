// Culling 10 000 renderers against one camera frustum, once held (the steady
// state of a frame), beside a plain loop of the same box-against-six-planes
// tests over the same boxes in one array.
// Run: build/release/Benchmarks/Camera/CameraBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Frustum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Measures culling of a grid of 100 x 100 unit boxes in two ways that share GridPosition and
// MakeCullMatrix, so both test the same boxes against the same frustum. Level builds the boxes as
// game objects in a scene, which Culler then searches; the plain loop keeps them as world-space
// boxes in an array. Set-up stays outside the timed loops, and each benchmark reports how many
// boxes its last pass kept, so the two results can be compared.
constexpr int kGridSide = 100;

// A unit box with nothing to draw.
class BoxRenderer : public Renderer
{
    KORVA_CLASS(BoxRenderer, Renderer, 1990)
public:
    void Render(int /*subMeshIndex*/) override {}
    // Centre and half extents, the same values the plain loop gives its boxes.
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}; }
};

// A camera at the grid's edge looking across it: about half the boxes are
// inside its frustum.
Matrix4x4f MakeCullMatrix()
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 150.0f);
    Matrix4x4f flipZ;
    flipZ.SetScale({1.0f, 1.0f, -1.0f});
    Matrix4x4f worldToLocal;
    worldToLocal.SetTranslate({0.0f, -5.0f, 0.0f});
    // Applied from right to left: the camera's height of 5 is taken off, z is flipped because the
    // projection looks down -z, then the point is projected. The point (0, 0, 100) becomes (0, -5,
    // -100) before projection.
    return MultiplyMatrices4x4(projection, MultiplyMatrices4x4(flipZ, worldToLocal));
}

Vector3f GridPosition(int index)
{
    const int x = index % kGridSide;
    const int z = index / kGridSide;
    // Steps of 2 leave a gap of 1 between boxes. Index 1234 has column 34 and row 12, which gives
    // x = -32 and z = 24.
    return {float(x - kGridSide / 2) * 2.0f, 0.0f, float(z) * 2.0f};
}

// The level: a scene with one game object per box, nodes made.
struct Level
{
    Level()
    {
        scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = scene;
        for (int i = 0; i < kGridSide * kGridSide; ++i)
        {
            GameObject* gameObject = CreateObject<GameObject>();
            Transform* transform = CreateObject<Transform>();
            transform->ResetToDefaults();
            transform->SetLocalPosition(GridPosition(i));
            gameObject->AttachComponent(*transform);
            gameObject->AttachComponent(*CreateObject<BoxRenderer>());
            gameObjects.push_back(gameObject);
        }
        // Done here so that the timed loop finds the nodes ready.
        Renderer::UpdateAllSceneNodes();
    }
    ~Level()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObject(gameObject);
        // The slot is emptied before the scene is destroyed, so it never holds a dangling pointer,
        // and the scene outlasts its renderers.
        GetManagerTable().managers[kSceneSlot] = nullptr;
        DestroyObject(scene);
    }

    Scene* scene;
    std::vector<GameObject*> gameObjects;
};

void BM_CullRenderers(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    Level level;
    Culler culler;
    VisibleSlotList visible;
    // Room for every box, so the list need not grow while being timed.
    visible.reserve(kGridSide * kGridSide);
    const Matrix4x4f cullMatrix = MakeCullMatrix();
    for (auto _ : state)
    {
        visible.clear();
        culler.Cull(cullMatrix, ~0u, nullptr, visible);
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(visible.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kGridSide * kGridSide);
}
BENCHMARK(BM_CullRenderers)->Unit(benchmark::kMicrosecond);

void BM_PlainBoxFrustumLoop(benchmark::State& state)
{
    std::vector<AABB> boxes;
    for (int i = 0; i < kGridSide * kGridSide; ++i)
        boxes.push_back({GridPosition(i), {0.5f, 0.5f, 0.5f}});
    const FrustumPlanes planes = ExtractProjectionPlanes(MakeCullMatrix());
    std::vector<const AABB*> visible;
    visible.reserve(boxes.size());
    for (auto _ : state)
    {
        visible.clear();
        for (const AABB& box : boxes)
        {
            bool outside = false;
            for (const Plane& plane : planes)
            {
                const Vector3f& n = plane.normal;
                const float distance = Dot(box.m_Center, n) + plane.d;
                // The box's reach along the normal. With normal (1, 0, 0) and d = 10, a box
                // centred at x = -12 has distance -2 and radius 0.5; the sum of -1.5 puts it
                // wholly outside. A box that straddles the plane is kept.
                const float radius =
                    box.m_Extent.x * std::fabs(n.x) + box.m_Extent.y * std::fabs(n.y) + box.m_Extent.z * std::fabs(n.z);
                if (distance + radius < 0.0f)
                {
                    outside = true;
                    // One plane is enough to reject a box, so the rest are skipped.
                    break;
                }
            }
            if (!outside)
                visible.push_back(&box);
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(visible.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(boxes.size()));
}
BENCHMARK(BM_PlainBoxFrustumLoop)->Unit(benchmark::kMicrosecond);
} // namespace

KORVA_IMPLEMENT_CLASS(BoxRenderer);
