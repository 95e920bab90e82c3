/*
 * Lists the corners of axis-aligned boxes, merges them and carries them through transforms. A
 * transform either rebuilds the box from its eight moved corners or moves the center and maps the
 * extent through the absolute matrix. Both results are again axis-aligned, so a rotated box
 * usually comes out larger, and turning it back does not restore the first size.
 */
#include "Runtime/Math/AABB.h"

#include "Runtime/Math/Quaternion.h"

#include <cmath>

std::array<Vector3f, 8> AABB::GetCorners() const
{
    const Vector3f lo = GetMin();
    const Vector3f hi = GetMax();
    std::array<Vector3f, 8> corners;
    // For example i = 5, binary 101, gives (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        corners[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    return corners;
}

bool AABB::Contains(const Vector3f& p) const
{
    const Vector3f lo = GetMin();
    const Vector3f hi = GetMax();
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

std::array<Vector3f, 8> BoundsMinMax::GetCorners() const
{
    // Indices do not match AABB::GetCorners: corner 2 is (max.x, max.y, min.z) here but (lo.x,
    // hi.y, lo.z) there.
    return {{{min.x, min.y, min.z},
             {max.x, min.y, min.z},
             {max.x, max.y, min.z},
             {min.x, max.y, min.z},
             {min.x, min.y, max.z},
             {max.x, min.y, max.z},
             {max.x, max.y, max.z},
             {min.x, max.y, max.z}}};
}

BoundsMinMax BoundsMinMax::Merge(const BoundsMinMax& a, const BoundsMinMax& b)
{
    // Two empty operands leave this value, so the result is empty as well.
    BoundsMinMax result = Empty();
    if (a.IsValid())
        result = a;
    if (b.IsValid())
    {
        result.Encapsulate(b.max);
        result.Encapsulate(b.min);
    }
    return result;
}

Vector3f AbsMatrix3x3TimesVector(const Matrix3x3f& m, const Vector3f& v)
{
    Vector3f result;
    float* out[3] = {&result.x, &result.y, &result.z};
    // A quarter turn about z has the rows (0, -1, 0), (1, 0, 0), (0, 0, 1) and maps the extent (1,
    // 2, 3) to (2, 1, 3); without fabs the first would be -2.
    for (int row = 0; row < 3; ++row)
        *out[row] = std::fabs(m.Get(row, 0) * v.x) + std::fabs(m.Get(row, 1) * v.y) + std::fabs(m.Get(row, 2) * v.z);
    return result;
}

Vector3f AbsMatrix3x3TimesVector(const Matrix4x4f& m, const Vector3f& v)
{
    Matrix3x3f upper;
    upper.SetFromMatrix4x4(m);
    return AbsMatrix3x3TimesVector(upper, v);
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m, int matrixTypeFlags)
{
    // The mask is 2 | 4, so kNegativeScaleMatrix alone takes the center and extent path.
    if (matrixTypeFlags & (kUniformScaleMatrix | kNonUniformScaleMatrix))
    {
        BoundsMinMax bounds = BoundsMinMax::Empty();
        for (const Vector3f& corner : box.GetCorners())
            bounds.Encapsulate(m.TransformPoint(corner));
        return AABB::FromMinMax(bounds.min, bounds.max);
    }
    return {m.TransformPoint(box.m_Center), AbsMatrix3x3TimesVector(m, box.m_Extent)};
}

AABB TransformAABBRotationPosition(const AABB& box, const Quaternionf& rotation, const Vector3f& position)
{
    const Matrix3x3f r = QuaternionToMatrix3x3(rotation);
    return {position + r.MultiplyVector(box.m_Center), AbsMatrix3x3TimesVector(r, box.m_Extent)};
}

AABB InverseTransformAABBRotationPosition(const AABB& box, const Quaternionf& rotation, const Vector3f& position)
{
    // The conjugate of a unit quaternion is its inverse. The position has to come off before this
    // rotation because the forward transform adds it last.
    const Matrix3x3f r = QuaternionToMatrix3x3(Conjugate(rotation));
    return {r.MultiplyVector(box.m_Center - position), AbsMatrix3x3TimesVector(r, box.m_Extent)};
}
