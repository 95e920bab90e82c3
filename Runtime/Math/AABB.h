#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <array>
#include <cstdint>
#include <type_traits>

struct Quaternionf;

// An axis-aligned box as center ± extent; extents are non-negative for a
// valid box. The field names are the serialized ones.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    bool operator==(const AABB&) const = default;

    static AABB FromMinMax(const Vector3f& min, const Vector3f& max)
    {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Corner i has +extent on x when bit 0 of i is set, on y with bit 1 and on
    // z with bit 2; callers index into this order.
    std::array<Vector3f, 8> GetCorners() const;

    // Points on the border are inside.
    bool Contains(const Vector3f& p) const;
};

// An axis-aligned box as its two corners. The empty box has min = +inf and
// max = -inf on every axis, so encapsulating a first point makes min = max.
struct BoundsMinMax
{
    Vector3f min;
    Vector3f max;

    bool operator==(const BoundsMinMax&) const = default;

    static BoundsMinMax Empty() { return {kInfinityVector3f, -kInfinityVector3f}; }

    void Init() { *this = Empty(); }
    // False for the empty box: min all +inf or max all -inf.
    bool IsValid() const { return !(min == kInfinityVector3f || max == -kInfinityVector3f); }
    void Encapsulate(const Vector3f& p)
    {
        min = Min(min, p);
        max = Max(max, p);
    }

    // Walks the min-z face and then the max-z face around:
    // (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y).
    std::array<Vector3f, 8> GetCorners() const;

    // The smallest box holding both; empty operands are ignored.
    static BoundsMinMax Merge(const BoundsMinMax& a, const BoundsMinMax& b);
};

static_assert(std::is_trivially_copyable_v<AABB> && sizeof(AABB) == 24);
static_assert(std::is_trivially_copyable_v<BoundsMinMax> && sizeof(BoundsMinMax) == 24);

// Per row r: |m(r,0)·v.x| + |m(r,1)·v.y| + |m(r,2)·v.z|, the extent of a box
// of extent v after the linear map m.
Vector3f AbsMatrix3x3TimesVector(const Matrix3x3f& m, const Vector3f& v);
// The same with the upper 3x3 of m.
Vector3f AbsMatrix3x3TimesVector(const Matrix4x4f& m, const Vector3f& v);

// Matrix type flags reported with a world matrix.
inline constexpr int kUniformScaleMatrix = 2;
inline constexpr int kNonUniformScaleMatrix = 4;
inline constexpr int kNegativeScaleMatrix = 8;

// The box that holds box after the transform m. Scaled matrices (either scale
// flag) bound the eight transformed corners; others move the center and map
// the extent through the absolute rotation.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m, int matrixTypeFlags);
AABB TransformAABBRotationPosition(const AABB& box, const Quaternionf& rotation, const Vector3f& position);
// The inverse of TransformAABBRotationPosition's placement, for a unit rotation.
AABB InverseTransformAABBRotationPosition(const AABB& box, const Quaternionf& rotation, const Vector3f& position);
