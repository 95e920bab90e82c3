#pragma once

#include "Runtime/Math/Vector3.h"

#include <type_traits>

struct Matrix4x4f;

// Nine floats in column-major order: row r, column c is data[3c + r].
// Vectors are columns multiplied on the right (M·v).
struct Matrix3x3f
{
    float data[9];

    bool operator==(const Matrix3x3f&) const = default;

    float& Get(int row, int column) { return data[column * 3 + row]; }
    float Get(int row, int column) const { return data[column * 3 + row]; }

    Matrix3x3f& SetIdentity();
    // Diagonal (v.x, v.y, v.z).
    Matrix3x3f& SetScale(const Vector3f& v);
    // The upper-left 3x3 of m.
    Matrix3x3f& SetFromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetColumns(const Vector3f& c0, const Vector3f& c1, const Vector3f& c2);
    // Rows x, y, z: the transpose of SetColumns.
    Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rotation by angle radians about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // The rotation that maps the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    // this = this·m.
    Matrix3x3f& MultiplyInPlace(const Matrix3x3f& m);
    Matrix3x3f& Transpose();
    // Full inverse through the 4x4 inversion; on a singular matrix returns
    // false and leaves all zeros.
    bool InvertFull();
    // The inverse transpose, which carries normals; the matrix is all zeros
    // when it had no inverse.
    Matrix3x3f& InvertTranspose();

    Vector3f MultiplyVector(const Vector3f& v) const
    {
        return {data[0] * v.x + data[3] * v.y + data[6] * v.z, data[1] * v.x + data[4] * v.y + data[7] * v.z,
                data[2] * v.x + data[5] * v.y + data[8] * v.z};
    }
};

static_assert(std::is_trivially_copyable_v<Matrix3x3f> && sizeof(Matrix3x3f) == 36);

inline constexpr Matrix3x3f kIdentityMatrix3x3f{{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
