#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <type_traits>

struct Quaternionf;

// Sixteen floats in column-major order: row r, column c is data[4c + r], so
// the translation of an affine matrix is data[12..14] and the bottom row is
// data[3], data[7], data[11], data[15]. Points are columns (x, y, z, 1) and
// directions (x, y, z, 0); a product A·B applies B first.
struct Matrix4x4f
{
    float data[16];

    // Exact, element-wise.
    bool operator==(const Matrix4x4f&) const = default;

    float& Get(int row, int column) { return data[column * 4 + row]; }
    float Get(int row, int column) const { return data[column * 4 + row]; }

    Matrix4x4f& SetIdentity();
    // m in the upper-left 3x3, no translation, bottom row (0, 0, 0, 1).
    Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);
    // Diagonal (v.x, v.y, v.z, 1).
    Matrix4x4f& SetScale(const Vector3f& v);
    // Identity with translation t.
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // Rows 0 to 2 of the upper 3x3 are x, y and z; no translation.
    Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Columns x, y, z and the origin as translation.
    Matrix4x4f& SetOriginAndAxes(const Vector3f& origin, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // T·R.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // T·R·S.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of SetTR for a unit rotation.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fieldOfViewY, float aspect, float zNear, float zFar);

    // this = this·S(v).
    Matrix4x4f& Scale(const Vector3f& v);
    // this = this·T(t).
    Matrix4x4f& Translate(const Vector3f& t);
    // this = this·m.
    Matrix4x4f& MultiplyInPlace(const Matrix4x4f& m);
    Matrix4x4f& Transpose();

    // Every element within epsilon (strictly) of the identity's.
    bool IsIdentity(float epsilon) const;

    // Rows 0 to 2 applied to (p, 1); no perspective division.
    Vector3f TransformPoint(const Vector3f& p) const
    {
        return {data[0] * p.x + data[4] * p.y + data[8] * p.z + data[12],
                data[1] * p.x + data[5] * p.y + data[9] * p.z + data[13],
                data[2] * p.x + data[6] * p.y + data[10] * p.z + data[14]};
    }
    // The upper 3x3 applied to v.
    Vector3f TransformDirection(const Vector3f& v) const
    {
        return {data[0] * v.x + data[4] * v.y + data[8] * v.z, data[1] * v.x + data[5] * v.y + data[9] * v.z,
                data[2] * v.x + data[6] * v.y + data[10] * v.z};
    }
    // Divides by w = row 3 applied to (p, 1). When |w| is not above 1e-7 the
    // point has no projection: outPoint is zero and the result false.
    bool ProjectPointPerspective(const Vector3f& p, Vector3f& outPoint) const;
    // The transposed upper 3x3 applied to p - translation; exact only for
    // orthonormal rotation parts.
    Vector3f InverseTransformPointAffine(const Vector3f& p) const;
};

static_assert(std::is_trivially_copyable_v<Matrix4x4f> && sizeof(Matrix4x4f) == 64);

inline constexpr Matrix4x4f kIdentityMatrix4x4f{
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// a·b, the full 4x4 product.
Matrix4x4f MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b);

// General inverse. Cofactors when the determinant and its reciprocal are
// finite and non-zero; otherwise Gauss-Jordan elimination with partial
// pivoting, where an exactly zero pivot makes the matrix singular: the
// destination becomes all zeros and the result is false. source and
// destination may be the same matrix.
bool InvertMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);

// Inverse of an affine matrix; only the upper 3x4 of source is read and the
// destination's bottom row is (0, 0, 0, 1). When the squared determinant of
// the 3x3 part is below 1e-25 the destination becomes all zeros and the result
// is false. source and destination may be the same matrix.
bool InvertAffineMatrix(const Matrix4x4f& source, Matrix4x4f& destination);

// TransformPoint on count points; in and out may be the same array.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// TransformDirection on count vectors; in and out may be the same array.
void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
