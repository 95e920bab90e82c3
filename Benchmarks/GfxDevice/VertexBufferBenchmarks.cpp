// Vertex buffers: many small meshes drawn through the device beside a raw
// OpenGL loop issuing the same draws, and the interleaver beside plain copy
// loops.
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Benchmarks/Support/RawGLMesh.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexStreamInterleaver.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Times two separate jobs against hand-written references. For drawing, every mesh gets its own
// buffers before timing starts, and the device and raw loops then draw identical quads under the
// same frame setup, each iteration ending with a finish call. For interleaving, separate channel
// arrays are packed into one vertex buffer, and the rate is given in bytes written. Both drawing
// benchmarks use the one shared device, so each invalidates its state before leaving.
constexpr int kMeshCount = 10000;

// One small quad per mesh, spread over the frame so each covers a few pixels.
struct SmallQuad
{
    float positions[4][3];
    ColorRGBA32 colors[4];
};
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

SmallQuad MakeQuad(int i)
{
    // Lays the quads on a 100 by 100 grid over clip space, with i / 100 as an integer division
    // giving the row: quad 250 starts at x = 0, y = -0.96. Indices from 10 000 up would fall
    // outside the frame.
    const float x = -1.0f + 2.0f * float(i % 100) / 100.0f;
    const float y = -1.0f + 2.0f * float(i / 100) / 100.0f;
    // Half the grid spacing of 0.02, so neighbours do not overlap. In the 64-pixel viewport it is
    // about 0.32 of a pixel, which keeps the cost of filling small beside the cost of the draw
    // calls.
    const float s = 0.01f;
    const uint8_t shade = uint8_t(i * 37);
    SmallQuad quad = {{{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}}, {}};
    for (ColorRGBA32& color : quad.colors)
        color = {shade, uint8_t(255 - shade), 128, 255};
    return quad;
}

// The streams hold pointers into the quad and copy nothing, so the quad must stay alive and in
// place while they are read. That is why it is taken by non-const reference, which a temporary
// cannot bind to.
VertexStreams MakeStreams(SmallQuad& quad)
{
    VertexStreams streams;
    streams.channels[kVertexChannelPosition] = quad.positions;
    streams.channels[kVertexChannelColor] = quad.colors;
    streams.vertexCount = 4;
    streams.indices = const_cast<uint16_t*>(kQuadIndices);
    streams.indexCount = 6;
    return streams;
}

// With identity matrices the quad positions are clip coordinates already, and with depth testing
// and culling off no quad is rejected for its depth or winding. Both drawing benchmarks call this
// once, outside the timed loop.
void PrepareFrame(GfxDevice& device)
{
    device.SetViewport(0, 0, 64, 64);
    device.SetProjectionMatrix(kIdentityMatrix4x4f);
    device.LoadIdentityWorld();
    device.SetDepthState(kFuncDisabled, kDepthWriteOff);
    device.SetCullMode(kCullOff);
    device.Clear(true, true, ColorRGBA{0, 0, 0, 0}, 1.0f);
}

void BM_DeviceDrawsSmallMeshes(benchmark::State& state)
{
    GfxDevice* device = GetBenchmarkDevice(state);
    if (device == nullptr)
        return;
    std::vector<VBO*> vbos;
    for (int i = 0; i < kMeshCount; ++i)
    {
        SmallQuad quad = MakeQuad(i);
        VBO* vbo = device->CreateVBO();
        const VertexStreams streams = MakeStreams(quad);
        vbo->UpdateVertexData(streams);
        vbo->UpdateIndexData(streams);
        vbos.push_back(vbo);
    }
    ChannelBinding binding;
    binding.Bind(kChannelSourceVertex, kBindTargetVertex);
    binding.Bind(kChannelSourceColor, kBindTargetColor);
    PrepareFrame(*device);
    for (auto _ : state)
    {
        for (VBO* vbo : vbos)
            vbo->Draw(binding, 0, 6, false, 2, 4, 0);
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshCount);
    for (VBO* vbo : vbos)
        device->DeleteVBO(vbo);
    device->InvalidateState();
}
BENCHMARK(BM_DeviceDrawsSmallMeshes)->Unit(benchmark::kMillisecond);

// Reference: the same buffers drawn by the fewest driver calls that can draw them.
void BM_RawGLDrawsSmallMeshes(benchmark::State& state)
{
    GfxDevice* device = GetBenchmarkDevice(state);
    if (device == nullptr)
        return;
    const GLFunctions& gl = GetGLFunctions();
    std::vector<RawGLMesh> meshes;
    for (int i = 0; i < kMeshCount; ++i)
    {
        SmallQuad quad = MakeQuad(i);
        // Sixteen bytes per vertex, 12 of position followed by 4 of colour. The stride of 16 and
        // the colour offset of 12 in the pointer calls below must match this layout.
        uint8_t interleaved[4 * 16];
        for (int v = 0; v < 4; ++v)
        {
            std::memcpy(interleaved + v * 16, quad.positions[v], 12);
            std::memcpy(interleaved + v * 16 + 12, &quad.colors[v], 4);
        }
        meshes.push_back(CreateRawGLMesh(interleaved, sizeof(interleaved), kQuadIndices, 6));
    }
    PrepareFrame(*device);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    for (auto _ : state)
    {
        for (const RawGLMesh& mesh : meshes)
        {
            // The binding has to come first: OpenGL takes the last argument of the pointer calls
            // as an offset into the buffer bound at that moment. For the same reason both pointers
            // are set again for every mesh.
            BindRawGLMesh(mesh);
            gl.VertexPointer(3, GL_FLOAT, 16, nullptr);
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, 16, reinterpret_cast<const void*>(12));
            DrawRawGLMesh(mesh);
        }
        // Waits until the driver has completed all the draws, so an iteration measures the drawing
        // and not just the queueing of commands.
        gl.Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshCount);
    for (RawGLMesh& mesh : meshes)
        DeleteRawGLMesh(mesh);
    // The raw calls changed OpenGL state without going through the device, so whatever it
    // remembers of that state may no longer hold for the next benchmark.
    device->InvalidateState();
}
BENCHMARK(BM_RawGLDrawsSmallMeshes)->Unit(benchmark::kMillisecond);

constexpr int kVertexCount = 100000;

// Position, normal and uv in separate arrays, as a mesh hands them over.
struct SeparateChannels
{
    std::vector<float> positions = std::vector<float>(kVertexCount * 3, 1.0f);
    std::vector<float> normals = std::vector<float>(kVertexCount * 3, 0.5f);
    std::vector<uint8_t> colors = std::vector<uint8_t>(kVertexCount * 4, 7);
    std::vector<float> uv = std::vector<float>(kVertexCount * 2, 0.25f);
    std::vector<float> uv1 = std::vector<float>(kVertexCount * 2, 0.75f);
    std::vector<float> tangents = std::vector<float>(kVertexCount * 4, -1.0f);

    VertexStreams Streams(VertexChannelMask mask)
    {
        VertexStreams streams;
        // The order must follow the channel numbers, since bit c of the mask selects entry c; a
        // swapped pair would hand over an array with the wrong element size.
        void* arrays[kVertexChannelCount] = {positions.data(), normals.data(), colors.data(),
                                             uv.data(),        uv1.data(),     tangents.data()};
        for (int c = 0; c < kVertexChannelCount; ++c)
            streams.channels[c] = (mask & (1u << c)) != 0 ? arrays[c] : nullptr;
        streams.vertexCount = kVertexCount;
        return streams;
    }
};

void Interleave(benchmark::State& state, VertexChannelMask mask)
{
    SeparateChannels source;
    const VertexStreams streams = source.Streams(mask);
    // Allocated once, before timing, and sized from the same streams that are interleaved, so only
    // the selected channels take up room.
    std::vector<uint8_t> out(ComputeVertexBufferSize(streams));
    for (auto _ : state)
    {
        VertexStreamInterleaver::Interleave(streams, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

// A set with a copy loop of its own, and one that takes the general loop.
void BM_InterleavePositionNormalUV(benchmark::State& state)
{
    Interleave(state, kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV);
}
BENCHMARK(BM_InterleavePositionNormalUV)->Unit(benchmark::kMicrosecond);

void BM_InterleaveGeneralSet(benchmark::State& state)
{
    // Everything but the normals: position, colour, two uv sets and tangent, 48 bytes of source
    // data per vertex.
    Interleave(state, kVertexMaskAll & ~kVertexMaskNormal);
}
BENCHMARK(BM_InterleaveGeneralSet)->Unit(benchmark::kMicrosecond);

// Reference: the first set packed by a loop written for its struct.
void BM_InterleaveReference_PlainCopyLoop(benchmark::State& state)
{
    SeparateChannels source;
    // Eight floats without padding, 32 bytes, so one iteration writes 3.2 million bytes.
    struct Vertex
    {
        float position[3];
        float normal[3];
        float uv[2];
    };
    std::vector<Vertex> out(kVertexCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kVertexCount; ++i)
        {
            // The source arrays are flat floats, so vertex i starts at element i * 3, or i * 2 for
            // the uv.
            std::memcpy(out[i].position, &source.positions[i * 3], 12);
            std::memcpy(out[i].normal, &source.normals[i * 3], 12);
            std::memcpy(out[i].uv, &source.uv[i * 2], 8);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(Vertex)));
}
BENCHMARK(BM_InterleaveReference_PlainCopyLoop)->Unit(benchmark::kMicrosecond);
} // namespace
