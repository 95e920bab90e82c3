#pragma once

#include "Runtime/Math/Matrix4x4.h"

// A stack of up to 16 matrices, never empty: the device keeps its world and
// projection matrices in two of them. Pushing onto a full stack or popping
// the last entry logs and changes nothing.
class MatrixStack
{
public:
    static constexpr int kCapacity = 16;

    MatrixStack() { Reset(); }

    // Depth 1 with identity.
    void Reset();
    const Matrix4x4f& Top() const { return m_Matrices[m_Depth - 1]; }
    void SetTop(const Matrix4x4f& matrix) { m_Matrices[m_Depth - 1] = matrix; }
    // The top becomes top x matrix.
    void MultTop(const Matrix4x4f& matrix);
    // Copies the top into a new entry above it.
    void Push();
    void Pop();
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kCapacity];
    int m_Depth = 1;
};
