/*
 * Checks the 4x4 and 3x3 matrices: inversion, builders, products, projection and array transforms.
 * The tests mainly play one route against another, such as an inverse multiplied back to the
 * identity, an in-place call against one with a separate destination, or a shortcut against the
 * full product. Exact comparison is used where two routes must round alike, and MatricesNear or a
 * vector tolerance where they may differ. Vectors are columns, so the right-hand factor of a
 * product acts first and the translation sits in column 3.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
Matrix4x4f MakeTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetTRS(position, rotation, scale);
    return m;
}

// Prefills destinations. A 7 that survives a call reveals an element that was not written, while
// an all-zero matrix is what a failed inversion must leave behind.
Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& element : m.data)
        element = value;
    return m;
}

// All four components are nonzero, so the rotation mixes the three axes and a swapped or
// sign-flipped term shows up.
const Quaternionf kSomeRotation = Normalize(Quaternionf{0.3f, -0.5f, 0.2f, 0.8f});

TEST(Matrix4x4, InvertMatrix4x4)
{
    // Row swaps are required: the diagonal starts with zeros.
    Matrix4x4f permutation{{0, 1, 0, 0, 0, 0, 3, 0, 2, 0, 0, 0, 0, 0, 0, 1}};
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    // Scales whose determinant leaves the float range are still invertible.
    Matrix4x4f tiny, huge;
    // The determinants would be 1e-40, below the normal float range, and 1e40, which overflows to
    // infinity. Judging invertibility by a float determinant would go wrong here.
    tiny.SetScale({1e-20f, 1e-20f, 1.0f});
    huge.SetScale({1e20f, 1e20f, 1.0f});
    const Matrix4x4f invertible[] = {
        kIdentityMatrix4x4f, permutation, perspective, MakeTRS({1, -2, 3}, kSomeRotation, {2, 0.5f, -3}), tiny, huge};
    for (const Matrix4x4f& m : invertible)
    {
        Matrix4x4f inverse = Filled(7.0f);
        ASSERT_TRUE(InvertMatrix4x4(m, inverse));
        EXPECT_TRUE(MatricesNear(kIdentityMatrix4x4f, MultiplyMatrices4x4(m, inverse), 1e-4f));
        // In place gives the same result.
        Matrix4x4f inPlace = m;
        // Source and destination are the same object, so the inversion must not read an element it
        // has already overwritten with a result.
        ASSERT_TRUE(InvertMatrix4x4(inPlace, inPlace));
        EXPECT_EQ(inverse, inPlace);
    }
    Matrix4x4f identityInverse;
    InvertMatrix4x4(kIdentityMatrix4x4f, identityInverse);
    EXPECT_EQ(kIdentityMatrix4x4f, identityInverse);
}

TEST(Matrix4x4, InvertMatrix4x4FailsOnSingularMatrices)
{
    // The row is cleared across all four columns, translation included, so no pivot can be found
    // for it.
    Matrix4x4f zeroRow = MakeTRS({1, 2, 3}, kSomeRotation, {1, 2, 3});
    for (int column = 0; column < 4; ++column)
        zeroRow.Get(2, column) = 0.0f;
    Matrix4x4f flat;
    flat.SetScale({1, 0, 1});
    for (const Matrix4x4f& m : {zeroRow, flat})
    {
        Matrix4x4f destination = Filled(7.0f);
        EXPECT_FALSE(InvertMatrix4x4(m, destination));
        // Failure clears the destination; the old content is not kept.
        EXPECT_EQ(Filled(0.0f), destination);
    }
}

TEST(Matrix4x4, InvertAffineMatrixWritesTheWholeDestination)
{
    const Matrix4x4f m = MakeTRS({1, -2, 3}, kSomeRotation, {2, 0.5f, -3});
    Matrix4x4f general;
    ASSERT_TRUE(InvertMatrix4x4(m, general));

    Matrix4x4f affine = Filled(7.0f);
    ASSERT_TRUE(InvertAffineMatrix(m, affine));
    EXPECT_TRUE(MatricesNear(general, affine, 1e-5f));
    // Elements 3, 7, 11 and 15 form the bottom row, which must be written as 0, 0, 0, 1 and not
    // left at the prefilled 7.
    EXPECT_EQ(0.0f, affine.data[3]);
    EXPECT_EQ(0.0f, affine.data[7]);
    EXPECT_EQ(0.0f, affine.data[11]);
    EXPECT_EQ(1.0f, affine.data[15]);

    // Only the upper 3x4 of the source is read.
    Matrix4x4f withGarbageRow = m;
    // The general inverse would be changed by this value. The affine one must ignore it and match
    // the earlier result exactly.
    withGarbageRow.Get(3, 0) = 5.0f;
    Matrix4x4f inPlace = withGarbageRow;
    ASSERT_TRUE(InvertAffineMatrix(inPlace, inPlace));
    EXPECT_EQ(affine, inPlace);
}

TEST(Matrix4x4, InvertAffineMatrixRejectsNearlySingularParts)
{
    const struct
    {
        // Used as the x scale with the other two at 1, so it is the determinant of the 3x3 part.
        // 1e-12 is still accepted and 1e-13 is not.
        float determinant;
        bool invertible;
    } cases[] = {{1e-13f, false}, {1e-12f, true}, {0.0f, false}};
    for (const auto& c : cases)
    {
        Matrix4x4f m;
        m.SetScale({c.determinant, 1.0f, 1.0f});
        // A nonzero translation makes sure that failure clears column 3 as well.
        m.Get(0, 3) = 4.0f;
        Matrix4x4f destination = Filled(7.0f);
        EXPECT_EQ(c.invertible, InvertAffineMatrix(m, destination)) << c.determinant;
        if (!c.invertible)
        {
            EXPECT_EQ(Filled(0.0f), destination);
        }
    }
}

TEST(Matrix4x4, PerspectiveExample)
{
    Matrix4x4f m;
    m.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
    Matrix4x4f expected = Filled(0.0f);
    expected.Get(0, 0) = 1.0f;
    expected.Get(1, 1) = 1.0f;
    // With near 1 and far 3 the depth terms are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) =
    // -3. The -1 in the bottom row makes w equal to -z.
    expected.Get(2, 2) = -2.0f;
    expected.Get(2, 3) = -3.0f;
    expected.Get(3, 2) = -1.0f;
    EXPECT_EQ(expected, m);
}

TEST(Matrix4x4, OrthoMapsTheBoxOntoTheCanonicalVolume)
{
    Matrix4x4f m;
    // The view looks down negative z, so the near distance 0.5 is the plane z = -0.5 and maps to
    // -1. In x the width is 8: -2 * 2/8 - 4/8 = -1.
    m.SetOrtho(-2.0f, 6.0f, 1.0f, 3.0f, 0.5f, 10.5f);
    EXPECT_EQ((Vector3f{-1, -1, -1}), m.TransformPoint({-2, 1, -0.5f}));
    EXPECT_VECTOR_NEAR((Vector3f{1, 1, 1}), m.TransformPoint({6, 3, -10.5f}), 1e-6f);
    EXPECT_EQ(1.0f, m.Get(3, 3));
}

TEST(Matrix4x4, InPlaceProductsMatchTheFullProduct)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(75.0f, 1.3f, 0.1f, 100.0f);
    const Vector3f t{1.5f, -2.25f, 7.1f};
    Matrix4x4f translation;
    translation.SetTranslate(t);
    const Matrix4x4f expected = MultiplyMatrices4x4(perspective, translation);

    Matrix4x4f multiplied = perspective;
    multiplied.MultiplyInPlace(translation);
    EXPECT_EQ(expected, multiplied);

    Matrix4x4f translated = perspective;
    // Translate multiplies on the right, so the translation acts before the existing matrix. The
    // result must equal the full product exactly, which binds the shortcut to the same rounding.
    // Scale below follows the same rule.
    translated.Translate(t);
    EXPECT_EQ(expected, translated);

    const Vector3f s{2, -1, 0.5f};
    Matrix4x4f scale;
    scale.SetScale(s);
    Matrix4x4f scaled = perspective;
    scaled.Scale(s);
    EXPECT_EQ(MultiplyMatrices4x4(perspective, scale), scaled);
}

TEST(Matrix4x4, TRSBuilders)
{
    const Vector3f position{1, -2, 3}, scale{2, 0.5f, -3};
    Matrix4x4f t, r, s;
    t.SetTranslate(position);
    r = QuaternionToMatrix4x4(kSomeRotation);
    s.SetScale(scale);
    const Matrix4x4f trs = MakeTRS(position, kSomeRotation, scale);
    // The order is translation * rotation * scale, so a point is scaled first and moved last.
    EXPECT_TRUE(MatricesNear(MultiplyMatrices4x4(MultiplyMatrices4x4(t, r), s), trs, 1e-6f));

    Matrix4x4f tr, trInverse;
    tr.SetTR(position, kSomeRotation);
    trInverse.SetTRInverse(position, kSomeRotation);
    EXPECT_TRUE(MatricesNear(kIdentityMatrix4x4f, MultiplyMatrices4x4(tr, trInverse), 1e-5f));
    const Vector3f p{4, 5, -6};
    EXPECT_VECTOR_NEAR(p, tr.InverseTransformPointAffine(tr.TransformPoint(p)), 1e-5f);

    Matrix4x4f axes, originAndAxes;
    axes.SetAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    // The two builders lay the same vectors out as transposes of each other. The origin is zero
    // because a translation would end up in the bottom row when transposed.
    originAndAxes.SetOriginAndAxes({0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(axes, originAndAxes.Transpose());
}

TEST(Matrix4x4, ProjectPointPerspective)
{
    Matrix4x4f m;
    m.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
    Vector3f out{9, 9, 9};
    // At z = 0 the projected w is 0 and there is nothing to divide by. The call fails and sets the
    // output to zero.
    EXPECT_FALSE(m.ProjectPointPerspective({5, 3, 0}, out));
    EXPECT_EQ(kZeroVector3f, out);
    EXPECT_TRUE(m.ProjectPointPerspective({0, 0, -1}, out));
    // On the near plane, z = (-2 * -1 - 3) / 1 = -1. On the far plane below, z = (-2 * -3 - 3) / 3
    // = 1.
    EXPECT_EQ((Vector3f{0, 0, -1}), out);
    EXPECT_TRUE(m.ProjectPointPerspective({0, 0, -3}, out));
    EXPECT_EQ((Vector3f{0, 0, 1}), out);
}

TEST(Matrix4x4, IsIdentity)
{
    Matrix4x4f m = kIdentityMatrix4x4f;
    EXPECT_TRUE(m.IsIdentity(0.00001f));
    // The tolerance applies to the deviation of a single element: 0.000005 is within 0.00001,
    // while 0.00002 is not.
    m.Get(2, 3) = 0.000005f;
    EXPECT_TRUE(m.IsIdentity(0.00001f));
    m.Get(2, 3) = 0.00002f;
    EXPECT_FALSE(m.IsIdentity(0.00001f));
}

TEST(Matrix4x4, ArrayTransformsMatchSinglePointsForEveryRemainder)
{
    const Matrix4x4f m = MakeTRS({1, -2, 3}, kSomeRotation, {2, 0.5f, -3});
    // Counts 0 to 9 cover the empty array and leave every possible remainder for batches of up to
    // ten elements. For an empty vector, data() may be null.
    for (size_t count = 0; count <= 9; ++count)
    {
        std::vector<Vector3f> points(count);
        for (size_t i = 0; i < count; ++i)
            points[i] = {float(i), 1.0f - float(i), 0.5f * float(i)};
        std::vector<Vector3f> transformed(count), directions(count);
        TransformPoints3x4(m, points.data(), transformed.data(), count);
        TransformDirections3x3(m, points.data(), directions.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(m.TransformPoint(points[i]), transformed[i]);
            EXPECT_EQ(m.TransformDirection(points[i]), directions[i]);
        }
        // Runs last because it overwrites the points that the comparisons above still need as
        // their source.
        TransformPoints3x4(m, points.data(), points.data(), count);
        EXPECT_EQ(transformed, points);
    }
}

TEST(Matrix3x3, InversionAndTranspose)
{
    Matrix3x3f m;
    m.SetScale({2, 4, -8});
    Matrix3x3f normals = m;
    // For a pure scale this gives the reciprocals 1/2, 1/4 and -1/8. They are powers of two, hence
    // the exact comparison.
    normals.InvertTranspose();
    EXPECT_EQ((Matrix3x3f{}.SetScale({0.5f, 0.25f, -0.125f})), normals);

    Matrix3x3f rotation = QuaternionToMatrix3x3(kSomeRotation);
    Matrix3x3f inverse = rotation;
    ASSERT_TRUE(inverse.InvertFull());
    Matrix3x3f transposed = rotation;
    EXPECT_TRUE(MatricesNear(transposed.Transpose(), inverse, 1e-6f));
    // MultiplyInPlace changes rotation itself, so this has to come after the copies taken from it.
    EXPECT_TRUE(MatricesNear(kIdentityMatrix3x3f, rotation.MultiplyInPlace(inverse), 1e-6f));

    Matrix3x3f singular;
    // The second column is twice the first, which makes the determinant 0. After the failure the
    // old columns must be gone.
    singular.SetColumns({1, 2, 3}, {2, 4, 6}, {0, 0, 1});
    EXPECT_FALSE(singular.InvertFull());
    EXPECT_EQ((Matrix3x3f{}), singular);
}

TEST(Matrix3x3, BuildersAgree)
{
    Matrix3x3f columns, axes;
    columns.SetColumns({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    // SetAxes writes the vectors as rows where SetColumns writes them as columns.
    axes.SetAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(axes, columns.Transpose());

    const Vector3f axis = Normalize(Vector3f{1, 2, -2});
    Matrix3x3f axisAngle;
    axisAngle.SetAxisAngle(axis, 0.7f);
    EXPECT_TRUE(MatricesNear(QuaternionToMatrix3x3(AxisAngleToQuaternion(axis, 0.7f)), axisAngle, 1e-6f));
    // A rotation leaves its own axis where it is.
    EXPECT_VECTOR_NEAR(axis, axisAngle.MultiplyVector(axis), 1e-6f);

    Matrix4x4f big = MakeTRS({7, 8, 9}, kSomeRotation, {1, 1, 1});
    Matrix3x3f upper;
    upper.SetFromMatrix4x4(big);
    Matrix4x4f back;
    back.SetFromMatrix3x3(upper);
    // The 3x3 matrix cannot carry the translation, so it is removed before the comparison. The
    // rest of the last row and column must come back as in the identity.
    big.Get(0, 3) = big.Get(1, 3) = big.Get(2, 3) = 0.0f;
    EXPECT_EQ(big, back);
}
} // namespace
