/*
 * Checks the two box forms, AABB with center and extent and BoundsMinMax with two opposite
 * corners, and the functions that transform them. Expected values are written out by hand where
 * the numbers are simple. For rotated boxes they are built by transforming the eight corners and
 * bounding the results.
 */
#include "Runtime/Math/AABB.h"

#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The second vector is half the size, so the box runs from (0.5, 1, 1) to (1.5, 3, 5).
const AABB kBox{{1, 2, 3}, {0.5f, 1, 2}};

TEST(AABB, CornersFollowTheFixedOrders)
{
    // Here x changes fastest, then y, then z. The min-max form below instead walks around each z
    // face, so corner indices cannot be exchanged between the two types.
    const std::array<Vector3f, 8> expectedAABB = {{{0.5f, 1, 1},
                                                   {1.5f, 1, 1},
                                                   {0.5f, 3, 1},
                                                   {1.5f, 3, 1},
                                                   {0.5f, 1, 5},
                                                   {1.5f, 1, 5},
                                                   {0.5f, 3, 5},
                                                   {1.5f, 3, 5}}};
    EXPECT_EQ(expectedAABB, kBox.GetCorners());

    const BoundsMinMax unit{{-1, -1, -1}, {1, 1, 1}};
    const std::array<Vector3f, 8> expectedMinMax = {
        {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}};
    EXPECT_EQ(expectedMinMax, unit.GetCorners());
    EXPECT_EQ(kBox, AABB::FromMinMax({0.5f, 1, 1}, {1.5f, 3, 5}));
}

TEST(AABB, ContainsIncludesTheBorder)
{
    const struct
    {
        Vector3f point;
        bool inside;
    } cases[] = {
        {{1, 2, 3}, true}, {{1.5f, 2, 3}, true}, {{0.5f, 1, 1}, true}, {{1.51f, 2, 3}, false}, {{1, 2, 5.01f}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, kBox.Contains(c.point));
}

TEST(BoundsMinMax, EmptyValidAndMerge)
{
    const BoundsMinMax empty = BoundsMinMax::Empty();
    EXPECT_FALSE(empty.IsValid());

    BoundsMinMax single;
    single.Init();
    // The first point added to an empty box becomes both its minimum and its maximum, giving a
    // valid box of no size.
    single.Encapsulate({1, 2, 3});
    EXPECT_TRUE(single.IsValid());
    EXPECT_EQ((BoundsMinMax{{1, 2, 3}, {1, 2, 3}}), single);

    const BoundsMinMax other{{-1, 5, 0}, {0, 6, 1}};
    EXPECT_EQ(empty, BoundsMinMax::Merge(empty, empty));
    EXPECT_EQ(other, BoundsMinMax::Merge(empty, other));
    EXPECT_EQ(other, BoundsMinMax::Merge(other, empty));
    // Takes the smaller minimum and the larger maximum on each axis by itself: x runs from -1 to
    // 1, y from 2 to 6 and z from 0 to 3.
    EXPECT_EQ((BoundsMinMax{{-1, 2, 0}, {1, 6, 3}}), BoundsMinMax::Merge(single, other));
}

TEST(AABB, TransformsBoundTheTransformedCorners)
{
    const Quaternionf rotation = Normalize(Quaternionf{0.3f, -0.5f, 0.2f, 0.8f});
    const Vector3f position{4, -5, 6};
    Matrix4x4f rigid, scaled;
    rigid.SetTR(position, rotation);
    scaled.SetTRS(position, rotation, {2, 0.5f, 3});

    const struct
    {
        const Matrix4x4f& matrix;
        int flags;
    } cases[] = {
        {rigid, 0}, {rigid, kNegativeScaleMatrix}, {scaled, kNonUniformScaleMatrix}, {scaled, kUniformScaleMatrix}};
    for (const auto& c : cases)
    {
        const AABB transformed = TransformAABB(kBox, c.matrix, c.flags);
        BoundsMinMax exact = BoundsMinMax::Empty();
        for (const Vector3f& corner : kBox.GetCorners())
            exact.Encapsulate(c.matrix.TransformPoint(corner));
        const AABB tight = AABB::FromMinMax(exact.min, exact.max);
        if (c.flags & (kUniformScaleMatrix | kNonUniformScaleMatrix))
        {
            // With a scale flag the result must match the corner bounds exactly, without the
            // tolerance allowed below.
            EXPECT_EQ(tight, transformed);
        }
        else
        {
            // A rigid transform's box equals the corner bounds up to rounding.
            EXPECT_VECTOR_NEAR(tight.m_Center, transformed.m_Center, 1e-5f);
            EXPECT_VECTOR_NEAR(tight.m_Extent, transformed.m_Extent, 1e-5f);
        }
    }

    const AABB moved = TransformAABBRotationPosition(kBox, rotation, position);
    const AABB fromMatrix = TransformAABB(kBox, rigid, 0);
    EXPECT_VECTOR_NEAR(fromMatrix.m_Center, moved.m_Center, 1e-5f);
    EXPECT_VECTOR_NEAR(fromMatrix.m_Extent, moved.m_Extent, 1e-5f);
    // Moving back returns the center; the extent can only grow.
    const AABB back = InverseTransformAABBRotationPosition(moved, rotation, position);
    EXPECT_VECTOR_NEAR(kBox.m_Center, back.m_Center, 1e-5f);
    // The way back bounds the already enlarged box, not the original one, so the original size is
    // a lower limit.
    EXPECT_GE(back.m_Extent.x, kBox.m_Extent.x);
    EXPECT_GE(back.m_Extent.z, kBox.m_Extent.z);
}

TEST(AABB, AbsMatrixTimesVector)
{
    Matrix3x3f m;
    m.SetColumns({1, -2, 0}, {0, 3, -1}, {4, 0, 2});
    // Each product is taken without its sign, the vector's included: x is 1*1 + 0*2 + 4*2 = 9, y
    // is 2*1 + 3*2 = 8 and z is 1*2 + 2*2 = 6.
    EXPECT_EQ((Vector3f{9, 8, 6}), AbsMatrix3x3TimesVector(m, {1, 2, -2}));
    Matrix4x4f big;
    big.SetFromMatrix3x3(m);
    // A large translation must not show in the result, as just the upper 3x3 part takes part.
    big.Get(0, 3) = 100.0f;
    EXPECT_EQ((Vector3f{9, 8, 6}), AbsMatrix3x3TimesVector(big, {1, 2, -2}));
}
} // namespace
