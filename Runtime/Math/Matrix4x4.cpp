/*
 * Builds, combines, inverts and applies 4x4 matrices stored column by column, with the translation
 * in data[12..14]. The in-place operations multiply on the right, so the newly added factor acts
 * on a vector first. General inversion tries a fast cofactor formula and falls back to elimination
 * with pivoting, while affine inversion is a separate path with its own singularity limit. The
 * inversions finish reading the source before they write, so source and destination may be the
 * same matrix.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Math/Quaternion.h"

#include <cmath>
#include <cstring>
#include <utility>

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = kIdentityMatrix4x4f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m)
{
    *this = kIdentityMatrix4x4f;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    *this = kIdentityMatrix4x4f;
    data[0] = v.x;
    data[5] = v.y;
    data[10] = v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    *this = kIdentityMatrix4x4f;
    data[12] = t.x;
    data[13] = t.y;
    data[14] = t.z;
    return *this;
}

// Here the vectors become rows, whereas SetOriginAndAxes makes them columns. For orthonormal axes
// and a zero origin the two results are inverses of each other.
Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    *this = {{x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOriginAndAxes(const Vector3f& origin, const Vector3f& x, const Vector3f& y,
                                         const Vector3f& z)
{
    *this = {{x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, origin.x, origin.y, origin.z, 1.0f}};
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    *this = TranslationRotationMatrix(position, rotation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x4f affine;
    *this = affine.SetTRS(position, rotation, scale).ToMatrix4x4();
    return *this;
}

// The inverse of T·R is R⁻¹·T⁻¹, hence the rotation is set first and the translation multiplied on
// its right. The conjugate equals the inverse only for a unit quaternion.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    *this = QuaternionToMatrix4x4(Conjugate(rotation));
    return Translate(-position);
}

// Maps each range to -1..1, looking along negative z: z = -zNear gives -1 and z = -zFar gives 1.
// With left 0 and right 4, x = 4 gives 0.5 * 4 - 1 = 1. The two bounds of a pair must differ, or
// the divisions have a zero denominator.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(data, 0, sizeof data);
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfViewY, float aspect, float zNear, float zFar)
{
    // Degrees to radians, halved: 90 becomes about 0.785, whose cotangent is 1.
    const float halfAngle = fieldOfViewY * 0.5f / 360.0f * 2.0f * kPi;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    std::memset(data, 0, sizeof data);
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    // With zNear 1 and zFar 3 these two elements are -2 and -3. A point at z = -1 gives (2 - 3) /
    // 1 = -1 and one at z = -3 gives (6 - 3) / 3 = 1.
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    // Makes w equal to -z, so the later division by w shrinks distant points.
    Get(3, 2) = -1.0f;
    return *this;
}

// Equals this·S: the first three columns are scaled over all four rows, and the translation column
// stays as it is.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    const float factors[3] = {v.x, v.y, v.z};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            Get(row, column) *= factors[column];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Summed in the order of the full product, so this equals this·T(t) bit for bit.
    for (int row = 0; row < 4; ++row)
        Get(row, 3) = Get(row, 0) * t.x + Get(row, 1) * t.y + Get(row, 2) * t.z + Get(row, 3);
    return *this;
}

// The product is returned by value before the assignment, so m may be this matrix.
Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& m)
{
    *this = MultiplyMatrices4x4(*this, m);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Starting right of the diagonal swaps each pair once; covering the full square would swap
    // every pair back.
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(Get(row, column), Get(column, row));
    return *this;
}

// The comparison is strict, so an epsilon of 0 rejects even the exact identity.
bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int i = 0; i < 16; ++i)
        if (!ApproximatelyEqual(data[i], kIdentityMatrix4x4f.data[i], epsilon))
            return false;
    return true;
}

bool Matrix4x4f::ProjectPointPerspective(const Vector3f& p, Vector3f& outPoint) const
{
    const float w = data[3] * p.x + data[7] * p.y + data[11] * p.z + data[15];
    // Only the magnitude of w is tested. With a matrix from SetPerspective, a point behind the eye
    // has negative w and still returns true, with x and y mirrored.
    if (std::fabs(w) > 1e-7f)
    {
        outPoint = TransformPoint(p) / w;
        return true;
    }
    outPoint = kZeroVector3f;
    return false;
}

// Undoes the translation, then multiplies by the transpose of the upper 3x3. That inverts the
// matrix only when its axes are orthonormal: under a uniform scale of 2 the point would come back
// 4 times too large.
Vector3f Matrix4x4f::InverseTransformPointAffine(const Vector3f& p) const
{
    const Vector3f d{p.x - data[12], p.y - data[13], p.z - data[14]};
    return {data[0] * d.x + data[1] * d.y + data[2] * d.z, data[4] * d.x + data[5] * d.y + data[6] * d.z,
            data[8] * d.x + data[9] * d.y + data[10] * d.z};
}

// In a·b the matrix b acts first. The order of the four terms matters: Translate and AffineProduct
// repeat it so that their results agree with this one.
Matrix4x4f MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                   a.Get(row, 2) * b.Get(2, column) + a.Get(row, 3) * b.Get(3, column);
    return out;
}

namespace
{
// Gauss-Jordan elimination: row operations that turn the left half into the identity turn the
// right half into the inverse. On a zero pivot the destination is filled with zeros.
bool InvertByElimination(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // Rows of [source | identity].
    float rows[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            rows[row][column] = source.Get(row, column);
            rows[row][column + 4] = row == column ? 1.0f : 0.0f;
        }

    // Rows are exchanged through these pointers, so no row data moves.
    float* order[4] = {rows[0], rows[1], rows[2], rows[3]};
    for (int pivotIndex = 0; pivotIndex < 4; ++pivotIndex)
    {
        // One pass from the bottom brings the largest magnitude to the top of
        // the remaining rows; equal magnitudes keep their order.
        for (int i = 3; i > pivotIndex; --i)
            if (std::fabs(order[i][pivotIndex]) > std::fabs(order[i - 1][pivotIndex]))
                std::swap(order[i], order[i - 1]);

        float* pivotRow = order[pivotIndex];
        const float pivot = pivotRow[pivotIndex];
        if (pivot == 0.0f)
        {
            std::memset(destination.data, 0, sizeof destination.data);
            return false;
        }
        // Taken before the loop because the loop overwrites the pivot element with 1.
        const float reciprocal = 1.0f / pivot;
        for (int column = 0; column < 8; ++column)
            pivotRow[column] *= reciprocal;

        // Clears the column above the pivot as well as below, so no back substitution is needed.
        for (int i = 0; i < 4; ++i)
        {
            if (i == pivotIndex)
                continue;
            float* row = order[i];
            // Must be saved first: the subtraction sets row[pivotIndex] to about zero while later
            // columns still need the old value.
            const float factor = row[pivotIndex];
            for (int column = 0; column < 8; ++column)
                row[column] -= factor * pivotRow[column];
        }
    }

    // Reads through order, since the rows may no longer lie in their original sequence.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            destination.Get(row, column) = order[row][column + 4];
    return true;
}

// Cofactors from the twelve 2x2 minors of the top and bottom row pairs. The
// formula is symmetric under transposition, so it reads the column-major
// array as if it were row-major and still yields the inverse.
bool InvertByCofactors(const Matrix4x4f& source, Matrix4x4f& destination)
{
    const float* a = source.data;
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    // Laplace expansion: each minor of the first eight floats times the complementary minor of the
    // last eight.
    const float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const float reciprocal = 1.0f / determinant;
    // A determinant that is zero, too small for its reciprocal or not finite
    // goes to elimination, which decides exactly which matrices fail.
    if (!std::isfinite(reciprocal) || !std::isfinite(determinant) || determinant == 0.0f)
        return false;

    // Collected apart from the destination because the source elements are needed up to the last
    // line.
    float b[16];
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * reciprocal;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * reciprocal;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * reciprocal;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * reciprocal;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * reciprocal;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * reciprocal;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * reciprocal;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * reciprocal;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * reciprocal;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * reciprocal;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * reciprocal;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * reciprocal;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * reciprocal;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * reciprocal;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * reciprocal;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * reciprocal;
    std::memcpy(destination.data, b, sizeof b);
    return true;
}
} // namespace

// A uniform scale of 1e-13 has a determinant near 1e-39, whose reciprocal overflows a float.
// Elimination still inverts it, because each pivot is only 1e-13. A false result leaves the
// destination all zeros.
bool InvertMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    return InvertByCofactors(source, destination) || InvertByElimination(source, destination);
}

// Inverts the upper 3x3 by its adjugate and derives the translation from it. The bottom row of the
// source is not read and is taken as (0, 0, 0, 1).
bool InvertAffineMatrix(const Matrix4x4f& source, Matrix4x4f& destination)
{
    const float m00 = source.Get(0, 0), m01 = source.Get(0, 1), m02 = source.Get(0, 2);
    const float m10 = source.Get(1, 0), m11 = source.Get(1, 1), m12 = source.Get(1, 2);
    const float m20 = source.Get(2, 0), m21 = source.Get(2, 1), m22 = source.Get(2, 2);
    const Vector3f translation{source.Get(0, 3), source.Get(1, 3), source.Get(2, 3)};

    const float positive = m00 * m11 * m22 + m10 * m21 * m02 + m20 * m01 * m12;
    const float negative = -m20 * m11 * m02 - m10 * m01 * m22 - m00 * m21 * m12;
    const float determinant = positive + negative;
    // Squaring covers both signs; the limit is a determinant magnitude of about 3.2e-13. A uniform
    // scale of 1e-5 has determinant 1e-15 and is refused here, though InvertMatrix4x4 can invert
    // it.
    if (determinant * determinant < 1e-25f)
    {
        std::memset(destination.data, 0, sizeof destination.data);
        return false;
    }

    Matrix4x4f inverse;
    inverse.Get(0, 0) = (m11 * m22 - m12 * m21) / determinant;
    inverse.Get(0, 1) = (m02 * m21 - m01 * m22) / determinant;
    inverse.Get(0, 2) = (m01 * m12 - m02 * m11) / determinant;
    inverse.Get(1, 0) = (m12 * m20 - m10 * m22) / determinant;
    inverse.Get(1, 1) = (m00 * m22 - m02 * m20) / determinant;
    inverse.Get(1, 2) = (m02 * m10 - m00 * m12) / determinant;
    inverse.Get(2, 0) = (m10 * m21 - m11 * m20) / determinant;
    inverse.Get(2, 1) = (m01 * m20 - m00 * m21) / determinant;
    inverse.Get(2, 2) = (m00 * m11 - m01 * m10) / determinant;
    // Needs the nine elements above. From y = M·x + t follows x = M⁻¹·y - M⁻¹·t, so a scale of 2
    // with translation 6 inverts to scale 0.5 with translation -3.
    const Vector3f inverseTranslation = -inverse.TransformDirection(translation);
    inverse.Get(0, 3) = inverseTranslation.x;
    inverse.Get(1, 3) = inverseTranslation.y;
    inverse.Get(2, 3) = inverseTranslation.z;
    // Callers read the whole matrix, so the bottom row is always written.
    inverse.Get(3, 0) = inverse.Get(3, 1) = inverse.Get(3, 2) = 0.0f;
    inverse.Get(3, 3) = 1.0f;
    destination = inverse;
    return true;
}

namespace
{
// Four elements per pass, then the remainder; each group is read before it is
// written so in and out may be the same array.
template <typename Transform>
void TransformArrayUnrolled(const Vector3f* in, Vector3f* out, size_t count, Transform transform)
{
    // Ten elements take two groups of four and two single steps. Writing i + 4 <= count avoids
    // count - 4, which would wrap around for counts below four. An out that starts shortly after
    // in, within the same array, would overwrite input not yet read.
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const Vector3f v0 = in[i], v1 = in[i + 1], v2 = in[i + 2], v3 = in[i + 3];
        out[i] = transform(v0);
        out[i + 1] = transform(v1);
        out[i + 2] = transform(v2);
        out[i + 3] = transform(v3);
    }
    for (; i < count; ++i)
        out[i] = transform(in[i]);
}
} // namespace

// Applies no division by w, so a projection matrix needs ProjectPointPerspective instead.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformArrayUnrolled(in, out, count, [&m](const Vector3f& p) { return m.TransformPoint(p); });
}

void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformArrayUnrolled(in, out, count, [&m](const Vector3f& v) { return m.TransformDirection(v); });
}
