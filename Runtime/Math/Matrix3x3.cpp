/*
 * Builds, multiplies and inverts 3x3 matrices in place; apart from InvertFull, the methods return
 * the matrix itself so calls can be chained. Inversion has no code of its own here: it goes
 * through a 4x4 matrix and back.
 */
#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <utility>

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = kIdentityMatrix3x3f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& v)
{
    *this = {{v.x, 0.0f, 0.0f, 0.0f, v.y, 0.0f, 0.0f, 0.0f, v.z}};
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromMatrix4x4(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetColumns(const Vector3f& c0, const Vector3f& c1, const Vector3f& c2)
{
    *this = {{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z}};
    return *this;
}

// The literal is column-major, so x.x, y.x, z.x form the first column. Multiplying by v then gives
// the dot products of v with x, y and z.
Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    *this = {{x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z}};
    return *this;
}

// Sums c·I, t times the outer product of the axis with itself, and s times its cross-product
// matrix. A quarter turn about (0, 0, 1) has c = 0, s = t = 1, so element (1, 0) is 1 and x maps
// to y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + x * x * t;
    Get(1, 1) = c + y * y * t;
    Get(2, 2) = c + z * z * t;
    Get(0, 1) = x * y * t - z * s;
    Get(1, 0) = x * y * t + z * s;
    Get(0, 2) = x * z * t + y * s;
    Get(2, 0) = x * z * t - y * s;
    Get(1, 2) = y * z * t - x * s;
    Get(2, 1) = y * z * t + x * s;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    // For nearly parallel vectors the cross product below vanishes and h would divide by almost
    // zero.
    if (e > 0.999999f)
        return SetIdentity();

    if (e < -0.999999f)
    {
        // Nearly opposite: a half turn about an axis perpendicular to from.
        Vector3f left{0.0f, from.z, -from.y};
        // The first candidate vanishes when from points along x; the second is then close to unit
        // length.
        if (Dot(left, left) < 1e-6f)
            left = {-from.z, 0.0f, from.x};
        left = Normalize(left);
        const Vector3f up = CrossProduct(left, from);
        const float u[3] = {up.x, up.y, up.z};
        const float f[3] = {from.x, from.y, from.z};
        const float l[3] = {left.x, left.y, left.z};
        // Keeps up and negates from and left, which is the half turn about up.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                Get(row, column) = u[row] * u[column] - f[row] * f[column] - l[row] * l[column];
        return *this;
    }

    const Vector3f v = CrossProduct(from, to);
    // For unit vectors Dot(v, v) is 1 - e², so h equals 1 / (1 + e); with e = 0.5 that is 0.5 /
    // 0.75 = 2/3.
    const float h = (1.0f - e) / Dot(v, v);
    const float vs[3] = {v.x, v.y, v.z};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Get(row, column) = h * vs[row] * vs[column] + (row == column ? e : 0.0f);
    // Adds the cross-product matrix of v, the part that gives the turn its direction.
    Get(0, 1) -= v.z;
    Get(1, 0) += v.z;
    Get(0, 2) += v.y;
    Get(2, 0) -= v.y;
    Get(1, 2) -= v.x;
    Get(2, 1) += v.x;
    return *this;
}

Matrix3x3f& Matrix3x3f::MultiplyInPlace(const Matrix3x3f& m)
{
    // Every element of this is read for several results, so writing in place would corrupt later
    // sums; m may also be this matrix.
    Matrix3x3f result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.Get(row, column) =
                Get(row, 0) * m.Get(0, column) + Get(row, 1) * m.Get(1, column) + Get(row, 2) * m.Get(2, column);
    *this = result;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::InvertFull()
{
    Matrix4x4f m;
    // The added row and column come from the identity, so the upper-left 3x3 of the 4x4 inverse is
    // the inverse wanted here.
    m.SetFromMatrix3x3(*this);
    const bool inverted = InvertMatrix4x4(m, m);
    SetFromMatrix4x4(m);
    return inverted;
}

Matrix3x3f& Matrix3x3f::InvertTranspose()
{
    InvertFull();
    return Transpose();
}
