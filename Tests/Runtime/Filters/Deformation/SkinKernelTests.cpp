/*
 * Checks the vertex skinning kernels against a slow reference in double precision. KernelFixture
 * makes random vertices, influences and matrices from a seed and a job that points at them; after
 * SkinMesh has run, ExpectMatchesReference recomputes the result from the same inputs and compares
 * moved values, copied bytes, the untouched tail and the bounds. AllLayouts pairs vertex layouts
 * with the kernels that selection has to pick for them. Since the job holds pointers into the
 * fixture, a test that changes influences or bind poses must refresh them in the job before
 * skinning again.
 */
#include "Runtime/Filters/Deformation/SkinKernels.h"

#include "Runtime/Filters/Deformation/SkinMeshJob.h"
#include "Runtime/GfxDevice/VertexStreams.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kVertexCount = 40;
// Influences draw their indices from 0 to 5, and one case below points all of them at 5, the end
// of the palette.
constexpr int kBoneCount = 6;

// A rotation, a translation within 1 and a mild scale: skinned values stay
// small, so single precision holds them to 1e-5.
Matrix4x4f RandomPlacement(std::mt19937& random, bool scaled)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.8f, 1.25f);
    // The last component lies between 1 and 3, so the length is at least 1 and the division below
    // can't meet zero.
    Quaternionf rotation = {unit(random), unit(random), unit(random), unit(random) + 2.0f};
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                   rotation.w * rotation.w);
    rotation = {rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length};
    Matrix4x4f matrix;
    // An unscaled matrix draws one number fewer, so changing the flag shifts whatever the
    // generator gives afterwards.
    const float s = scaled ? scale(random) : 1.0f;
    // Braced lists are evaluated left to right, so a seed gives x, y and z in a fixed order.
    matrix.SetTRS({unit(random), unit(random), unit(random)}, rotation, {s, s, s});
    return matrix;
}

// The plain way: double precision, one bone at a time, nothing shared with
// the kernels.
struct ReferenceMatrix
{
    // Three rows with the translation in column 3; the fourth row of such a matrix is 0 0 0 1 and
    // needs no storage.
    double m[3][4];
};

// Computes root x bone x bind. Vectors are multiplied from the right, so the bind pose acts first
// and the root last. Factors are widened before multiplying, which keeps single-precision rounding
// out of the expected values.
ReferenceMatrix ReferencePalette(const Matrix4x4f& root, const Matrix4x4f& bone, const Matrix4x4f& bind)
{
    double rootBone[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rootBone[r][c] = 0;
            for (int k = 0; k < 4; ++k)
                rootBone[r][c] += double(root.Get(r, k)) * double(bone.Get(k, c));
        }
    ReferenceMatrix out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
        {
            out.m[r][c] = 0;
            for (int k = 0; k < 4; ++k)
                out.m[r][c] += rootBone[r][k] * double(bind.Get(k, c));
        }
    return out;
}

struct Weighted
{
    int bone;
    double weight;
};

// The bones and weights a vertex is skinned with for a count.
std::vector<Weighted> ReferenceInfluences(const BoneInfluence& influence, int bonesPerVertex)
{
    // The stored weight is ignored: a first weight of 0.3 still moves the vertex fully with its
    // first bone.
    if (bonesPerVertex == 1)
        return {{influence.boneIndex[0], 1.0}};
    if (bonesPerVertex == 2)
    {
        // The third and fourth influences are dropped and the other two rescaled to sum to 1: 0.2
        // and 0.6 become 0.25 and 0.75.
        const double sum = double(influence.weight[0]) + double(influence.weight[1]);
        // Dividing by a zero sum would give NaN, so the first bone takes the whole vertex.
        if (sum == 0)
            return {{influence.boneIndex[0], 1.0}, {influence.boneIndex[1], 0.0}};
        return {{influence.boneIndex[0], influence.weight[0] / sum},
                {influence.boneIndex[1], influence.weight[1] / sum}};
    }
    // Four weights are used as they stand, without rescaling, so weights that sum to 3 carry a
    // position three times as far.
    std::vector<Weighted> all;
    for (int i = 0; i < 4; ++i)
        all.push_back({influence.boneIndex[i], double(influence.weight[i])});
    return all;
}

// Moves the vector by each bone and blends the results, which equals moving it by the blended
// matrix. Points take the translation; directions leave it out.
void ReferenceTransform(const std::vector<ReferenceMatrix>& palette, const std::vector<Weighted>& bones,
                        const float in[3], bool point, double out[3])
{
    for (int r = 0; r < 3; ++r)
    {
        out[r] = 0;
        for (const Weighted& b : bones)
        {
            const ReferenceMatrix& m = palette[size_t(b.bone)];
            const double moved = m.m[r][0] * in[0] + m.m[r][1] * in[1] + m.m[r][2] * in[2] + (point ? m.m[r][3] : 0.0);
            out[r] += b.weight * moved;
        }
    }
}

void ReferenceNormalize(double v[3])
{
    // The squared length is fixed before the loop, so dividing the first component doesn't disturb
    // the others. A zero vector is left as it is.
    const double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (s == 0)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= std::sqrt(s);
}

int ChannelOffset(VertexChannelMask present, int channel)
{
    // Adds up the sizes of the present channels with a lower number: for channel 2 the mask is
    // binary 011. This relies on channels being stored in ascending order. For an absent channel
    // it gives the place where that channel would start.
    return GetVertexSize(present & ((1u << channel) - 1u));
}

// A vertex layout with the skinning it gets, as a renderer prepares it.
struct Layout
{
    const char* name;
    VertexChannelMask present;
    // Separate from the mask, because a layout may carry normals that are just copied.
    bool skinNormals;
    bool skinTangents;
    // [1, 2, 4 bones][without, with bounds]
    SkinKernelFunction kernels[3][2];
};

// Random source vertices of a layout, their bones and the job over them.
struct KernelFixture
{
    // Everything random comes from one generator in a fixed order, so a seed reproduces the same
    // job. Adding or moving a draw changes all the data after it.
    KernelFixture(const Layout& layout, int bonesPerVertex, bool bounds, int boneCount, unsigned seed)
        : random(seed)
        , present(layout.present)
        , stride(GetVertexSize(layout.present))
    {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> weight(0.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, boneCount - 1);
        std::uniform_int_distribution<int> byte(0, 255);

        source.resize(size_t(kVertexCount) * size_t(stride));
        // Noise goes into the whole buffer first, so the colour channel, which the loop below
        // doesn't fill, still has bytes whose exact copy can be checked.
        for (uint8_t& b : source)
            b = uint8_t(byte(random));
        std::vector<Vector3f> positions(kVertexCount);
        for (int v = 0; v < kVertexCount; ++v)
        {
            for (int channel : {kVertexChannelPosition, kVertexChannelNormal, kVertexChannelUV, kVertexChannelUV1,
                                kVertexChannelTangent})
            {
                if ((present & (1u << channel)) == 0)
                    continue;
                // The fourth value is a sign of -1 or 1 for the tangent. Smaller channels copy
                // just the leading part of the array.
                float values[4] = {unit(random), unit(random), unit(random), unit(random) < 0 ? -1.0f : 1.0f};
                // One normal and tangent of zero length, which stay zero.
                if (v == 3 && (channel == kVertexChannelNormal || channel == kVertexChannelTangent))
                    values[0] = values[1] = values[2] = 0.0f;
                std::memcpy(VertexAt(v) + ChannelOffset(present, channel), values,
                            size_t(GetVertexChannelSize(channel)));
            }
            // Reads the position at offset 0, so a layout has to include the position channel.
            std::memcpy(&positions[size_t(v)], VertexAt(v), sizeof(Vector3f));
        }

        influences.resize(kVertexCount);
        for (BoneInfluence& influence : influences)
        {
            // The weights are independent and needn't sum to 1, and a bone may occur twice in a
            // vertex.
            for (int i = 0; i < 4; ++i)
            {
                influence.weight[i] = weight(random);
                influence.boneIndex[i] = bone(random);
            }
        }
        mesh = MakeMesh();
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetBoneWeights(influences.data(), influences.size());

        job.rootMatrix = RandomPlacement(random, false);
        for (int i = 0; i < boneCount; ++i)
        {
            job.boneMatrices.push_back(RandomPlacement(random, true));
            bindPoses.push_back(RandomPlacement(random, true));
        }
        // Taken after the last push_back, since growing the vector could move its storage.
        job.bindPoses = bindPoses.data();
        job.boneCount = boneCount;
        job.bonesPerVertex = bonesPerVertex;
        job.influences = mesh->GetSkinInfluences(bonesPerVertex);
        // A known filler, by which writes past the job's last vertex show up.
        destination.assign(source.size(), 0xCD);
        job.source = source.data();
        job.destination = destination.data();
        job.sourceStride = stride;
        job.destinationStride = stride;
        job.normalOffset = ChannelOffset(present, kVertexChannelNormal);
        job.tangentOffset = ChannelOffset(present, kVertexChannelTangent);
        // Starts by copying all that follows the position, then takes out what is skinned. For a
        // position, a normal and 8 bytes of UV the stride is 32: offset 12 and size 20, which
        // skinned normals turn into offset 24 and size 8.
        job.copyOffset = job.normalOffset;
        job.copySize = stride - job.normalOffset;
        if (layout.skinNormals)
        {
            job.skinNormals = true;
            job.copyOffset += 12;
            job.copySize -= 12;
        }
        if (layout.skinTangents)
        {
            // The tangent is last in the vertex, so cutting 16 bytes off the end is enough and the
            // offset stays.
            job.skinTangents = true;
            job.copySize -= 16;
        }
        job.vertexCount = kVertexCount;
        // A null target asks for no bounds.
        job.boundsTarget = bounds ? &skinnedBounds : nullptr;
    }

    uint8_t* VertexAt(int v) { return source.data() + size_t(v) * size_t(stride); }

    // Gives every vertex the influence change(v) makes of its own, through
    // the mesh as a renderer would.
    template <class Change> void ChangeInfluences(Change change)
    {
        for (int v = 0; v < kVertexCount; ++v)
            change(v, influences[size_t(v)]);
        // The reference reads the fixture's influences and the kernels read what the mesh hands
        // out. Both must change together, or the two sides would skin with different weights.
        mesh->SetBoneWeights(influences.data(), influences.size());
        job.influences = mesh->GetSkinInfluences(job.bonesPerVertex);
    }

    // Compares the skinned destination with the reference: moved values
    // within 1e-5, every other byte exact, vertices past the job's count
    // untouched; and the bounds.
    void ExpectMatchesReference()
    {
        // Empty when the job covers all vertices. With one vertex of stride 32 it starts at byte
        // 32. This counts on the destination having held the filler before skinning.
        for (size_t b = size_t(job.vertexCount) * size_t(stride); b < destination.size(); ++b)
        {
            ASSERT_EQ(destination[b], 0xCD) << "byte " << b << " lies past the job's last vertex";
        }
        std::vector<ReferenceMatrix> palette;
        for (int i = 0; i < job.boneCount; ++i)
            palette.push_back(ReferencePalette(job.rootMatrix, job.boneMatrices[size_t(i)], bindPoses[size_t(i)]));
        // Inverted infinities, so the first vertex sets both ends.
        double low[3] = {INFINITY, INFINITY, INFINITY};
        double high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int v = 0; v < job.vertexCount; ++v)
        {
            const uint8_t* in = VertexAt(v);
            const uint8_t* out = destination.data() + size_t(v) * size_t(stride);
            const std::vector<Weighted> bones = ReferenceInfluences(influences[size_t(v)], job.bonesPerVertex);
            // Marks the bytes skinning is expected to write; the unmarked ones must equal the
            // source.
            std::vector<bool> moved(size_t(stride), false);
            const auto expectFloats = [&](int offset, const double* expected, int count, const char* what)
            {
                for (int i = 0; i < count; ++i)
                {
                    float actual;
                    std::memcpy(&actual, out + offset + i * 4, 4);
                    // Absolute up to 1 and relative above: an expected 3 may be off by 3e-5.
                    EXPECT_NEAR(actual, expected[i], 1e-5 * std::max(1.0, std::fabs(expected[i])))
                        << what << " " << i << " of vertex " << v;
                    // Marked even when the value is wrong, so that one error isn't reported again
                    // as a changed copy.
                    for (int b = 0; b < 4; ++b)
                        moved[size_t(offset + i * 4 + b)] = true;
                }
            };
            float position[3];
            std::memcpy(position, in, 12);
            double skinned[3];
            ReferenceTransform(palette, bones, position, true, skinned);
            expectFloats(0, skinned, 3, "position");
            // Expected bounds come from the reference positions, not from the kernel's own output.
            for (int i = 0; i < 3; ++i)
            {
                low[i] = std::min(low[i], skinned[i]);
                high[i] = std::max(high[i], skinned[i]);
            }
            for (const auto& [skin, offset, name] : {std::tuple{job.skinNormals, job.normalOffset, "normal"},
                                                     std::tuple{job.skinTangents, job.tangentOffset, "tangent"}})
            {
                if (!skin)
                    continue;
                // Just the three direction floats are compared as moved. A tangent's fourth float
                // stays unmarked and so has to be copied exactly.
                float direction[3];
                std::memcpy(direction, in + offset, 12);
                double expected[3];
                ReferenceTransform(palette, bones, direction, false, expected);
                // Normalized after blending, because scaled bones and weights that don't sum to 1
                // both change the length.
                ReferenceNormalize(expected);
                expectFloats(offset, expected, 3, name);
            }
            for (int b = 0; b < stride; ++b)
            {
                if (!moved[size_t(b)])
                {
                    EXPECT_EQ(out[b], in[b]) << "byte " << b << " of vertex " << v << " is copied unchanged";
                }
            }
        }
        if (job.boundsTarget == nullptr)
            return;
        const Vector3f center = skinnedBounds.m_Center;
        const Vector3f extent = skinnedBounds.m_Extent;
        const float centers[3] = {center.x, center.y, center.z};
        const float extents[3] = {extent.x, extent.y, extent.z};
        for (int i = 0; i < 3; ++i)
        {
            // A range from -0.5 to 1.5 gives centre 0.5 and extent 1, the extent being half the
            // size.
            EXPECT_NEAR(centers[i], (low[i] + high[i]) / 2, 1e-5) << "bounds centre " << i;
            EXPECT_NEAR(extents[i], (high[i] - low[i]) / 2, 1e-5) << "bounds extent " << i;
        }
    }

    std::mt19937 random;
    VertexChannelMask present;
    int stride;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<BoneInfluence> influences;
    // Kept here because the job holds a bare pointer to them, while it owns its bone matrices.
    std::vector<Matrix4x4f> bindPoses;
    MeshPtr mesh;
    // Points into the vectors above and at the bounds below, so a copy of the fixture would still
    // refer to the first one's data.
    SkinMeshJob job;
    // A box no result here is expected to have, so a job that leaves the bounds unwritten fails.
    AABB skinnedBounds = {{9, 9, 9}, {9, 9, 9}};
};

constexpr VertexChannelMask kPositionNormalUV = kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV;

// Every kernel kind, as the layouts that select them. Built on first use,
// after the kernels' own constants are set.
const std::vector<Layout>& AllLayouts()
{
    // The fast kernels belong to the layouts without colour. The last two layouts share the
    // position kernels: what is skinned selects these, not what is merely copied.
    static const std::vector<Layout> layouts = {
        {"position, normal, uv",
         kPositionNormalUV,
         true,
         false,
         {{SkinFastNormal1Bone, SkinFastNormal1BoneWithBounds},
          {SkinFastNormal2Bones, SkinFastNormal2BonesWithBounds},
          {SkinFastNormal4Bones, SkinFastNormal4BonesWithBounds}}},
        {"position, normal, uv1, tangent",
         kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV1 | kVertexMaskTangent,
         true,
         true,
         {{SkinFastNormalTangent1Bone, SkinFastNormalTangent1BoneWithBounds},
          {SkinFastNormalTangent2Bones, SkinFastNormalTangent2BonesWithBounds},
          {SkinFastNormalTangent4Bones, SkinFastNormalTangent4BonesWithBounds}}},
        {"position, normal, colour, uv",
         kPositionNormalUV | kVertexMaskColor,
         true,
         false,
         {{SkinNormal1Bone, SkinNormal1BoneWithBounds},
          {SkinNormal2Bones, SkinNormal2BonesWithBounds},
          {SkinNormal4Bones, SkinNormal4BonesWithBounds}}},
        {"every channel",
         kVertexMaskAll,
         true,
         true,
         {{SkinNormalTangent1Bone, SkinNormalTangent1BoneWithBounds},
          {SkinNormalTangent2Bones, SkinNormalTangent2BonesWithBounds},
          {SkinNormalTangent4Bones, SkinNormalTangent4BonesWithBounds}}},
        {"position, normal, uv, tangent, normals not skinned",
         kPositionNormalUV | kVertexMaskTangent,
         false,
         false,
         {{SkinPosition1Bone, SkinPosition1BoneWithBounds},
          {SkinPosition2Bones, SkinPosition2BonesWithBounds},
          {SkinPosition4Bones, SkinPosition4BonesWithBounds}}},
        {"positions alone",
         kVertexMaskPosition,
         false,
         false,
         {{SkinPosition1Bone, SkinPosition1BoneWithBounds},
          {SkinPosition2Bones, SkinPosition2BonesWithBounds},
          {SkinPosition4Bones, SkinPosition4BonesWithBounds}}},
    };
    return layouts;
}

// Runs 6 layouts x 3 bone counts x 2 bounds settings, 36 jobs with a seed each, and also checks
// which kernel is selected.
TEST(SkinKernelTest, EveryKernelMatchesAPlainReference)
{
    unsigned seed = 1;
    for (const Layout& layout : AllLayouts())
    {
        for (const int bones : {1, 2, 4})
        {
            for (const bool bounds : {false, true})
            {
                SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(bones) + " bones" +
                             (bounds ? ", bounds" : ""));
                KernelFixture fixture(layout, bones, bounds, kBoneCount, seed++);
                // Bone counts 1, 2 and 4 map to rows 0, 1 and 2 of the kernel table.
                const int column = bones == 4 ? 2 : bones - 1;
                EXPECT_EQ(SelectSkinKernel(fixture.job), layout.kernels[column][bounds ? 1 : 0]);
                SkinMesh(fixture.job);
                fixture.ExpectMatchesReference();
            }
        }
    }
}

// Influences a mesh may carry that the random ones above seldom hit, and
// jobs that stop short of the vertices, on every kernel.
TEST(SkinKernelTest, UnusualInfluencesAndShortJobsMatchThePlainReference)
{
    struct Case
    {
        const char* what;
        int vertexCount;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        void (*change)(int v, BoneInfluence& influence);
    } const cases[] = {
        {"every weight zero", kVertexCount,
         [](int, BoneInfluence& influence)
         {
             // One bone ignores the weights and two fall back to the first bone. With four, the
             // reference puts positions at the origin and leaves directions zero.
             for (float& weight : influence.weight)
                 weight = 0;
         }},
        {"weights summing to 3", kVertexCount,
         [](int v, BoneInfluence& influence)
         {
             // The weights shift by one place per vertex. Vertex 1 gets 0.5, 1, 1, 0.5, so with
             // two bones its shares are 1/3 and 2/3.
             const float weights[4] = {1.0f, 1.0f, 0.5f, 0.5f};
             for (int i = 0; i < 4; ++i)
                 influence.weight[(i + v) % 4] = weights[i];
         }},
        {"every bone the palette's last", kVertexCount,
         [](int, BoneInfluence& influence)
         {
             for (int32_t& bone : influence.boneIndex)
                 bone = kBoneCount - 1;
         }},
        {"one bone with all the weight, the rest zero", kVertexCount,
         [](int v, BoneInfluence& influence)
         {
             // Where v % 4 is 2 or 3 the first two weights are both zero, so the two-bone kernels
             // meet the zero sum as well.
             for (int i = 0; i < 4; ++i)
                 influence.weight[i] = i == v % 4 ? 1.0f : 0.0f;
         }},
        {"one vertex", 1, [](int, BoneInfluence&) {}},
        {"seven vertices", 7, [](int, BoneInfluence&) {}},
        {"all but the last vertex", kVertexCount - 1, [](int, BoneInfluence&) {}},
    };
    // Starts beyond the seeds 1 to 36 of the test above, so these jobs get other data.
    unsigned seed = 100;
    for (const Case& c : cases)
    {
        for (const Layout& layout : AllLayouts())
        {
            for (const int bones : {1, 2, 4})
            {
                SCOPED_TRACE(std::string(c.what) + ", " + layout.name + ", " + std::to_string(bones) + " bones");
                KernelFixture fixture(layout, bones, true, kBoneCount, seed++);
                fixture.ChangeInfluences(c.change);
                // Only the job is shortened. The buffers keep all 40 vertices, which leaves a
                // filled tail to check.
                fixture.job.vertexCount = c.vertexCount;
                SkinMesh(fixture.job);
                fixture.ExpectMatchesReference();
            }
        }
    }
}

// Skins the same vertices twice, with the palette's size as the one difference that could matter.
TEST(SkinKernelTest, PalettesOnTheStackAndOnTheHeapGiveTheSameVertices)
{
    // The kernel table stays empty because this test doesn't compare the selection.
    const Layout layout = {"position, normal, uv", kPositionNormalUV, true, false, {}};
    // 31 bones fit the stack palette; a 32nd, which no vertex uses, moves it
    // to the heap.
    KernelFixture fixture(layout, 4, true, 31, 7);
    SkinMesh(fixture.job);
    const std::vector<uint8_t> onTheStack = fixture.destination;
    const AABB stackBounds = fixture.skinnedBounds;
    fixture.ExpectMatchesReference();

    // Influences were drawn for bones 0 to 30, so this extra bone 31 can't affect a vertex.
    fixture.job.boneMatrices.push_back(RandomPlacement(fixture.random, true));
    fixture.bindPoses.push_back(RandomPlacement(fixture.random, true));
    // The push_back may have moved the bind poses, so the job needs the new address.
    fixture.job.bindPoses = fixture.bindPoses.data();
    fixture.job.boneCount = 32;
    // Wiped, so that results left from the first run can't pass for the second.
    fixture.destination.assign(fixture.destination.size(), 0);
    SkinMesh(fixture.job);
    // Compared byte for byte without a tolerance: where the palette is stored must not alter the
    // arithmetic.
    EXPECT_EQ(fixture.destination, onTheStack);
    EXPECT_EQ(fixture.skinnedBounds, stackBounds);
}

TEST(SkinKernelTest, OtherBoneCountsAndEmptyJobsWriteNoVertex)
{
    const Layout layout = {"position, normal, uv", kPositionNormalUV, true, false, {}};
    struct Case
    {
        const char* what;
        int bonesPerVertex;
        int vertexCount;
    } cases[] = {{"3 bones per vertex", 3, kVertexCount}, {"no vertex", 4, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built as a valid job for four bones and altered afterwards, so the mesh is never asked
        // for influences for three.
        KernelFixture fixture(layout, 4, true, kBoneCount, 3);
        fixture.job.bonesPerVertex = c.bonesPerVertex;
        fixture.job.vertexCount = c.vertexCount;
        // The whole buffer still holds the filler here, so a single written byte would show.
        const std::vector<uint8_t> before = fixture.destination;
        SkinMesh(fixture.job);
        EXPECT_EQ(fixture.destination, before);
        // Nothing moved has no bounds to speak of: a zero box, never NaN.
        EXPECT_EQ(fixture.skinnedBounds, (AABB{{0, 0, 0}, {0, 0, 0}}));
    }
}

TEST(SkinKernelTest, InverseSqrtOrZeroLeavesZeroAlone)
{
    // The plain formula would give infinity, and a zero vector scaled by that turns into NaN.
    EXPECT_EQ(InverseSqrtOrZero(0.0f), 0.0f);
    // 1 / sqrt(4) is 0.5; the comparison leaves room for a few units of rounding.
    EXPECT_FLOAT_EQ(InverseSqrtOrZero(4.0f), 0.5f);
}
} // namespace
