// Heightmap work a terrain script repeats: one-sample height writes on a
// 2049 x 2049 map, with the patch errors refreshed at once (every level's
// patch over the sample, up to the top patch of all 4 million samples) and
// with delayed level of detail (the patches only marked); and the 17 x 17
// vertices of a patch mesh with normals beside a plain loop filling the same
// grid from the samples (goal: within 1.5 times the loop).
// Run: build/release/Benchmarks/Terrain/TerrainBenchmarks --benchmark_filter=Height
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
TerrainData* MakeTerrain(int resolution)
{
    InitializeEngineForBenchmarks();
    TerrainData* terrain = CreateObject<TerrainData>(0, kCreateObjectUnregistered);
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.SetResolution(resolution);
    heightmap.SetSize({1000.0f, 200.0f, 1000.0f});
    const int n = heightmap.GetWidth();
    std::vector<float> values(size_t(n) * n);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 97) / 97.0f;
    heightmap.SetHeights(0, 0, n, n, values.data(), false);
    return terrain;
}

void SetOneHeight(benchmark::State& state, bool delayLod)
{
    TerrainData* terrain = MakeTerrain(2049);
    Heightmap& heightmap = terrain->GetHeightmap();
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.9f ? 0.0f : value + 0.1f;
        heightmap.SetHeights(1000, 1000, 1, 1, &value, delayLod);
    }
    std::vector<int> patches;
    heightmap.ComputeDelayedLod(patches);
    DestroyObject(terrain);
}

void BM_HeightmapSetOneHeight(benchmark::State& state)
{
    SetOneHeight(state, false);
}
BENCHMARK(BM_HeightmapSetOneHeight)->Unit(benchmark::kMillisecond);

void BM_HeightmapSetOneHeightDelayedLod(benchmark::State& state)
{
    SetOneHeight(state, true);
}
BENCHMARK(BM_HeightmapSetOneHeightDelayedLod)->Unit(benchmark::kMicrosecond);

void BM_HeightmapPatchMesh(benchmark::State& state)
{
    TerrainData* terrain = MakeTerrain(513);
    Mesh* mesh = CreateObject<Mesh>(0, kCreateObjectUnregistered);
    for (auto _ : state)
    {
        terrain->GetHeightmap().UpdatePatchMesh(*mesh, 7, 9, 0, true, nullptr, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 289);
    DestroyObject(mesh);
    DestroyObject(terrain);
}
BENCHMARK(BM_HeightmapPatchMesh)->Unit(benchmark::kMicrosecond);

// Reference: the same positions, uv and central-difference normals from the
// samples, by a loop written for a patch inside the grid.
void BM_HeightmapPatchMeshReference_PlainGridLoop(benchmark::State& state)
{
    TerrainData* terrain = MakeTerrain(513);
    const Heightmap& heightmap = terrain->GetHeightmap();
    const std::vector<int16_t>& samples = heightmap.GetSamples();
    const Vector3f scale = heightmap.GetScale();
    const int n = heightmap.GetWidth();
    std::vector<Vector3f> positions(289);
    std::vector<Vector2f> uv(289);
    std::vector<Vector3f> normals(289);
    const float heightScale = scale.y / 32766.0f;
    auto h = [&](int x, int y) { return float(samples[size_t(x) * n + y]) * heightScale; };
    for (auto _ : state)
    {
        for (int i = 0; i < 17; ++i)
        {
            for (int j = 0; j < 17; ++j)
            {
                const int x = 7 * 16 + i;
                const int y = 9 * 16 + j;
                const size_t k = size_t(i) * 17 + j;
                positions[k] = {float(i) * scale.x, h(x, y), float(j) * scale.z};
                uv[k] = {float(x) / float(n - 1), float(y) / float(n - 1)};
                const float dx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1) - h(x - 1, y - 1) -
                                  2 * h(x - 1, y) - h(x - 1, y + 1)) /
                                 scale.x;
                const float dz = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1) - h(x - 1, y - 1) -
                                  2 * h(x, y - 1) - h(x + 1, y - 1)) /
                                 scale.z;
                normals[k] = Normalize(Vector3f{-dx, 5.0f, -dz});
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 289);
    DestroyObject(terrain);
}
BENCHMARK(BM_HeightmapPatchMeshReference_PlainGridLoop)->Unit(benchmark::kMicrosecond);
} // namespace
