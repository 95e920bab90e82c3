// Skinning 5 000 vertices with each kernel kind (fast with and without
// tangents, generic with and without tangents, positions) and 1, 2 or 4
// bones per vertex, beside a plain scalar loop that reads the same
// interleaved vertices, blends the same palette matrices and writes the
// same layout (goal: no slower, one thread); and the whole skinning pass
// over 100 skinned renderers of 5 000 vertices each on the main thread
// alone and on every worker.
// Run: build/release/Benchmarks/Filters/SkinningBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "PlatformDependent/SystemInfo/SystemInfo.h"
#include "Runtime/Filters/Deformation/SkinKernels.h"
#include "Runtime/Filters/Deformation/SkinMeshJob.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Tied to the bone count through the crowd's grid: 5000 vertices in rows of 50 give 100 rows, and
// at 0.2 apart they span the 20 unit-high steps of the bone chain.
constexpr int kVertexCount = 5000;
constexpr int kBoneCount = 20;

struct KernelKind
{
    const char* name;
    VertexChannelMask channels;
    bool skinNormals;
    bool skinTangents;
};
// The position in this table is the first benchmark argument, so reordering entries changes which
// run a filter picks. The last kind keeps normals in its layout but does not skin them, so they
// travel with the copied bytes.
const KernelKind kKinds[] = {
    {"fast, tangents", kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV | kVertexMaskTangent, true, true},
    {"fast", kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV, true, false},
    {"generic, tangents", kVertexMaskAll, true, true},
    {"generic", kVertexMaskPosition | kVertexMaskNormal | kVertexMaskColor | kVertexMaskUV, true, false},
    {"positions", kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV, false, false},
};

// Keeps the mask bits below the channel and takes the size of what remains, which relies on
// channels being stored in bit order. For channel 2 the filter is (1 << 2) - 1 = 3, so just
// channels 0 and 1 count. A channel absent from the mask still yields an offset, so callers must
// check the skin flags before using it.
int ChannelOffset(VertexChannelMask mask, int channel)
{
    return GetVertexSize(mask & ((1u << channel) - 1u));
}

// A rotation about z with a shift along y. The shift sits at row 1, column 3, which is element 13
// of the column-major data that PlainSkin reads.
Matrix4x4f Turned(float angle, float height)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = std::cos(angle);
    m.Get(0, 1) = -std::sin(angle);
    m.Get(1, 0) = std::sin(angle);
    m.Get(1, 1) = std::cos(angle);
    m.Get(1, 3) = height;
    return m;
}

// Vertices of one layout, their influences in every form, a palette and
// the job over them.
struct KernelData
{
    KernelData(const KernelKind& kind, int bonesPerVertex)
    {
        stride = GetVertexSize(kind.channels);
        source.resize(size_t(kVertexCount) * size_t(stride));
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            // Fills the whole buffer with floats from 0.10 to 1.06, whatever channel they fall in.
            // None is zero, so directions have a length to normalise by.
            const float value = float(i % 97) * 0.01f + 0.1f;
            std::memcpy(source.data() + i * 4, &value, 4);
        }
        destination.resize(source.size());
        skin.resize(kVertexCount);
        for (int v = 0; v < kVertexCount; ++v)
        {
            for (int i = 0; i < 4; ++i)
            {
                // Runs of 50 vertices share the same bones, and the modulo wraps the indices into
                // the palette: vertices 0 to 49 use bones 0 to 3, the last 50 use 19, 0, 1 and 2.
                skin[size_t(v)].boneIndex[i] = (v / 50 + i) % kBoneCount;
                skin[size_t(v)].weight[i] = 0.25f + 0.1f * float(i);
            }
            two.push_back({{0.4f, 0.6f}, {skin[size_t(v)].boneIndex[0], skin[size_t(v)].boneIndex[1]}});
            // The one-bone form stores an index without a weight; readers must take the weight as
            // 1.
            one.push_back(skin[size_t(v)].boneIndex[0]);
        }
        for (int b = 0; b < kBoneCount; ++b)
            palette.push_back(Turned(0.05f * float(b), float(b)));
        job.bonesPerVertex = bonesPerVertex;
        // The pointer is untyped, so bonesPerVertex alone tells a reader which element type lies
        // behind it. The two must change together.
        job.influences = bonesPerVertex == 4   ? static_cast<const void*>(skin.data())
                         : bonesPerVertex == 2 ? static_cast<const void*>(two.data())
                                               : static_cast<const void*>(one.data());
        job.source = source.data();
        job.destination = destination.data();
        job.sourceStride = job.destinationStride = stride;
        job.normalOffset = ChannelOffset(kind.channels, kVertexChannelNormal);
        job.tangentOffset = ChannelOffset(kind.channels, kVertexChannelTangent);
        // The copied range is what lies between the skinned normal and the tangent, so the tangent
        // has to be the last channel. With 12-byte positions and normals, 8-byte uv and 16-byte
        // tangents, the stride is 48, the copy starts at 24 and covers 48 - 24 - 16 = 8 bytes.
        // When normals are not skinned it starts at 12 and takes them along.
        job.copyOffset = job.normalOffset + (kind.skinNormals ? 12 : 0);
        job.copySize = stride - job.copyOffset - (kind.skinTangents ? 16 : 0);
        job.skinNormals = kind.skinNormals;
        job.skinTangents = kind.skinTangents;
        job.vertexCount = kVertexCount;
    }

    int stride = 0;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<BoneInfluence> skin;
    std::vector<BoneInfluence2> two;
    std::vector<int32_t> one;
    std::vector<Matrix4x4f> palette;
    // Borrows raw pointers into the vectors above: resizing them afterwards, or copying this
    // struct and dropping the original, would leave the job pointing at freed memory.
    SkinMeshJob job;
};

void BM_SkinKernel(benchmark::State& state)
{
    KernelData data(kKinds[state.range(0)], int(state.range(1)));
    // Chosen once before the loop, so the timing holds the kernel's work and not the selection.
    const SkinKernelFunction kernel = SelectSkinKernel(data.job);
    for (auto _ : state)
    {
        BoundsMinMax bounds = BoundsMinMax::Empty();
        kernel(data.job, data.palette.data(), bounds);
        // Together with the clobber below, this keeps the compiler from dropping results that
        // nothing else reads.
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.SetLabel(kKinds[state.range(0)].name);
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// The plain way: for every vertex, the weighted sum of its bones' matrices
// in a local, the point and the directions through it, then the rest of the
// vertex copied.
void PlainSkin(const SkinMeshJob& job, const Matrix4x4f* palette, BoundsMinMax& bounds)
{
    for (int v = 0; v < job.vertexCount; ++v)
    {
        int bones[4] = {0, 0, 0, 0};
        // The first weight starts at 1 for the one-bone case, which fills in an index alone; the
        // other cases overwrite it.
        float weights[4] = {1, 0, 0, 0};
        int count = job.bonesPerVertex;
        if (count == 4)
        {
            const BoneInfluence& in = static_cast<const BoneInfluence*>(job.influences)[v];
            std::copy_n(in.boneIndex, 4, bones);
            std::copy_n(in.weight, 4, weights);
        }
        else if (count == 2)
        {
            const BoneInfluence2& in = static_cast<const BoneInfluence2*>(job.influences)[v];
            std::copy_n(in.boneIndex, 2, bones);
            std::copy_n(in.weight, 2, weights);
        }
        else
        {
            bones[0] = static_cast<const int32_t*>(job.influences)[v];
        }
        float m[16] = {};
        // For vertex 0 with two bones the weights 0.4 and 0.6 fall on palette entries 0 and 1,
        // whose heights are 0 and 1, so m[13] becomes 0.6.
        for (int i = 0; i < count; ++i)
            for (int e = 0; e < 16; ++e)
                m[e] += palette[bones[i]].data[e] * weights[i];
        const uint8_t* in = job.source + size_t(v) * size_t(job.sourceStride);
        uint8_t* out = job.destination + size_t(v) * size_t(job.destinationStride);
        float p[3];
        std::memcpy(p, in, 12);
        const float moved[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                                m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
        std::memcpy(out, moved, 12);
        bounds.Encapsulate({moved[0], moved[1], moved[2]});
        // Normals and tangents take the same path, each skipped when its flag is off; a skipped
        // normal is then carried over by the final copy.
        for (const auto& [skin, offset] :
             {std::pair{job.skinNormals, job.normalOffset}, std::pair{job.skinTangents, job.tangentOffset}})
        {
            if (!skin)
                continue;
            float d[3];
            std::memcpy(d, in + offset, 12);
            // Directions use the 3x3 part alone, since a translation must not change them.
            float n[3] = {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
                          m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
            const float s = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            // Blending rotations can shorten a direction, so it is brought back to unit length. A
            // zero vector stays zero instead of dividing by zero.
            const float scale = s == 0 ? 0 : 1 / std::sqrt(s);
            for (float& c : n)
                c *= scale;
            std::memcpy(out + offset, n, 12);
        }
        // The tangent's fourth float is not a direction component and passes through unchanged. It
        // needs its own copy because copySize leaves out the whole tangent.
        if (job.skinTangents)
            std::memcpy(out + job.tangentOffset + 12, in + job.tangentOffset + 12, 4);
        std::memcpy(out + job.copyOffset, in + job.copyOffset, size_t(job.copySize));
    }
}

// Takes the same arguments and builds the same data as BM_SkinKernel, so runs with equal arguments
// can be compared directly.
void BM_SkinKernelReference_PlainLoop(benchmark::State& state)
{
    KernelData data(kKinds[state.range(0)], int(state.range(1)));
    for (auto _ : state)
    {
        BoundsMinMax bounds = BoundsMinMax::Empty();
        PlainSkin(data.job, data.palette.data(), bounds);
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.SetLabel(kKinds[state.range(0)].name);
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// Registers each kind with 1, 2 and 4 bones, 5 x 3 = 15 runs. The order of the pair matters: the
// benchmarks read the kind from range(0) and the bone count from range(1).
void KernelArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int kind = 0; kind < int(std::size(kKinds)); ++kind)
        for (int bones : {1, 2, 4})
            benchmark->Args({kind, bones});
}

// 100 renderers updated off screen, each a grid of 5 000 vertices on 20
// bones with two bones per vertex and its buffer built for position,
// normal and uv, on a recording device.
class SkinnedCrowd
{
public:
    SkinnedCrowd()
    {
        InitializeEngineForBenchmarks();
        m_Mesh = CreateObject<Mesh>();
        std::vector<Vector3f> vertices;
        std::vector<Vector3f> normals;
        std::vector<Vector2f> uv;
        std::vector<BoneInfluence> skin;
        for (int v = 0; v < kVertexCount; ++v)
        {
            const float y = float(v / 50) * 0.2f;
            vertices.push_back({float(v % 50) * 0.02f, y, 0});
            normals.push_back({0, 0, -1});
            uv.push_back({float(v % 50) / 50, y / 20});
            // Each vertex blends the bone at or below its height with the next one up. The limit
            // keeps bone + 1 valid: the top row at y = 19.8 would give 19, so it is held to 18 and
            // uses bones 18 and 19.
            const int bone = std::min(int(y), kBoneCount - 2);
            skin.push_back({{0.7f, 0.3f, 0, 0}, {bone, bone + 1, 0, 0}});
        }
        // One triangle is enough, as the measured work goes by vertices and not by indices.
        std::vector<uint16_t> triangles = {0, 50, 1};
        m_Mesh->SetVertices(vertices.data(), vertices.size());
        m_Mesh->SetNormals(normals.data(), normals.size());
        m_Mesh->SetUV(uv.data(), uv.size());
        m_Mesh->SetBoneWeights(skin.data(), skin.size());
        m_Mesh->SetIndices(triangles.data(), triangles.size(), 0, kMeshIndices16Bit);
        std::vector<Matrix4x4f> bindPoses;
        // Undoes the rest position of bone b, which stands b units up the straight chain.
        for (int b = 0; b < kBoneCount; ++b)
            bindPoses.push_back(Matrix4x4f().SetTranslate({0, -float(b), 0}));
        m_Mesh->SetBindposes(bindPoses.data(), bindPoses.size());

        for (int r = 0; r < 100; ++r)
        {
            GameObject* gameObject = CreateObject<GameObject>();
            Transform* root = CreateObject<Transform>();
            root->ResetToDefaults();
            gameObject->AttachComponent(*root);
            std::vector<PPtr<Transform>> bones;
            Transform* father = root;
            for (int b = 0; b < kBoneCount; ++b)
            {
                GameObject* boneObject = CreateObject<GameObject>();
                Transform* bone = CreateObject<Transform>();
                bone->ResetToDefaults();
                boneObject->AttachComponent(*bone);
                bone->SetParent(father, false);
                bone->SetLocalPosition({0, b == 0 ? 0.0f : 1.0f, 0});
                // Each bone hangs from the previous one, so the turn adds up along the chain. The
                // crowd cycles through five bends, and renderers with r % 5 == 0 stay straight.
                bone->SetLocalRotation({0, 0, 0.02f * float(r % 5), 1});
                bones.emplace_back(bone);
                father = bone;
            }
            auto* renderer = CreateObject<SkinnedMeshRenderer>();
            renderer->SetSharedMesh(m_Mesh);
            renderer->SetBones(bones);
            renderer->SetQuality(2);
            renderer->SetUpdateWhenOffscreen(true);
            gameObject->AttachComponent(*renderer);
            // Skins once during setup, so that first pass stays out of the timed loop.
            renderer->SkinImmediately(kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV);
            m_Roots.push_back(gameObject);
        }
    }
    ~SkinnedCrowd()
    {
        // The renderers go before the mesh they share.
        for (GameObject* root : m_Roots)
            DestroyObject(root);
        DestroyObject(m_Mesh);
    }

private:
    // Declared first, so the device exists before the constructor body creates objects and is torn
    // down after the destructor body has destroyed them.
    ScopedRecordingDevice m_Device;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Roots;
};

void RunSkinAllVisible(benchmark::State& state, int workers)
{
    SkinnedCrowd crowd;
    // Declared after the crowd, so the scheduler is gone before the objects its jobs work on are
    // destroyed.
    JobScheduler scheduler(workers, 4);
    for (auto _ : state)
    {
        SkinnedMeshRenderer::SkinAllVisible(&scheduler);
        benchmark::ClobberMemory();
    }
    state.counters["workers"] = workers;
    // The 100 must match the number of renderers SkinnedCrowd creates, or the reported rate is
    // off; one pass counts 500 000 vertices.
    state.SetItemsProcessed(state.iterations() * 100 * kVertexCount);
}

void BM_SkinAllVisibleOnTheMainThread(benchmark::State& state)
{
    RunSkinAllVisible(state, 0);
}

void BM_SkinAllVisibleOnEveryWorker(benchmark::State& state)
{
    // Leaves one processor for the main thread: 8 processors give 7 workers. A single processor
    // would give 0, which is the main-thread run, so at least one worker is used.
    RunSkinAllVisible(state, std::max(GetProcessorCount() - 1, 1));
}
} // namespace

BENCHMARK(BM_SkinKernel)->Apply(KernelArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinKernelReference_PlainLoop)->Apply(KernelArguments)->Unit(benchmark::kMicrosecond);
// Wall-clock time is used because the main thread's CPU time would miss work done on the workers;
// both runs use it so they compare.
BENCHMARK(BM_SkinAllVisibleOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkinAllVisibleOnEveryWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
