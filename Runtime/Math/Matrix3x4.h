#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <type_traits>

// The upper three rows of an affine 4x4 (bottom row (0, 0, 0, 1) implied), in
// the 4x4's column-major order: row r, column c is data[3c + r], so the
// translation is data[9..11]. Three quarters of the memory and about half the
// arithmetic of the full matrix where every matrix is a placement in space.
struct Matrix3x4f
{
    float data[12];

    bool operator==(const Matrix3x4f&) const = default;

    float& Get(int row, int column) { return data[column * 3 + row]; }
    float Get(int row, int column) const { return data[column * 3 + row]; }

    // T·R and T·R·S; Matrix4x4f's builders are these with the bottom row added.
    inline Matrix3x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    inline Matrix3x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // The full matrix with the bottom row (0, 0, 0, 1).
    inline Matrix4x4f ToMatrix4x4() const;
};

static_assert(std::is_trivially_copyable_v<Matrix3x4f> && sizeof(Matrix3x4f) == 48);

inline Matrix3x4f& Matrix3x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    const Matrix3x3f r = QuaternionToMatrix3x3(rotation);
    for (int i = 0; i < 9; ++i)
        data[i] = r.data[i];
    data[9] = position.x;
    data[10] = position.y;
    data[11] = position.z;
    return *this;
}

inline Matrix3x4f& Matrix3x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    const float factors[3] = {scale.x, scale.y, scale.z};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) *= factors[column];
    return *this;
}

inline Matrix4x4f Matrix3x4f::ToMatrix4x4() const
{
    Matrix4x4f m;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
            m.data[column * 4 + row] = data[column * 3 + row];
        m.data[column * 4 + 3] = column == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// a·b of two affine matrices. The terms are summed in the order the full 4x4
// product sums them, with the bottom row's terms (a zero, or the translation
// times one) left out, so the result equals the upper rows of
// MultiplyMatrices4x4 for finite matrices.
inline Matrix3x4f MultiplyAffine(const Matrix3x4f& a, const Matrix3x4f& b)
{
    Matrix3x4f out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
        {
            const float sum =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
            out.Get(row, column) = column == 3 ? sum + a.Get(row, 3) : sum;
        }
    return out;
}
