// Refilling a mesh's device buffer (positions, normals and uv of 65 000
// vertices) through the recording device, whose buffer interleaves into
// memory, beside a plain loop interleaving the same arrays.
// Run: build/release/Benchmarks/Filters/FiltersBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Both timings read the same MeshSource arrays and count 32 bytes per vertex, so their rates
// compare directly. The first copies the arrays into a Mesh, then dirties and fetches its buffer
// in each iteration; the reference writes a local vector of vertices. Setup stays outside both
// timed loops.
constexpr int kVertexCount = Mesh::kMaxVertexCount;
constexpr VertexChannelMask kChannels = kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV;

struct MeshSource
{
    // Vertex 2 gets position (2, 1, -2); u stays just below 1 at the last vertex.
    MeshSource()
        : positions(kVertexCount)
        , normals(kVertexCount)
        , uv(kVertexCount)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            const float f = float(i);
            positions[i] = {f, f * 0.5f, -f};
            normals[i] = {0, 1, 0};
            uv[i] = {f / kVertexCount, 1 - f / kVertexCount};
        }
    }
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
};

void BM_MeshVertexBufferRefill(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    ScopedRecordingDevice device;
    const MeshSource source;
    Mesh* mesh = CreateObject<Mesh>(0, kCreateObjectUnregistered);
    mesh->SetVertices(source.positions.data(), kVertexCount);
    mesh->SetNormals(source.normals.data(), kVertexCount);
    mesh->SetUV(source.uv.data(), kVertexCount);
    const uint16_t triangle[] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kMeshIndices16Bit);
    VertexChannelMask missing = 0;
    // Fetched once before timing, so that the first request for the buffer isn't measured.
    mesh->GetVBO(kChannels, missing);
    for (auto _ : state)
    {
        // Marks the vertex data as changed, so that GetVBO has to fill the buffer again.
        mesh->SetChannelsDirty(true, false);
        benchmark::DoNotOptimize(mesh->GetVBO(kChannels, missing));
    }
    // 32 is 12 bytes of position, 12 of normal and 8 of uv.
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * 32);
    // The recording device lives until the end of the scope, so the mesh goes while it still
    // exists.
    DestroyObject(mesh);
}
BENCHMARK(BM_MeshVertexBufferRefill)->Unit(benchmark::kMicrosecond);

// Reference: the same three arrays interleaved by a loop written for them.
void BM_MeshVertexBufferRefillReference_PlainInterleave(benchmark::State& state)
{
    const MeshSource source;
    struct Vertex
    {
        Vector3f position;
        Vector3f normal;
        Vector2f uv;
    };
    std::vector<Vertex> buffer(kVertexCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kVertexCount; ++i)
            buffer[i] = {source.positions[i], source.normals[i], source.uv[i]};
        // Lets the buffer's address escape, so that ClobberMemory must assume the vertices are
        // read and the compiler can't drop the writes.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * 32);
}
BENCHMARK(BM_MeshVertexBufferRefillReference_PlainInterleave)->Unit(benchmark::kMicrosecond);
} // namespace
