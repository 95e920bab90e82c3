// Building the camera-facing band of a 10 000-point line (20 000 vertices)
// beside a plain loop that writes the same vertices: each point moved into
// camera space, offset across the view by its interpolated half width and
// coloured by a per-channel integer lerp. Goal: the builder within 1.2 times
// the plain loop.
// Run: build/release/Benchmarks/Filters/FiltersBenchmarks --benchmark_filter=Line
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Both timings take the same helix and translation, prepared before their timed loops. One passes
// them to BuildLineStrip through a LineParameters, the other computes the strip inline. Colours
// and widths are written out separately in each function, so changing them in one alone makes the
// two times incomparable.
constexpr int kPoints = 10000;

// Turns 0.01 radian per point at radius 5 while rising 0.001, so neighbours never coincide and
// every segment has a direction.
std::vector<Vector3f> MakePoints()
{
    std::vector<Vector3f> points(kPoints);
    for (int i = 0; i < kPoints; ++i)
    {
        const float a = static_cast<float>(i) * 0.01f;
        points[static_cast<size_t>(i)] = {std::cos(a) * 5.0f, static_cast<float>(i) * 0.001f, std::sin(a) * 5.0f};
    }
    return points;
}

Matrix4x4f MakeCamera()
{
    Matrix4x4f camera;
    camera.SetTranslate({0.5f, -1.0f, -20.0f});
    return camera;
}

void BM_BuildLineStrip(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakePoints();
    // Two vertices per point, one for each edge; params keeps a bare pointer into this vector, so
    // it must not be resized before the loop ends.
    std::vector<LineVertex> vertices(points.size() * 2);
    BoundsMinMax bounds = BoundsMinMax::Empty();
    LineParameters params;
    params.outVertices = vertices.data();
    params.bounds = &bounds;
    params.startColor = {255, 0, 0, 255};
    params.endColor = {0, 0, 255, 128};
    params.startWidth = 1.0f;
    params.endWidth = 0.25f;
    params.cameraMatrix = MakeCamera();
    for (auto _ : state)
    {
        BuildLineStrip(params, points.data(), kPoints, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_BuildLineStrip)->Unit(benchmark::kMicrosecond);

void BM_PlainLineLoop(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakePoints();
    std::vector<LineVertex> vertices(points.size() * 2);
    const Matrix4x4f m = MakeCamera();
    const ColorRGBA32 start{255, 0, 0, 255};
    const ColorRGBA32 end{0, 0, 255, 128};
    for (auto _ : state)
    {
        const float step = 1.0f / (kPoints - 1);
        Vector3f current = m.TransformPoint(points[0]);
        Vector3f d = current - m.TransformPoint(points[1]);
        for (int i = 0; i < kPoints; ++i)
        {
            const Vector3f p = current;
            // The last point has no successor, so it keeps the direction of the segment before it.
            if (i + 1 < kPoints)
            {
                current = m.TransformPoint(points[static_cast<size_t>(i + 1)]);
                d = p - current;
            }
            // The x and y of the cross product of p and d, perpendicular to both the view ray and
            // the segment.
            const float ex = p.y * d.z - p.z * d.y;
            const float ey = p.z * d.x - p.x * d.z;
            const float length = std::sqrt(ex * ex + ey * ey);
            const float h = (1.0f + (0.25f - 1.0f) * step * static_cast<float>(i)) * 0.5f;
            // Half width h runs from 0.5 to 0.125. A segment lying along the view ray has length
            // 0, and k = 0 then puts both vertices on the point instead of dividing by zero.
            const float k = length > 0.0f ? h / length : 0.0f;
            // Integer weight from 0 to 255: i = 5000 gives 127, so red is 128, blue 127 and alpha
            // 255 - 63 = 192; the last point gets exactly the end colour.
            const int t = i * 255 / (kPoints - 1);
            const ColorRGBA32 c{static_cast<uint8_t>(start.r + (end.r - start.r) * t / 255),
                                static_cast<uint8_t>(start.g + (end.g - start.g) * t / 255),
                                static_cast<uint8_t>(start.b + (end.b - start.b) * t / 255),
                                static_cast<uint8_t>(start.a + (end.a - start.a) * t / 255)};
            const float u = step * static_cast<float>(i);
            vertices[static_cast<size_t>(2 * i)] = {{p.x - ex * k, p.y - ey * k, p.z}, c, u, 1.0f};
            vertices[static_cast<size_t>(2 * i + 1)] = {{p.x + ex * k, p.y + ey * k, p.z}, c, u, 0.0f};
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(vertices.data());
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_PlainLineLoop)->Unit(benchmark::kMicrosecond);
} // namespace
