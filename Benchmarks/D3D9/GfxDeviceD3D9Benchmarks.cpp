// The Direct3D back end on the in-memory runtime, each beside the plainest
// fair way to the same result:
// - 2000 immediate-mode quads a frame with mostly repeated state, beside
//   issuing only the Direct3D calls that frame needs straight to the device;
// - looking up the generated shaders of four-stage chains in the device's
//   shader cache, beside a hash map keyed by the chains' words;
// - uploading a 1024 x 1024 RGBA32 picture into an A8R8G8B8 texture, beside
//   a plain loop that swaps red and blue into a buffer of the same size;
// - 10 000 dynamic chunks of 16 vertices and 24 indices a frame written
//   through the dynamic buffer, beside copying the same bytes into one buffer
//   and beside the same calls to a buffer that only hands out the next range.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Backends/D3D9/MemoryD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace d3d9;

namespace
{
// The colour mask flips every 100 quads, so a frame holds 20 runs of equal state. The last run
// leaves the mask without alpha, so quad 0 of the next frame changes it again.
constexpr int kQuadCount = 2000;
constexpr int kChainCount = 64;

// Stands in as the console writer while the back end starts, so that nothing logged there reaches
// the benchmark's output.
void DiscardConsole(const char*, size_t)
{
}

// The back end on a windowed 256 x 256 in-memory device.
class MemoryBackEnd
{
public:
    // Runs the start-up in the order its steps depend on: the library is set before it is loaded,
    // and the capabilities are filled in before the device is made. A step that fails leaves
    // m_Device null instead of throwing, so each benchmark tests the pointer before its loop.
    MemoryBackEnd()
    {
        const ConsoleWriter previous = SetConsoleWriter(&DiscardConsole);
        SetD3D9Library(&m_Runtime);
        D3DScreenBuffers buffers;
        if (LoadD3D9())
        {
            InitializeD3DCaps(GetGraphicsCaps(), *GetD3DObject(), GetD3DAdapterFormat(), 64);
            if (InitializeD3DDevice(&m_Runtime, 256, 256, 60, false, false, 0, buffers))
                m_Device = std::make_unique<GfxDeviceD3D9>();
        }
        // Reached whether or not the steps above succeeded, because none of them returns early;
        // the silent writer is therefore not left installed.
        SetConsoleWriter(previous);
    }
    // Undoes the constructor backwards. The GfxDevice goes first, while the Direct3D device
    // beneath it still exists, and the library pointer is cleared last because it points at
    // m_Runtime, which is destroyed as soon as this body ends. It also runs after a start that
    // failed part-way.
    ~MemoryBackEnd()
    {
        m_Device.reset();
        ReleaseD3DDevice();
        UnloadD3D9();
        SetD3D9Library(nullptr);
    }

    // Declared before m_Device, so it is destroyed after it. Its address is handed out in the
    // constructor, so the object must stay where it was built.
    MemoryD3D9Runtime m_Runtime;
    std::unique_ptr<GfxDeviceD3D9> m_Device;
};

// The state every quad asks for; the colour mask changes every 100 quads.
void SetQuadState(GfxDeviceD3D9& device, int quad)
{
    device.SetDepthState(kFuncLEqual, kDepthWriteOn);
    device.SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    device.SetCullMode(kCullOff);
    device.SetAlphaTest(kFuncDisabled, 0.0f, false);
    // Quads 0 to 99 write all four channels, 100 to 199 leave alpha out, 200 to 299 write all
    // again. The other calls repeat the same values for each quad.
    device.SetColorMask((quad / 100) % 2 == 0 ? kColorWriteAll : kColorWriteR | kColorWriteG | kColorWriteB);
}

// Asks for the full state again before each quad and sends the quad corner by corner, so the time
// covers both the handling of repeated state and the building of vertices.
// BM_ImmediateQuadsAsTheNeededCalls gives the Direct3D calls alone.
void BM_ImmediateQuadsThroughTheDevice(benchmark::State& state)
{
    MemoryBackEnd backEnd;
    if (backEnd.m_Device == nullptr)
    {
        state.SkipWithError("no in-memory device");
        return;
    }
    GfxDeviceD3D9& device = *backEnd.m_Device;
    for (auto _ : state)
    {
        device.BeginFrame();
        for (int quad = 0; quad < kQuadCount; ++quad)
        {
            SetQuadState(device, quad);
            device.ImmediateBegin(kPrimitiveQuads);
            for (int corner = 0; corner < 4; ++corner)
            {
                device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
                // The low bit of the corner gives x and the next bit gives y: corners 0 to 3 are
                // (0,0), (1,0), (0,1) and (1,1).
                device.ImmediateTexCoordAll(static_cast<float>(corner & 1), static_cast<float>(corner >> 1), 0.0f);
                device.ImmediateVertex(static_cast<float>(quad + (corner & 1)), static_cast<float>(corner >> 1), 0.0f);
            }
            device.ImmediateEnd();
        }
        device.EndFrame();
        // The runtime records the calls made to it, so without this the record would grow with
        // each iteration. The plain version clears it inside its loop too, which keeps the two
        // times comparable.
        backEnd.m_Runtime.ClearCalls();
    }
}
BENCHMARK(BM_ImmediateQuadsThroughTheDevice)->Unit(benchmark::kMillisecond);

// Bypasses the GfxDevice and talks to the Direct3D device it was built on. State is set once a
// frame, the colour mask only where it changes, and each quad is one draw call from a small array
// on the stack.
void BM_ImmediateQuadsAsTheNeededCalls(benchmark::State& state)
{
    MemoryBackEnd backEnd;
    if (backEnd.m_Device == nullptr)
    {
        state.SkipWithError("no in-memory device");
        return;
    }
    IDirect3DDevice9& device = *GetD3DDevice();
    // Offsets follow from the sizes: position 12 bytes, normal 12, colour 4, then eight coordinate
    // sets of 12 bytes starting at 28 + 12 * set. The last starts at 112 and ends at 124. They
    // must agree with the layout of D3D9ImmediateVertex, whose size is the stride given to the
    // draw.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                          {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 28, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          {0, 40, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                          {0, 52, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 2},
                                          {0, 64, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 3},
                                          {0, 76, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 4},
                                          {0, 88, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 5},
                                          {0, 100, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 6},
                                          {0, 112, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 7},
                                          D3DDECL_END};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    device.CreateVertexDeclaration(elements, &declaration);
    const uint16_t indices[6] = {1, 2, 0, 2, 3, 0};
    // Zeroed once, outside the loop. The normals, the z of each position and the third texture
    // coordinate are not written later and stay zero in each draw.
    D3D9ImmediateVertex vertices[4] = {};
    for (auto _ : state)
    {
        device.BeginScene();
        device.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device.SetVertexDeclaration(declaration);
        // Points each of the eight units at the coordinate set of its own number, matching the
        // eight sets in the declaration.
        for (DWORD unit = 0; unit < 8; ++unit)
            device.SetTextureStageState(unit, D3DTSS_TEXCOORDINDEX, unit);
        for (int quad = 0; quad < kQuadCount; ++quad)
        {
            // True for quads 0, 100, 200 and so on to 1900, which makes 20 calls a frame. 15 is
            // the red, green, blue and alpha bits (1 + 2 + 4 + 8) and 7 is the same without alpha,
            // the masks SetQuadState alternates between.
            if (quad % 100 == 0)
                device.SetRenderState(D3DRS_COLORWRITEENABLE, (quad / 100) % 2 == 0 ? 15u : 7u);
            for (int corner = 0; corner < 4; ++corner)
            {
                D3D9ImmediateVertex& vertex = vertices[corner];
                vertex.position[0] = static_cast<float>(quad + (corner & 1));
                vertex.position[1] = static_cast<float>(corner >> 1);
                // Opaque white, the same as ImmediateColor with four ones.
                vertex.color = 0xFFFFFFFFu;
                // Bound as a reference to an array of three floats, so the writes land in the
                // vertex and not in a copy.
                for (float(&coordinate)[3] : vertex.texCoords)
                {
                    coordinate[0] = static_cast<float>(corner & 1);
                    coordinate[1] = static_cast<float>(corner >> 1);
                }
            }
            // Four vertices and two triangles, so all six indices are read. Direct3D is done with
            // the caller's memory when this call returns, which lets the next quad overwrite the
            // same four vertices.
            device.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, vertices,
                                          sizeof(D3D9ImmediateVertex));
        }
        device.EndScene();
        backEnd.m_Runtime.ClearCalls();
    }
    // Given back here because backEnd's destructor, which releases the device, runs only after
    // this line.
    declaration->Release();
}
BENCHMARK(BM_ImmediateQuadsAsTheNeededCalls)->Unit(benchmark::kMillisecond);

// 64 distinct four-stage chains: every stage's colour word varies.
std::vector<std::array<ShaderTextureStage, 4>> MakeChains()
{
    // Value-initialised; the loops below write only the colour words, so the alpha words keep
    // their initial value.
    std::vector<std::array<ShaderTextureStage, 4>> chains(kChainCount);
    for (int i = 0; i < kChainCount; ++i)
    {
        for (int stage = 0; stage < 4; ++stage)
        {
            // Takes two bits of i starting at bit number stage. For i = 6 (binary 110) stages 0 to
            // 3 get operations 2, 3, 1 and 0, and the third argument below is 2 in all four.
            const uint32_t operation = static_cast<uint32_t>((i >> stage) & 3);
            chains[static_cast<size_t>(i)][static_cast<size_t>(stage)].colorCombiner =
                MakeCombinerWord(kCombinerSourceTexture, operation, static_cast<uint32_t>(i & 3), 1);
        }
    }
    return chains;
}

// Fills the cache before timing, then looks up each chain in turn. One iteration is a pass over
// all kChainCount chains, so the reported time is for 64 lookups, not one.
void BM_ShaderCacheFindsFourStageChains(benchmark::State& state)
{
    const std::vector<std::array<ShaderTextureStage, 4>> chains = MakeChains();
    // The entries are added with a null shader, so no device is needed. A returned pointer could
    // not tell a hit from a miss here, which is why the loop counts the separate hit flag.
    FixedFunctionShaderCache cache;
    for (const auto& chain : chains)
        cache.Add(4, chain.data(), true, false, nullptr);
    for (auto _ : state)
    {
        int found = 0;
        for (const auto& chain : chains)
        {
            bool hit = false;
            benchmark::DoNotOptimize(cache.Find(4, chain.data(), true, false, hit));
            found += hit ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ShaderCacheFindsFourStageChains);

// Holds all that tells two chains apart in the map. The defaulted comparison covers every word,
// which the map needs to separate keys whose hashes collide.
struct ChainKey
{
    // Stage s has its colour word at 2 * s and its alpha word at 2 * s + 1; word 8 is the specular
    // flag.
    std::array<uint32_t, 9> words;
    bool operator==(const ChainKey&) const = default;
};

struct ChainKeyHash
{
    size_t operator()(const ChainKey& key) const
    {
        size_t hash = 0;
        // Multiplication binds before the exclusive or, so each step is (hash * 1000003) ^ word
        // and the order of the words counts: 5 then 2 gives 5000013, 2 then 5 gives 2000003.
        // Overflow simply wraps, as size_t is unsigned.
        for (uint32_t word : key.words)
            hash = hash * 1000003u ^ word;
        return hash;
    }
};

ChainKey KeyOf(const std::array<ShaderTextureStage, 4>& chain, bool addSpecular)
{
    ChainKey key = {};
    for (size_t stage = 0; stage < 4; ++stage)
    {
        key.words[stage * 2] = chain[stage].colorCombiner;
        key.words[stage * 2 + 1] = chain[stage].alphaCombiner;
    }
    key.words[8] = addSpecular ? 1u : 0u;
    return key;
}

// Builds the key inside the timed loop, because the shader cache is also handed the bare chain and
// must do its own matching work. The mapped pointers are null, so a find is judged by the
// iterator.
void BM_HashMapFindsFourStageChains(benchmark::State& state)
{
    const std::vector<std::array<ShaderTextureStage, 4>> chains = MakeChains();
    std::unordered_map<ChainKey, IDirect3DPixelShader9*, ChainKeyHash> map;
    for (const auto& chain : chains)
        map.emplace(KeyOf(chain, false), nullptr);
    for (auto _ : state)
    {
        int found = 0;
        for (const auto& chain : chains)
        {
            const auto entry = map.find(KeyOf(chain, false));
            benchmark::DoNotOptimize(entry);
            found += entry != map.end() ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashMapFindsFourStageChains);

constexpr int kUploadSide = 1024;

std::vector<uint8_t> MakeUploadPicture()
{
    std::vector<uint8_t> picture(size_t(kUploadSide) * kUploadSide * 4);
    // Cut to a byte, so i = 37 gives 259 - 256 = 3. Neighbouring bytes differ, so swapping red and
    // blue really changes the data.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 7);
    return picture;
}

void BM_TextureUploadThroughTheDevice(benchmark::State& state)
{
    MemoryBackEnd backEnd;
    if (backEnd.m_Device == nullptr)
    {
        state.SkipWithError("no in-memory device");
        return;
    }
    const std::vector<uint8_t> picture = MakeUploadPicture();
    const TextureID texture{1};
    // The first upload makes the texture; the timed ones only write it.
    backEnd.m_Device->UploadTexture2D(texture, kTexDim2D, picture.data(), kUploadSide, kUploadSide, kTexFormatRGBA32, 1,
                                      true, 0);
    for (auto _ : state)
    {
        // Cleared before the upload, so the first pass also drops the calls recorded while the
        // device and texture were made.
        backEnd.m_Runtime.ClearCalls();
        backEnd.m_Device->UploadTexture2D(texture, kTexDim2D, picture.data(), kUploadSide, kUploadSide,
                                          kTexFormatRGBA32, 1, false, 0);
    }
    // Must come before the function ends, while backEnd still has its device.
    backEnd.m_Device->DeleteTexture(texture);
}
BENCHMARK(BM_TextureUploadThroughTheDevice)->Unit(benchmark::kMicrosecond);

void BM_TextureUploadAsASwizzleLoop(benchmark::State& state)
{
    const std::vector<uint8_t> picture = MakeUploadPicture();
    // Allocated once before timing, so the loop measures only the reading, swapping and writing of
    // 4 MB.
    std::vector<uint8_t> texture(picture.size());
    for (auto _ : state)
    {
        const uint8_t* source = picture.data();
        uint8_t* destination = texture.data();
        for (size_t i = 0; i < picture.size(); i += 4)
        {
            // Bytes R, G, B, A become B, G, R, A.
            destination[i] = source[i + 2];
            destination[i + 1] = source[i + 1];
            destination[i + 2] = source[i];
            destination[i + 3] = source[i + 3];
        }
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextureUploadAsASwizzleLoop)->Unit(benchmark::kMicrosecond);
} // namespace

// The least a dynamic buffer can do behind the interface: hand out the next
// range of one buffer as large as the reference's and move past what was
// written, with no device, no lock and no check beyond the room left. What
// the calls and the pointers they hand back cost by themselves. Outside the
// anonymous namespace and kept out of line so that the compiler cannot see
// every class behind the interface and turn its calls into direct ones.
class NextRangeOnlyVBO : public DynamicVBO
{
public:
    // The first size is in bytes and the second in indices. Neither vector is resized afterwards,
    // so the pointers GetChunk hands out stay valid for the object's life.
    NextRangeOnlyVBO(size_t vertexBytes, size_t indexCount)
        : m_Vertices(vertexBytes)
        , m_Indices(indexCount)
    {
    }

    bool GetChunk(VertexChannelMask channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int vertexCount, int indexCount) override;
    void DrawChunk(const ChannelBinding&) override {}

private:
    // Used whatever channels are asked for, since GetChunk ignores the mask. It has to match the
    // 24 bytes a vertex in kChunkVertexBytes, or chunks would overlap or leave gaps.
    static constexpr size_t kStride = 24;

    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    // Counted in bytes, while m_IndexOffset counts whole indices.
    size_t m_VertexOffset = 0;
    size_t m_IndexOffset = 0;
};

[[gnu::noinline]] bool NextRangeOnlyVBO::GetChunk(VertexChannelMask, int maxVertices, int maxIndices,
                                                  DynamicVBORenderMode, void** outVertices, uint16_t** outIndices)
{
    // If either range lacks room, both start over together. A chunk ending exactly at the end
    // still fits: with room for 10 000 chunks, the last of a frame is accepted and the first of
    // the next goes back to offset 0. The room is not tested again after that, so a single chunk
    // must be no larger than the whole buffer.
    if (m_VertexOffset + size_t(maxVertices) * kStride > m_Vertices.size() ||
        m_IndexOffset + size_t(maxIndices) > m_Indices.size())
        m_VertexOffset = m_IndexOffset = 0;
    *outVertices = m_Vertices.data() + m_VertexOffset;
    *outIndices = m_Indices.data() + m_IndexOffset;
    m_Locked = true;
    return true;
}

// Moves on by what was written, not by the maximum asked for in GetChunk, so the unused tail of a
// range goes to the next chunk. GetChunk itself moves no offset forward; a second call without a
// release would hand out the same range.
[[gnu::noinline]] void NextRangeOnlyVBO::ReleaseChunk(int vertexCount, int indexCount)
{
    m_VertexOffset += size_t(vertexCount) * kStride;
    m_IndexOffset += size_t(indexCount);
    m_Locked = false;
}

namespace
{
constexpr int kChunkCount = 10000;
constexpr int kChunkVertices = 16;
constexpr int kChunkIndices = 24;
constexpr VertexChannelMask kChunkChannels = kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV;
// 16 * 24 = 384 bytes for each chunk.
constexpr size_t kChunkVertexBytes = kChunkVertices * 24;

// Times whole frames, BeginFrame and EndFrame included, of asking for a chunk, filling it and
// releasing it. Nothing is drawn, so the contents of the two source arrays do not matter.
void BM_DynamicChunksThroughTheDevice(benchmark::State& state)
{
    MemoryBackEnd backEnd;
    if (backEnd.m_Device == nullptr)
    {
        state.SkipWithError("no in-memory device");
        return;
    }
    std::vector<uint8_t> vertices(kChunkVertexBytes, 7);
    std::vector<uint16_t> indices(kChunkIndices, 3);
    DynamicVBO& vbo = *backEnd.m_Device->GetDynamicVBO();
    for (auto _ : state)
    {
        backEnd.m_Device->BeginFrame();
        for (int chunk = 0; chunk < kChunkCount; ++chunk)
        {
            void* outVertices = nullptr;
            uint16_t* outIndices = nullptr;
            // A refused chunk is skipped without a release, since only a granted one may be
            // written and given back.
            if (!vbo.GetChunk(kChunkChannels, kChunkVertices, kChunkIndices, kDrawIndexedTriangles, &outVertices,
                              &outIndices))
                continue;
            std::memcpy(outVertices, vertices.data(), kChunkVertexBytes);
            std::memcpy(outIndices, indices.data(), kChunkIndices * sizeof(uint16_t));
            vbo.ReleaseChunk(kChunkVertices, kChunkIndices);
        }
        backEnd.m_Device->EndFrame();
        backEnd.m_Runtime.ClearCalls();
    }
}
BENCHMARK(BM_DynamicChunksThroughTheDevice)->Unit(benchmark::kMicrosecond);

// Copies the same bytes as the other two chunk benchmarks but works out each destination from the
// chunk number: chunk 2 goes to byte 768 and index 48. That leaves the cost of the copying with no
// calls to a buffer.
void BM_DynamicChunksAsOneCopy(benchmark::State& state)
{
    std::vector<uint8_t> vertices(kChunkVertexBytes, 7);
    std::vector<uint16_t> indices(kChunkIndices, 3);
    std::vector<uint8_t> vertexBuffer(kChunkVertexBytes * kChunkCount);
    std::vector<uint16_t> indexBuffer(size_t{kChunkIndices} * kChunkCount);
    for (auto _ : state)
    {
        for (int chunk = 0; chunk < kChunkCount; ++chunk)
        {
            std::memcpy(vertexBuffer.data() + size_t(chunk) * kChunkVertexBytes, vertices.data(), kChunkVertexBytes);
            std::memcpy(indexBuffer.data() + size_t(chunk) * kChunkIndices, indices.data(),
                        kChunkIndices * sizeof(uint16_t));
        }
        benchmark::DoNotOptimize(vertexBuffer.data());
        benchmark::DoNotOptimize(indexBuffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DynamicChunksAsOneCopy)->Unit(benchmark::kMicrosecond);

void BM_DynamicChunksThroughTheNextRangeOnly(benchmark::State& state)
{
    std::vector<uint8_t> vertices(kChunkVertexBytes, 7);
    std::vector<uint16_t> indices(kChunkIndices, 3);
    // Room for exactly one iteration: 3 840 000 vertex bytes and 240 000 indices, the sizes
    // BM_DynamicChunksAsOneCopy uses, so both touch the same amount of memory.
    NextRangeOnlyVBO nextRange(kChunkVertexBytes * kChunkCount, size_t{kChunkIndices} * kChunkCount);
    DynamicVBO* vbo = &nextRange;
    // Makes the compiler treat the pointer as unknown, so it cannot tie it to nextRange and the
    // calls below stay virtual.
    benchmark::DoNotOptimize(vbo);
    for (auto _ : state)
    {
        for (int chunk = 0; chunk < kChunkCount; ++chunk)
        {
            void* outVertices = nullptr;
            uint16_t* outIndices = nullptr;
            if (!vbo->GetChunk(kChunkChannels, kChunkVertices, kChunkIndices, kDrawIndexedTriangles, &outVertices,
                               &outIndices))
                continue;
            std::memcpy(outVertices, vertices.data(), kChunkVertexBytes);
            std::memcpy(outIndices, indices.data(), kChunkIndices * sizeof(uint16_t));
            vbo->ReleaseChunk(kChunkVertices, kChunkIndices);
        }
        // Makes the copied bytes count as read, so the compiler cannot drop the writes.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DynamicChunksThroughTheNextRangeOnly)->Unit(benchmark::kMicrosecond);
} // namespace
