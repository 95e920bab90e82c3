#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstring>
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

// A running product of affine matrices held as four columns of four lanes,
// so each further factor costs twelve broadcasts, twelve lane-wise products
// and nine lane-wise sums with nothing written back to memory. Lane r of each
// column sums the terms of row r in the order the full 4x4 product sums them,
// with the bottom row's terms (a zero, or the translation times one) left
// out, so the result equals the upper rows of MultiplyMatrices4x4 for finite
// matrices. The fourth lane is never read.
class AffineProduct
{
public:
    explicit AffineProduct(const Matrix3x4f& first)
        : m_Column0(Column(first, 0))
        , m_Column1(Column(first, 1))
        , m_Column2(Column(first, 2))
        , m_Column3(Column(first, 3))
    {
    }

    // this = this·next.
    void MultiplyBy(const Matrix3x4f& next)
    {
        const float* b = next.data;
        const Lanes a0 = m_Column0;
        const Lanes a1 = m_Column1;
        const Lanes a2 = m_Column2;
        m_Column0 = a0 * Broadcast(b[0]) + a1 * Broadcast(b[1]) + a2 * Broadcast(b[2]);
        m_Column1 = a0 * Broadcast(b[3]) + a1 * Broadcast(b[4]) + a2 * Broadcast(b[5]);
        m_Column2 = a0 * Broadcast(b[6]) + a1 * Broadcast(b[7]) + a2 * Broadcast(b[8]);
        m_Column3 = a0 * Broadcast(b[9]) + a1 * Broadcast(b[10]) + a2 * Broadcast(b[11]) + m_Column3;
    }

    Matrix3x4f Get() const
    {
        const Lanes columns[4] = {m_Column0, m_Column1, m_Column2, m_Column3};
        Matrix3x4f out;
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                out.data[column * 3 + row] = columns[column][row];
        return out;
    }

    // The full matrix with the bottom row (0, 0, 0, 1).
    void Store(Matrix4x4f& out) const
    {
        StoreColumn(m_Column0, 0.0f, out.data);
        StoreColumn(m_Column1, 0.0f, out.data + 4);
        StoreColumn(m_Column2, 0.0f, out.data + 8);
        StoreColumn(m_Column3, 1.0f, out.data + 12);
    }

private:
    typedef float Lanes __attribute__((vector_size(16)));
    static Lanes Broadcast(float value) { return Lanes{value, value, value, value}; }
    static Lanes Column(const Matrix3x4f& m, int column)
    {
        const float* source = m.data + column * 3;
        return Lanes{source[0], source[1], source[2], 0.0f};
    }
    static void StoreColumn(Lanes lanes, float bottom, float* out)
    {
        lanes[3] = bottom;
        std::memcpy(out, &lanes, sizeof(lanes));
    }

    Lanes m_Column0;
    Lanes m_Column1;
    Lanes m_Column2;
    Lanes m_Column3;
};

// a·b of two affine matrices, with AffineProduct's sums.
inline Matrix3x4f MultiplyAffine(const Matrix3x4f& a, const Matrix3x4f& b)
{
    AffineProduct product(a);
    product.MultiplyBy(b);
    return product.Get();
}
