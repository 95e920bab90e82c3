#include "Runtime/Filters/Deformation/SkinKernels.h"

#include "Runtime/Filters/Mesh/MeshRecords.h"

#include <cstring>

namespace
{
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
constexpr int kFastCopyOffset = 24;
constexpr int kFastCopySize = 8;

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

// The upper three rows of a 4x4 matrix, kept in the matrix's own
// column-major places; the bottom row is never read.
struct Rows3x4
{
    float data[16];
};

inline void AddWeighted(Rows3x4& sum, const Matrix4x4f& m, float weight)
{
    for (int column = 0; column < 4; ++column)
    {
        sum.data[column * 4 + 0] += m.data[column * 4 + 0] * weight;
        sum.data[column * 4 + 1] += m.data[column * 4 + 1] * weight;
        sum.data[column * 4 + 2] += m.data[column * 4 + 2] * weight;
    }
}

inline void SetWeighted(Rows3x4& sum, const Matrix4x4f& m, float weight)
{
    for (int column = 0; column < 4; ++column)
    {
        sum.data[column * 4 + 0] = m.data[column * 4 + 0] * weight;
        sum.data[column * 4 + 1] = m.data[column * 4 + 1] * weight;
        sum.data[column * 4 + 2] = m.data[column * 4 + 2] * weight;
    }
}

inline Vector3f MultiplyPoint(const float* m, const Vector3f& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

inline Vector3f MultiplyDirection(const float* m, const Vector3f& d)
{
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float scale = InverseSqrtOrZero(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * scale, v.y * scale, v.z * scale};
}

// M of one vertex: its bones' palette matrices blended by their weights.
inline const float* BlendMatrix(const Matrix4x4f* palette, int32_t bone, Rows3x4& /*storage*/)
{
    return palette[bone].data;
}
inline const float* BlendMatrix(const Matrix4x4f* palette, const BoneInfluence2& influence, Rows3x4& storage)
{
    SetWeighted(storage, palette[influence.boneIndex[0]], influence.weight[0]);
    AddWeighted(storage, palette[influence.boneIndex[1]], influence.weight[1]);
    return storage.data;
}
inline const float* BlendMatrix(const Matrix4x4f* palette, const BoneInfluence& influence, Rows3x4& storage)
{
    SetWeighted(storage, palette[influence.boneIndex[0]], influence.weight[0]);
    AddWeighted(storage, palette[influence.boneIndex[1]], influence.weight[1]);
    AddWeighted(storage, palette[influence.boneIndex[2]], influence.weight[2]);
    AddWeighted(storage, palette[influence.boneIndex[3]], influence.weight[3]);
    return storage.data;
}

// The position kind moves the point by each bone and blends the results.
inline Vector3f BlendPoint(const Matrix4x4f* palette, int32_t bone, const Vector3f& p)
{
    return MultiplyPoint(palette[bone].data, p);
}
inline Vector3f BlendPoint(const Matrix4x4f* palette, const BoneInfluence2& influence, const Vector3f& p)
{
    const Vector3f a = MultiplyPoint(palette[influence.boneIndex[0]].data, p);
    const Vector3f b = MultiplyPoint(palette[influence.boneIndex[1]].data, p);
    const float w0 = influence.weight[0];
    const float w1 = influence.weight[1];
    return {a.x * w0 + b.x * w1, a.y * w0 + b.y * w1, a.z * w0 + b.z * w1};
}
inline Vector3f BlendPoint(const Matrix4x4f* palette, const BoneInfluence& influence, const Vector3f& p)
{
    Vector3f sum = {0, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f moved = MultiplyPoint(palette[influence.boneIndex[i]].data, p);
        const float w = influence.weight[i];
        sum.x += moved.x * w;
        sum.y += moved.y * w;
        sum.z += moved.z * w;
    }
    return sum;
}

template <SkinKind Kind, int Bones, bool Bounds>
void SkinVertices(const SkinMeshJob& job, const Matrix4x4f* palette, BoundsMinMax& bounds)
{
    constexpr bool kFast = Kind == kSkinFastNormalTangent || Kind == kSkinFastNormal;
    constexpr bool kNormals = Kind != kSkinPosition;
    constexpr bool kTangents = Kind == kSkinFastNormalTangent || Kind == kSkinNormalTangent;
    using Influence = typename InfluenceOf<Bones>::Type;

    const Influence* influences = static_cast<const Influence*>(job.influences);
    const uint8_t* source = job.source;
    uint8_t* destination = job.destination;
    const size_t sourceStride = size_t(job.sourceStride);
    const size_t destinationStride = size_t(job.destinationStride);
    const size_t normalOffset = kFast ? size_t(kFastNormalOffset) : size_t(job.normalOffset);
    const size_t copyOffset = kFast ? size_t(kFastCopyOffset) : size_t(job.copyOffset);
    const size_t copySize = kFast ? size_t(kFastCopySize) : size_t(job.copySize);
    const size_t tangentOffset = size_t(job.tangentOffset);
    Vector3f minimum = bounds.min;
    Vector3f maximum = bounds.max;

    for (int32_t v = 0; v < job.vertexCount; ++v)
    {
        // Vertices are read and written through memcpy: an interleaved
        // layout promises no alignment beyond its 4-byte words.
        Vector3f position;
        std::memcpy(&position, source, sizeof(position));
        Vector3f skinned;
        if constexpr (kNormals)
        {
            Rows3x4 storage;
            const float* m = BlendMatrix(palette, influences[v], storage);
            skinned = MultiplyPoint(m, position);
            Vector3f normal;
            std::memcpy(&normal, source + normalOffset, sizeof(normal));
            normal = NormalizeOrZero(MultiplyDirection(m, normal));
            std::memcpy(destination + normalOffset, &normal, sizeof(normal));
            if constexpr (kTangents)
            {
                float tangent[4];
                std::memcpy(tangent, source + tangentOffset, sizeof(tangent));
                const Vector3f moved = NormalizeOrZero(MultiplyDirection(m, {tangent[0], tangent[1], tangent[2]}));
                const float written[4] = {moved.x, moved.y, moved.z, tangent[3]};
                std::memcpy(destination + tangentOffset, written, sizeof(written));
            }
        }
        else
        {
            skinned = BlendPoint(palette, influences[v], position);
        }
        std::memcpy(destination, &skinned, sizeof(skinned));
        std::memcpy(destination + copyOffset, source + copyOffset, copySize);
        if constexpr (Bounds)
        {
            minimum.x = skinned.x < minimum.x ? skinned.x : minimum.x;
            minimum.y = skinned.y < minimum.y ? skinned.y : minimum.y;
            minimum.z = skinned.z < minimum.z ? skinned.z : minimum.z;
            maximum.x = skinned.x > maximum.x ? skinned.x : maximum.x;
            maximum.y = skinned.y > maximum.y ? skinned.y : maximum.y;
            maximum.z = skinned.z > maximum.z ? skinned.z : maximum.z;
        }
        source += sourceStride;
        destination += destinationStride;
    }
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
    const bool fastLayout = job.copyOffset == kFastCopyOffset && job.copySize == kFastCopySize;
    SkinKind kind = kSkinPosition;
    if (job.skinNormals && fastLayout)
        kind = job.skinTangents ? kSkinFastNormalTangent : kSkinFastNormal;
    else if (job.skinNormals)
        kind = job.skinTangents ? kSkinNormalTangent : kSkinNormal;
    return kKernels[kind][bones][job.boundsTarget != nullptr ? 1 : 0];
}
