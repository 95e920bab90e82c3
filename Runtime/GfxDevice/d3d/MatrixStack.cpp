/*
 * Keeps the matrices in a fixed array where m_Depth counts the entries in use and the top sits at
 * m_Depth - 1, so a pop only lowers the count.
 */
#include "Runtime/GfxDevice/d3d/MatrixStack.h"

#include "Runtime/Utilities/LogAssert.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

void MatrixStack::MultTop(const Matrix4x4f& matrix)
{
    SetTop(MultiplyMatrices4x4(Top(), matrix));
}

void MatrixStack::Push()
{
    if (m_Depth >= kCapacity)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth] = m_Matrices[m_Depth - 1];
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}
