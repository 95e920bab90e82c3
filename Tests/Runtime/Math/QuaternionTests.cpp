/*
 * Checks quaternion algebra, its matrix forms, interpolation, Euler angle conversion and the
 * builders that turn directions into rotations. Many checks compare a quaternion result with the
 * same rotation built another way, through a matrix or an axis and angle. Since q and -q describe
 * one rotation, a comparison by components has to settle the sign first, and interpolation has to
 * take the shorter arc. Degenerate input such as zero vectors, opposite directions and Euler poles
 * has fixed results that callers can rely on.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/RotationBuilders.h"
#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const Quaternionf kSomeRotation = Normalize(Quaternionf{0.3f, -0.5f, 0.2f, 0.8f});

TEST(Quaternion, ProductAppliesTheRightOperandFirst)
{
    const Quaternionf aboutX = AxisAngleToQuaternion({1, 0, 0}, kHalfPi);
    const Quaternionf aboutZ = AxisAngleToQuaternion({0, 0, 1}, kHalfPi);
    // z first: x -> y, then x: y -> z.
    EXPECT_VECTOR_NEAR((Vector3f{0, 0, 1}), RotateVector(aboutX * aboutZ, {1, 0, 0}), 1e-6f);
    // The matrix product keeps the operand order of the quaternion product, so the two can be
    // exchanged without reversing factors.
    const Matrix3x3f product = QuaternionToMatrix3x3(aboutX * aboutZ);
    Matrix3x3f matrixProduct = QuaternionToMatrix3x3(aboutX);
    EXPECT_TRUE(MatricesNear(matrixProduct.MultiplyInPlace(QuaternionToMatrix3x3(aboutZ)), product, 1e-6f));
    Quaternionf inPlace = aboutX;
    inPlace *= aboutZ;
    EXPECT_EQ(aboutX * aboutZ, inPlace);
}

TEST(Quaternion, MatrixRoundTripCoversEveryBranch)
{
    // Each rotation makes a different element dominate: the trace, then x, y and z.
    const Quaternionf rotations[] = {kSomeRotation, AxisAngleToQuaternion({1, 0, 0}, 3.0f),
                                     AxisAngleToQuaternion({0, 1, 0}, 3.0f), AxisAngleToQuaternion({0, 0, 1}, 3.0f),
                                     Normalize(Quaternionf{0.6f, 0.6f, 0.1f, 0.1f})};
    // A turn of 3 radians has the trace 1 + 2 * cos(3), about -0.98, so the trace cannot be used
    // and the axis with the largest diagonal element decides. The last rotation has equal x and y,
    // which makes two diagonal elements tie.
    for (const Quaternionf& q : rotations)
    {
        Quaternionf back = Matrix3x3ToQuaternion(QuaternionToMatrix3x3(q));
        // The matrix is the same for q and -q, so the sign is lost on the way. It is aligned here
        // before the components are compared.
        if (Dot(back, q) < 0.0f)
            back = -back;
        EXPECT_QUATERNION_NEAR(q, back, 1e-6f);
        // RotateVector must match the matrix product exactly, not just closely.
        EXPECT_EQ(QuaternionToMatrix3x3(q).MultiplyVector({1, 2, 3}), RotateVector(q, {1, 2, 3}));
    }
    EXPECT_EQ(kIdentityMatrix4x4f, QuaternionToMatrix4x4(kIdentityQuaternionf));
}

// The matrix forms are built from doubled components; doubling is exact, so
// every element must equal the textbook 2·(a·b) expression bit for bit, also
// for quaternions that are not of unit length, with or without a translation.
TEST(Quaternion, MatrixElementsEqualTheTextbookExpressions)
{
    const Quaternionf quaternions[] = {kSomeRotation, Quaternionf{-0.7f, 0.1f, 0.6f, -0.2f},
                                       Quaternionf{3.0f, -1.5f, 0.25f, 7.0f}, Quaternionf{1e-3f, 0, -1e-4f, 1}};
    for (const Quaternionf& q : quaternions)
    {
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        // The elements are listed column by column: the second one, 2(xy + zw), belongs to row 1,
        // column 0.
        const Matrix3x3f expected{{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w),
                                   2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w),
                                   2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)}};
        EXPECT_EQ(expected, QuaternionToMatrix3x3(q));
        Matrix4x4f expected4x4;
        EXPECT_EQ(expected4x4.SetFromMatrix3x3(expected), QuaternionToMatrix4x4(q));
        // T·R: the position goes into the translation column only.
        expected4x4.data[12] = 1.5f;
        expected4x4.data[13] = -2.0f;
        expected4x4.data[14] = 1e6f;
        EXPECT_EQ(expected4x4, TranslationRotationMatrix({1.5f, -2.0f, 1e6f}, q));
    }
}

TEST(Quaternion, NormalizeSafe)
{
    // A zero quaternion has no direction to keep and becomes the identity. The next one has length
    // 5, giving 3/5 and 4/5.
    EXPECT_EQ(kIdentityQuaternionf, NormalizeSafe({0, 0, 0, 0}));
    EXPECT_EQ((Quaternionf{0, 0.6f, 0, 0.8f}), NormalizeSafe({0, 3, 0, 4}));
}

TEST(Quaternion, SlerpOfOppositeSignsIsTheRotationItself)
{
    // The dot product of q and -q is -1. Once the signs are aligned both ends are the same, so t
    // has no influence, not even at 1.5.
    const Quaternionf q{0.5f, -0.5f, 0.5f, 0.5f};
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f})
        EXPECT_EQ(q, Slerp(q, -q, t)) << t;
}

TEST(Quaternion, SlerpUsesLerpFromDotPointNineFive)
{
    // A long second operand tells the branches apart: Lerp normalises, the
    // spherical branch does not.
    const Quaternionf a = kIdentityQuaternionf;
    // Against the identity only w counts, so the dot product is exactly 0.95 and the case sits on
    // the threshold itself. The length of b is about 5.1, which an unnormalised result would show.
    const Quaternionf b{0.0f, 0.0f, 5.0f, 0.95f};
    ASSERT_EQ(0.95f, Dot(a, b));
    EXPECT_EQ(Lerp(a, b, 0.3f), Slerp(a, b, 0.3f));
    EXPECT_NEAR(1.0f, Magnitude(Slerp(a, b, 0.3f)), 1e-6f);
}

TEST(Quaternion, SlerpFollowsTheArc)
{
    const Quaternionf a = AxisAngleToQuaternion({0, 1, 0}, 0.2f);
    const Quaternionf b = AxisAngleToQuaternion({0, 1, 0}, 2.2f);
    // The ends are 2 radians apart, so the dot product is cos(1), about 0.54, and the spherical
    // branch runs. Halfway from 0.2 to 2.2 is 1.2; a quarter of the way is 0.7.
    EXPECT_QUATERNION_NEAR(AxisAngleToQuaternion({0, 1, 0}, 1.2f), Slerp(a, b, 0.5f), 1e-6f);
    // The shorter arc: -b is the same rotation.
    EXPECT_QUATERNION_NEAR(AxisAngleToQuaternion({0, 1, 0}, 0.7f), Slerp(a, -b, 0.25f), 1e-6f);
    // Lerp follows the chord and does not turn at constant speed, hence the much wider tolerance.
    EXPECT_QUATERNION_NEAR(AxisAngleToQuaternion({0, 1, 0}, 0.7f), Lerp(a, -b, 0.25f), 0.02f);
}

TEST(EulerAngles, Conversions)
{
    const Quaternionf quarterTurnY = EulerToQuaternion({0, kHalfPi, 0});
    EXPECT_EQ((Quaternionf{0, 0.70710677f, 0, 0.70710677f}), quarterTurnY);
    EXPECT_VECTOR_NEAR((Vector3f{0, 1.5707964f, 0}), QuaternionToEuler(quarterTurnY), 1e-6f);
    EXPECT_EQ(kZeroVector3f, QuaternionToEuler(kIdentityQuaternionf));
    // Angles are reported from 0 up to a full turn, so -0.5 comes back as 2 pi - 0.5.
    EXPECT_VECTOR_NEAR((Vector3f{0, 0, kTwoPi - 0.5f}), QuaternionToEuler(AxisAngleToQuaternion({0, 0, 1}, -0.5f)),
                       1e-5f);
}

TEST(EulerAngles, OrderIsYXZ)
{
    const Vector3f euler{0.3f, 1.1f, -0.4f};
    // The right operand acts first: the turn about z, then x, then y.
    const Quaternionf expected = AxisAngleToQuaternion({0, 1, 0}, euler.y) * AxisAngleToQuaternion({1, 0, 0}, euler.x) *
                                 AxisAngleToQuaternion({0, 0, 1}, euler.z);
    const Quaternionf q = EulerToQuaternion(euler);
    EXPECT_QUATERNION_NEAR(expected, q, 1e-6f);
    // The quaternion does not keep the negative z angle; -0.4 returns as about 5.88. The input is
    // wrapped the same way before comparing.
    Vector3f wrapped = euler;
    WrapEulerAngles(wrapped);
    EXPECT_VECTOR_NEAR(wrapped, QuaternionToEuler(q), 1e-5f);
}

TEST(EulerAngles, PolesPutTheTurnIntoY)
{
    const struct
    {
        float angleAboutX;
        float expectedX;
    } cases[] = {{kHalfPi, kHalfPi}, {-kHalfPi, kTwoPi - kHalfPi}};
    for (const auto& c : cases)
    {
        // With x at a quarter turn either way, the y and z turns share one axis and cannot be told
        // apart. The conversion reports this by returning false, sets z to 0 and puts the whole
        // turn into y.
        const Quaternionf q = AxisAngleToQuaternion({0, 1, 0}, 0.5f) * AxisAngleToQuaternion({1, 0, 0}, c.angleAboutX);
        Vector3f euler;
        EXPECT_FALSE(Matrix3x3ToEuler(QuaternionToMatrix3x3(q), euler));
        EXPECT_NEAR(c.expectedX, euler.x, 1e-5f);
        EXPECT_NEAR(0.5f, euler.y, 1e-3f);
        EXPECT_EQ(0.0f, euler.z);
    }
}

TEST(EulerAngles, WrapOnce)
{
    Vector3f angles{-0.00005f, -1.0f, 7.0f};
    WrapEulerAngles(angles);
    // A value this little below zero is left alone, so rounding noise does not jump to a full
    // turn.
    EXPECT_EQ(-0.00005f, angles.x);
    EXPECT_EQ(-1.0f + kTwoPi, angles.y);
    EXPECT_EQ(7.0f - kTwoPi, angles.z);
    // At most one full turn is added or subtracted: -20 becomes about -13.7 and stays negative.
    // 6.2830853 is just under 2 pi and is kept.
    Vector3f far{-20.0f, 6.2830853f, 20.0f};
    WrapEulerAngles(far);
    EXPECT_EQ((Vector3f{-20.0f + kTwoPi, 6.2830853f, 20.0f - kTwoPi}), far);
}

TEST(RotationBuilders, FromToRotation)
{
    // Opposite vectors: the half turn about y.
    EXPECT_EQ((Quaternionf{0, 1, 0, 0}), FromToRotation({1, 0, 0}, {-1, 0, 0}));
    Matrix3x3f halfTurn;
    halfTurn.SetFromToRotation({1, 0, 0}, {-1, 0, 0});
    EXPECT_EQ((Matrix3x3f{}.SetScale({-1, 1, -1})), halfTurn);

    const struct
    {
        // The lengths differ on purpose, since only directions may matter. The third pair is
        // opposite along z and the fourth is parallel.
        Vector3f from, to;
    } cases[] = {{{1, 0, 0}, {0, 3, 0}}, {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 2}, {0, 0, -1}}, {{0, 1, 0}, {0, 5, 0}}};
    for (const auto& c : cases)
        EXPECT_VECTOR_NEAR(Normalize(c.to), RotateVector(FromToRotation(c.from, c.to), Normalize(c.from)), 1e-5f);

    // A zero or nearly zero vector, here one of length 0.000001, has no usable direction, so the
    // result is the identity.
    EXPECT_EQ(kIdentityQuaternionf, FromToRotation({0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(kIdentityQuaternionf, FromToRotation({1, 0, 0}, {0.000001f, 0, 0}));
}

TEST(RotationBuilders, LookRotation)
{
    // Starts from a recognisable value because a failed call must leave the output untouched.
    Quaternionf q = kSomeRotation;
    EXPECT_FALSE(LookRotation({0, 0, 0}, {0, 1, 0}, q));
    // Forward is parallel to up, so no sideways axis can be derived from the two.
    EXPECT_FALSE(LookRotation({0, 2, 0}, {0, 1, 0}, q));
    EXPECT_EQ(kSomeRotation, q);

    ASSERT_TRUE(LookRotation({1, 0, 1}, {0, 1, 0}, q));
    EXPECT_VECTOR_NEAR(Normalize(Vector3f{1, 0, 1}), RotateVector(q, {0, 0, 1}), 1e-6f);
    // Up is kept exactly upright here because it is perpendicular to the forward direction.
    EXPECT_VECTOR_NEAR((Vector3f{0, 1, 0}), RotateVector(q, {0, 1, 0}), 1e-6f);

    ASSERT_TRUE(LookRotation({0, 0, 1}, {0, 1, 0}, q));
    EXPECT_EQ(kIdentityQuaternionf, q);
}
} // namespace
