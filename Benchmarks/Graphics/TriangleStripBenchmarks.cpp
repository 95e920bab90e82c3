// Stripifying a 100 000-triangle grid, beside sorting its edge table with
// the standard library (the adjacency work every stripifier starts with).
// Run: build/release/Benchmarks/Graphics/GraphicsBenchmarks --benchmark_filter=Strip
#include "Runtime/Graphics/TriangleStrips.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// 224 x 224 quads: 100 352 triangles.
std::vector<uint32_t> GridTriangles()
{
    // A side of 224 quads has 225 vertices, hence the kSide + 1 in the row step.
    constexpr uint32_t kSide = 224;
    std::vector<uint32_t> list;
    list.reserve(kSide * kSide * 6);
    for (uint32_t y = 0; y < kSide; ++y)
    {
        for (uint32_t x = 0; x < kSide; ++x)
        {
            // a and c are the quad's left corners on rows y and y + 1. For x = 2, y = 1 they are
            // 227 and 452, giving triangles 227, 228, 453 and 227, 453, 452, which share a
            // diagonal and wind the same way.
            const uint32_t a = y * (kSide + 1) + x;
            const uint32_t c = a + kSide + 1;
            list.insert(list.end(), {a, a + 1, c + 1, a, c + 1, c});
        }
    }
    return list;
}

void BM_Stripify(benchmark::State& state)
{
    const std::vector<uint32_t> list = GridTriangles();
    std::vector<uint32_t> strip;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Stripify(list.data(), list.size(), strip));
        benchmark::DoNotOptimize(strip.data());
    }
    // The counters are set after the loop, so the strip length is that of the last run.
    state.counters["triangles"] = double(list.size() / 3);
    state.counters["strip length"] = double(strip.size());
}
BENCHMARK(BM_Stripify)->Unit(benchmark::kMillisecond);

// Reference: the three edges of every triangle sorted by vertex pair.
void BM_StripifyReference_SortEdges(benchmark::State& state)
{
    const std::vector<uint32_t> list = GridTriangles();
    std::vector<std::pair<uint64_t, uint32_t>> edges(list.size());
    for (auto _ : state)
    {
        // The table is refilled inside the timed loop because the sort reorders it in place;
        // otherwise later iterations would sort sorted data.
        for (size_t face = 0; face < list.size() / 3; ++face)
        {
            const uint32_t* v = &list[face * 3];
            const std::pair<uint32_t, uint32_t> pairs[3] = {{v[0], v[1]}, {v[0], v[2]}, {v[1], v[2]}};
            for (int k = 0; k < 3; ++k)
            {
                // Ordering the two vertices gives an edge the same key from either triangle, so
                // shared edges end up adjacent: 228 and 453 always become 453 << 32 | 228. The
                // 64-bit type keeps the shift from losing the vertex.
                const uint64_t low = std::min(pairs[k].first, pairs[k].second);
                const uint64_t high = std::max(pairs[k].first, pairs[k].second);
                edges[face * 3 + k] = {high << 32 | low, uint32_t(face)};
            }
        }
        std::stable_sort(edges.begin(), edges.end());
        benchmark::DoNotOptimize(edges.data());
    }
}
BENCHMARK(BM_StripifyReference_SortEdges)->Unit(benchmark::kMillisecond);
} // namespace
