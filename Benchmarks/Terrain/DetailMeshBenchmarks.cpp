// The mesh of one detail patch at the 50 000-vertex bound (12 500 grass
// quads of mode 2 on 64 samples) beside a plain loop writing the same
// vertices, colours, uv and indices into a mesh (goal: within 2 times the
// loop).
// Run: build/release/Benchmarks/Terrain/TerrainBenchmarks --benchmark_filter=Detail
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const Vector3f kSize{500.0f, 50.0f, 500.0f};

// Terrain with one grass prototype, built before the timed loop starts. It owns both objects and
// destroys them when the benchmark function returns.
struct GrassTerrain
{
    GrassTerrain()
    {
        InitializeEngineForBenchmarks();
        texture = CreateObject<Texture2D>();
        texture->InitTexture(16, 16, kTexFormatARGB32, false, 1);
        terrain = CreateObject<TerrainData>();
        Heightmap& heightmap = terrain->GetHeightmap();
        heightmap.SetResolution(129);
        heightmap.SetSize(kSize);
        std::vector<float> heights(129 * 129);
        // Heights repeat every 31 samples, from 0 to 30/62. As 129 mod 31 is 5, each row starts
        // five steps further on, so the ground varies along both axes.
        for (size_t i = 0; i < heights.size(); ++i)
            heights[i] = float(i % 31) / 62.0f;
        heightmap.SetHeights(0, 0, 129, 129, heights.data(), false);
        DetailDatabase& details = terrain->GetDetailDatabase();
        details.SetDetailResolution(128);
        DetailPrototype grass;
        grass.prototypeTexture = PPtr<Texture2D>(texture);
        details.SetDetailPrototypes({grass});
        // The 8 x 8 samples ask for 64 * 200 = 12800 quads, or 51200 vertices, just over the limit
        // of 50000. A density below 196 would leave the mesh short of the bound, and the item
        // count reported by the benchmark would no longer match it.
        const std::vector<int> densities(64, 200);
        details.SetDetailLayer(0, 0, 8, 8, 0, densities.data());
    }
    ~GrassTerrain()
    {
        DestroyObject(terrain);
        DestroyObject(texture);
    }
    Texture2D* texture;
    TerrainData* terrain;
};

void BM_DetailMeshAtTheBound(benchmark::State& state)
{
    GrassTerrain grass;
    for (auto _ : state)
    {
        // Each call returns a new mesh that the caller destroys, so destruction is part of the
        // timed work; the reference also creates and destroys its mesh inside the loop.
        Mesh* mesh = grass.terrain->GetDetailDatabase().GenerateDetailMesh(0, 0, kSize, false, 2);
        benchmark::DoNotOptimize(mesh);
        DestroyObject(mesh);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * DetailDatabase::kMaxDetailVertices);
}
BENCHMARK(BM_DetailMeshAtTheBound)->Unit(benchmark::kMillisecond);

// Reference: per object a position on the heightmap, the noise that picks
// its colour and size, a turn about y, the quad's four corners transformed
// and tinted, its six indices; then the same mesh calls.
void BM_DetailMeshReference_PlainQuadLoop(benchmark::State& state)
{
    GrassTerrain grass;
    const Heightmap& heightmap = grass.terrain->GetHeightmap();
    const DetailPrototype& prototype = grass.terrain->GetDetailDatabase().GetDetailPrototypes()[0];
    constexpr int kObjects = DetailDatabase::kMaxDetailVertices / 4;
    std::vector<Vector3f> vertices;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uv;
    std::vector<uint16_t> indices;
    for (auto _ : state)
    {
        vertices.clear();
        colors.clear();
        uv.clear();
        indices.clear();
        // Restarting the seed gives every iteration the same positions and so the same work.
        uint32_t random = 1;
        for (int object = 0; object < kObjects; ++object)
        {
            random = random * 214013u + 2531011u;
            // The 15 random bits become 0 to 1, then a sixteenth of the terrain, which is 8 of the
            // 128 detail samples. The first draw is 2745024, whose upper bits give 41, so u is
            // about 0.000078 and x about 0.04.
            const float u = float((random >> 16) & 0x7fff) / 32767.0f / 16.0f;
            const float w = float(object % 64) / 1024.0f;
            const Vector3f position{kSize.x * u, heightmap.GetInterpolatedHeight(u, w), kSize.z * w};
            // Maps noise of -0.69 to 0 and of 0.793 to 1. The same value then blends dry to
            // healthy colour and minimum to maximum size, so colour and size change together.
            const float noise =
                (PerlinNoise(prototype.noiseSpread * position.x, prototype.noiseSpread * position.z) + 0.69f) / 1.483f;
            const ColorRGBA dry = prototype.dryColor;
            const ColorRGBA healthy = prototype.healthyColor;
            // Scaling by 127.5 halves the tint: a component of 1 becomes 127, and a vertex colour
            // of 255 then ends as 255 * 127 / 255 = 127.
            const ColorRGBA32 tint{uint8_t((dry.r + (healthy.r - dry.r) * noise) * 127.5f),
                                   uint8_t((dry.g + (healthy.g - dry.g) * noise) * 127.5f),
                                   uint8_t((dry.b + (healthy.b - dry.b) * noise) * 127.5f), 0};
            const float width = prototype.minWidth + (prototype.maxWidth - prototype.minWidth) * noise;
            const float height = prototype.minHeight + (prototype.maxHeight - prototype.minHeight) * noise;
            const float angle = u * 6.283185f;
            Matrix4x4f transform;
            transform.SetTRS(position, {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)},
                             {width, height, width});
            // Taken before the four corners are added, since the prototype's triangle indices
            // count from the quad's own first vertex. The last quad starts at 49996, so the
            // indices fit 16 bits.
            const uint16_t first = uint16_t(vertices.size());
            for (int i = 0; i < 4; ++i)
            {
                vertices.push_back(transform.TransformPoint(prototype.vertices[size_t(i)]));
                const ColorRGBA32 c = prototype.colors[size_t(i)];
                colors.push_back(
                    {uint8_t(c.r * tint.r / 255), uint8_t(c.g * tint.g / 255), uint8_t(c.b * tint.b / 255), 0});
                uv.push_back(prototype.uvs[size_t(i)]);
            }
            for (uint16_t index : prototype.triangles)
                indices.push_back(uint16_t(first + index));
        }
        Mesh* mesh = CreateObject<Mesh>();
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetColors32(colors.data(), colors.size());
        mesh->SetUV(uv.data(), uv.size());
        mesh->SetIndices(indices.data(), indices.size(), 0, kMeshIndices16Bit);
        benchmark::DoNotOptimize(mesh);
        DestroyObject(mesh);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * DetailDatabase::kMaxDetailVertices);
}
BENCHMARK(BM_DetailMeshReference_PlainQuadLoop)->Unit(benchmark::kMillisecond);
} // namespace
