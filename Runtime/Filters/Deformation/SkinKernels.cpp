/*
 * Moves each vertex of a mesh by the blended matrices of its bones, through loops compiled
 * separately for each combination of layout kind, bone count and bounds choice. SelectSkinKernel
 * turns a job's settings into three indices of kKernels and returns the function found there,
 * which the caller then runs with a finished palette. Inside the loop, BlendMatrix gives one
 * matrix per vertex, and the position, normal and tangent all go through that same matrix. The
 * functions share only constant tables, so the results of a run go to the job's destination and
 * the bounds passed in.
 */
#include "Runtime/Filters/Deformation/SkinKernels.h"

#include "Runtime/Filters/Mesh/MeshRecords.h"

#include <cstring>

namespace
{
// The values are row numbers of kKernels, so the order here and the order of the rows in that
// table must change together. kSkinKindCount stays last because it sizes the table.
enum SkinKind
{
    kSkinFastNormalTangent,
    kSkinFastNormal,
    kSkinNormalTangent,
    kSkinNormal,
    kSkinPosition,
    kSkinKindCount
};

// Fixed offsets of the fast kinds' layout: position, normal, one 8-byte uv
// channel, then possibly the tangent.
constexpr int kFastNormalOffset = 12;
// Position and normal take 12 bytes each, so the copied bytes begin at 12 + 12 = 24 and end at 32.
constexpr int kFastCopyOffset = 24;
constexpr int kFastCopySize = 8;

// Maps a bone count to the record stored per vertex. The general template has no definition, so a
// kernel for another count, such as 3, fails to compile instead of misreading the influences.
template <int Bones> struct InfluenceOf;
template <> struct InfluenceOf<1>
{
    using Type = int32_t;
};
template <> struct InfluenceOf<2>
{
    using Type = BoneInfluence2;
};
template <> struct InfluenceOf<4>
{
    using Type = BoneInfluence;
};

// One vertex's blended matrix. The whole 4x4 is summed, bottom row
// included though nothing reads it: four-float columns let the compiler
// sum a bone in a few vector operations, where the upper three rows alone
// leave it one float at a time.
struct BlendedMatrix
{
    // With the array on a 16-byte boundary, the columns at floats 0, 4, 8 and 12 start at bytes 0,
    // 16, 32 and 48, so each one is aligned for a vector load or store.
    alignas(16) float data[16];
};

// One column of four floats: out = m * weight, or out += m * weight. The
// columns are written out one by one below rather than looped over, so the
// compiler makes each a single vector multiply (and add) instead of a loop.
inline void SetColumn(float* __restrict out, const float* __restrict m, float weight)
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * weight;
}

inline void AddColumn(float* __restrict out, const float* __restrict m, float weight)
{
    for (int row = 0; row < 4; ++row)
        out[row] += m[row] * weight;
}

// Overwrites the sum, so it must handle the first bone: the storage arrives uninitialized, and
// AddWeighted would add to whatever it held.
inline void SetWeighted(BlendedMatrix& sum, const float* m, float weight)
{
    SetColumn(sum.data + 0, m + 0, weight);
    SetColumn(sum.data + 4, m + 4, weight);
    SetColumn(sum.data + 8, m + 8, weight);
    SetColumn(sum.data + 12, m + 12, weight);
}

inline void AddWeighted(BlendedMatrix& sum, const float* m, float weight)
{
    AddColumn(sum.data + 0, m + 0, weight);
    AddColumn(sum.data + 4, m + 4, weight);
    AddColumn(sum.data + 8, m + 8, weight);
    AddColumn(sum.data + 12, m + 12, weight);
}

// Both multiply column by column (four lanes, the fourth unused) so the
// compiler keeps the columns in vector registers; each lane adds in the
// order x, y, z, then the translation.
inline Vector3f MultiplyPoint(const float* __restrict m, const Vector3f& p)
{
    // The matrix is stored by columns, with the translation in elements 12 to 14. The x result,
    // for example, is m[0] * x + m[4] * y + m[8] * z + m[12].
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    return {out[0], out[1], out[2]};
}

// Leaves out the translation, since moving a mesh must not turn its normals or tangents. Scale in
// the matrix, or blending of rotations, can change the length of the result, which is why the
// caller normalizes it afterwards.
inline Vector3f MultiplyDirection(const float* __restrict m, const Vector3f& d)
{
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * d.x + m[4 + row] * d.y + m[8 + row] * d.z;
    return {out[0], out[1], out[2]};
}

// Scales to unit length: (0, 3, 4) has a squared length of 25, so the scale is 0.2 and the result
// (0, 0.6, 0.8). A zero vector gets scale 0 and stays zero, where a plain division would give NaN.
inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float scale = InverseSqrtOrZero(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * scale, v.y * scale, v.z * scale};
}

// M of one vertex: its bones' palette matrices blended by their weights.
inline const float* BlendMatrix(const Matrix4x4f* palette, int32_t bone, BlendedMatrix& /*storage*/)
{
    return palette[bone].data;
}
// The weights are used as they come, without being normalized, so they should add up to 1 or the
// vertex is scaled too. Weights 0.75 and 0.25 on bones whose x translations are 4 and 8 give 3 + 2
// = 5.
inline const float* BlendMatrix(const Matrix4x4f* palette, const BoneInfluence2& influence, BlendedMatrix& storage)
{
    SetWeighted(storage, palette[influence.boneIndex[0]].data, influence.weight[0]);
    AddWeighted(storage, palette[influence.boneIndex[1]].data, influence.weight[1]);
    return storage.data;
}
// All four entries are summed without a test for zero weights, so an unused entry needs weight 0
// and still a bone index that lies inside the palette.
inline const float* BlendMatrix(const Matrix4x4f* palette, const BoneInfluence& influence, BlendedMatrix& storage)
{
    SetWeighted(storage, palette[influence.boneIndex[0]].data, influence.weight[0]);
    AddWeighted(storage, palette[influence.boneIndex[1]].data, influence.weight[1]);
    AddWeighted(storage, palette[influence.boneIndex[2]].data, influence.weight[2]);
    AddWeighted(storage, palette[influence.boneIndex[3]].data, influence.weight[3]);
    return storage.data;
}

// The template arguments settle every choice of layout at compile time, leaving the loop with no
// tests of its own for them. The palette must hold a matrix for each bone index used, and source
// and destination must not overlap, as both are declared __restrict.
template <SkinKind Kind, int Bones, bool Bounds>
void SkinVertices(const SkinMeshJob& job, const Matrix4x4f* palette, BoundsMinMax& bounds)
{
    constexpr bool kFast = Kind == kSkinFastNormalTangent || Kind == kSkinFastNormal;
    constexpr bool kNormals = Kind != kSkinPosition;
    constexpr bool kTangents = Kind == kSkinFastNormalTangent || Kind == kSkinNormalTangent;
    using Influence = typename InfluenceOf<Bones>::Type;

    const Influence* __restrict influences = static_cast<const Influence*>(job.influences);
    const uint8_t* __restrict source = job.source;
    uint8_t* __restrict destination = job.destination;
    const size_t sourceStride = size_t(job.sourceStride);
    const size_t destinationStride = size_t(job.destinationStride);
    // For the fast kinds these become constants and the job's own values are ignored, so the
    // compiler can fold them into the addresses. For the others the conversion to size_t requires
    // that the job's offsets and sizes are not negative.
    const size_t normalOffset = kFast ? size_t(kFastNormalOffset) : size_t(job.normalOffset);
    const size_t copyOffset = kFast ? size_t(kFastCopyOffset) : size_t(job.copyOffset);
    const size_t copySize = kFast ? size_t(kFastCopySize) : size_t(job.copySize);
    // The tangent's place comes from the job for the fast kinds as well; only the normal and the
    // copied bytes have fixed offsets there.
    const size_t tangentOffset = size_t(job.tangentOffset);
    // The box is kept in locals during the loop: writes through a byte pointer could otherwise be
    // taken to change the caller's bounds, forcing it to be reloaded and stored for each vertex.
    Vector3f minimum = bounds.min;
    Vector3f maximum = bounds.max;
    const int32_t vertexCount = job.vertexCount;

    for (int32_t v = 0; v < vertexCount; ++v)
    {
        // Vertices are read and written through memcpy: an interleaved
        // layout promises no alignment beyond its 4-byte words.
        Vector3f position;
        std::memcpy(&position, source, sizeof(position));
        BlendedMatrix storage;
        const float* m = BlendMatrix(palette, influences[v], storage);
        const Vector3f skinned = MultiplyPoint(m, position);
        if constexpr (kNormals)
        {
            Vector3f normal;
            std::memcpy(&normal, source + normalOffset, sizeof(normal));
            normal = NormalizeOrZero(MultiplyDirection(m, normal));
            std::memcpy(destination + normalOffset, &normal, sizeof(normal));
            if constexpr (kTangents)
            {
                float tangent[4];
                std::memcpy(tangent, source + tangentOffset, sizeof(tangent));
                // Only x, y and z form a direction. The fourth component is passed on unchanged,
                // since transforming or normalizing it would alter its value.
                const Vector3f moved = NormalizeOrZero(MultiplyDirection(m, {tangent[0], tangent[1], tangent[2]}));
                const float written[4] = {moved.x, moved.y, moved.z, tangent[3]};
                std::memcpy(destination + tangentOffset, written, sizeof(written));
            }
        }
        std::memcpy(destination, &skinned, sizeof(skinned));
        // With the fast kinds' constant size of 8 this can become a single load and store.
        // Otherwise the size is known only at run time, and a size of 0 copies nothing.
        std::memcpy(destination + copyOffset, source + copyOffset, copySize);
        if constexpr (Bounds)
        {
            // Both limits are tested for each vertex, because the first one has to set minimum and
            // maximum alike when the box starts out empty. A NaN coordinate fails both comparisons
            // and leaves the box as it was.
            minimum.x = skinned.x < minimum.x ? skinned.x : minimum.x;
            minimum.y = skinned.y < minimum.y ? skinned.y : minimum.y;
            minimum.z = skinned.z < minimum.z ? skinned.z : minimum.z;
            maximum.x = skinned.x > maximum.x ? skinned.x : maximum.x;
            maximum.y = skinned.y > maximum.y ? skinned.y : maximum.y;
            maximum.z = skinned.z > maximum.z ? skinned.z : maximum.z;
        }
        // The two strides advance separately, so source and destination vertices may differ in
        // size, but the offsets within a vertex are the same on both sides.
        source += sourceStride;
        destination += destinationStride;
    }
    // With no vertices this writes back the box that came in, so an empty box stays empty and the
    // caller can recognize it.
    bounds = {minimum, maximum};
}

// [kind][1, 2, 4 bones][without, with bounds]
constexpr SkinKernelFunction kKernels[kSkinKindCount][3][2] = {
#define KORVA_SKIN_KIND_ROW(kind)                                                                                      \
    {                                                                                                                  \
        {&SkinVertices<kind, 1, false>, &SkinVertices<kind, 1, true>},                                                 \
            {&SkinVertices<kind, 2, false>, &SkinVertices<kind, 2, true>},                                             \
        {                                                                                                              \
            &SkinVertices<kind, 4, false>, &SkinVertices<kind, 4, true>                                                \
        }                                                                                                              \
    }
    KORVA_SKIN_KIND_ROW(kSkinFastNormalTangent), KORVA_SKIN_KIND_ROW(kSkinFastNormal),
    KORVA_SKIN_KIND_ROW(kSkinNormalTangent),     KORVA_SKIN_KIND_ROW(kSkinNormal),
    KORVA_SKIN_KIND_ROW(kSkinPosition),
#undef KORVA_SKIN_KIND_ROW
};

// Turns a bone count into the second index of kKernels: 1, 2 and 4 become 0, 1 and 2. The -1 for
// other counts must be checked before it is used as an index.
int BonesColumn(int32_t bonesPerVertex)
{
    switch (bonesPerVertex)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}
} // namespace

// These names get external linkage from the extern declarations in the header; a namespace-scope
// const would otherwise be private to this file. As kKernels is constexpr they are initialized at
// compile time, so static initializers elsewhere can already use them.
const SkinKernelFunction SkinFastNormalTangent1Bone = kKernels[kSkinFastNormalTangent][0][0];
const SkinKernelFunction SkinFastNormalTangent2Bones = kKernels[kSkinFastNormalTangent][1][0];
const SkinKernelFunction SkinFastNormalTangent4Bones = kKernels[kSkinFastNormalTangent][2][0];
const SkinKernelFunction SkinFastNormalTangent1BoneWithBounds = kKernels[kSkinFastNormalTangent][0][1];
const SkinKernelFunction SkinFastNormalTangent2BonesWithBounds = kKernels[kSkinFastNormalTangent][1][1];
const SkinKernelFunction SkinFastNormalTangent4BonesWithBounds = kKernels[kSkinFastNormalTangent][2][1];
const SkinKernelFunction SkinFastNormal1Bone = kKernels[kSkinFastNormal][0][0];
const SkinKernelFunction SkinFastNormal2Bones = kKernels[kSkinFastNormal][1][0];
const SkinKernelFunction SkinFastNormal4Bones = kKernels[kSkinFastNormal][2][0];
const SkinKernelFunction SkinFastNormal1BoneWithBounds = kKernels[kSkinFastNormal][0][1];
const SkinKernelFunction SkinFastNormal2BonesWithBounds = kKernels[kSkinFastNormal][1][1];
const SkinKernelFunction SkinFastNormal4BonesWithBounds = kKernels[kSkinFastNormal][2][1];
const SkinKernelFunction SkinNormalTangent1Bone = kKernels[kSkinNormalTangent][0][0];
const SkinKernelFunction SkinNormalTangent2Bones = kKernels[kSkinNormalTangent][1][0];
const SkinKernelFunction SkinNormalTangent4Bones = kKernels[kSkinNormalTangent][2][0];
const SkinKernelFunction SkinNormalTangent1BoneWithBounds = kKernels[kSkinNormalTangent][0][1];
const SkinKernelFunction SkinNormalTangent2BonesWithBounds = kKernels[kSkinNormalTangent][1][1];
const SkinKernelFunction SkinNormalTangent4BonesWithBounds = kKernels[kSkinNormalTangent][2][1];
const SkinKernelFunction SkinNormal1Bone = kKernels[kSkinNormal][0][0];
const SkinKernelFunction SkinNormal2Bones = kKernels[kSkinNormal][1][0];
const SkinKernelFunction SkinNormal4Bones = kKernels[kSkinNormal][2][0];
const SkinKernelFunction SkinNormal1BoneWithBounds = kKernels[kSkinNormal][0][1];
const SkinKernelFunction SkinNormal2BonesWithBounds = kKernels[kSkinNormal][1][1];
const SkinKernelFunction SkinNormal4BonesWithBounds = kKernels[kSkinNormal][2][1];
const SkinKernelFunction SkinPosition1Bone = kKernels[kSkinPosition][0][0];
const SkinKernelFunction SkinPosition2Bones = kKernels[kSkinPosition][1][0];
const SkinKernelFunction SkinPosition4Bones = kKernels[kSkinPosition][2][0];
const SkinKernelFunction SkinPosition1BoneWithBounds = kKernels[kSkinPosition][0][1];
const SkinKernelFunction SkinPosition2BonesWithBounds = kKernels[kSkinPosition][1][1];
const SkinKernelFunction SkinPosition4BonesWithBounds = kKernels[kSkinPosition][2][1];

SkinKernelFunction SelectSkinKernel(const SkinMeshJob& job)
{
    const int bones = BonesColumn(job.bonesPerVertex);
    if (bones < 0)
        return nullptr;
    // The normal's offset is not part of this test, so a job with 8 copied bytes at 24 must also
    // have its normal at 12, where the fast kernels read it.
    const bool fastLayout = job.copyOffset == kFastCopyOffset && job.copySize == kFastCopySize;
    // Tangents are considered only together with normals: a job with skinTangents set but
    // skinNormals clear keeps the position kind.
    SkinKind kind = kSkinPosition;
    if (job.skinNormals && fastLayout)
        kind = job.skinTangents ? kSkinFastNormalTangent : kSkinFastNormal;
    else if (job.skinNormals)
        kind = job.skinTangents ? kSkinNormalTangent : kSkinNormal;
    // A job with normals, tangents, the fast layout, 2 bones and a bounds target reads
    // kKernels[0][1][1], which is SkinFastNormalTangent2BonesWithBounds.
    return kKernels[kind][bones][job.boundsTarget != nullptr ? 1 : 0];
}
