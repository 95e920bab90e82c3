// Immediate mode of the Direct3D back end: vertices collect in memory and are
// drawn from there at ImmediateEnd, or earlier once the list is long and holds
// whole primitives. Immediate drawing counts in no frame statistic.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

using namespace d3d9;

namespace
{
constexpr int kImmediateTexCoordUnits = 8;
constexpr UINT kImmediateStride = sizeof(D3D9ImmediateVertex);

constexpr D3DVERTEXELEMENT9 MakeElement(size_t offset, D3DDECLTYPE type, D3DDECLUSAGE usage, int usageIndex = 0)
{
    return {0, static_cast<uint16_t>(offset), type, 0, usage, static_cast<uint8_t>(usageIndex)};
}

constexpr D3DVERTEXELEMENT9 kImmediateElements[] = {
    MakeElement(offsetof(D3D9ImmediateVertex, position), D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION),
    MakeElement(offsetof(D3D9ImmediateVertex, normal), D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL),
    MakeElement(offsetof(D3D9ImmediateVertex, color), D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR),
    MakeElement(28, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 0),
    MakeElement(40, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1),
    MakeElement(52, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 2),
    MakeElement(64, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 3),
    MakeElement(76, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 4),
    MakeElement(88, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 5),
    MakeElement(100, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 6),
    MakeElement(112, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 7),
    D3DDECL_END,
};
static_assert(offsetof(D3D9ImmediateVertex, texCoords) == 28);
} // namespace

void GfxDeviceD3D9::ImmediateBegin(GfxPrimitiveType type)
{
    m_ImmediateType = type;
    m_ImmediateCount = 0;
}

void GfxDeviceD3D9::ImmediateVertex(float x, float y, float z)
{
    // Long lists are drawn in pieces, each of whole primitives. A strip's
    // next piece starts again from its last two vertices, or the triangles
    // that join the pieces would be lost; the piece ends after an even count,
    // so the first triangle of the next keeps its winding.
    size_t count = m_ImmediateCount;
    if (count >= kImmediateFlushVertices && count % (m_ImmediateType == kPrimitiveTriangles ? 3 : 4) == 0)
    {
        ImmediateEnd();
        ImmediateBegin(m_ImmediateType);
        if (m_ImmediateType == kPrimitiveTriangleStrip)
        {
            std::copy(m_ImmediateVertices.begin() + ptrdiff_t(count - 2),
                      m_ImmediateVertices.begin() + ptrdiff_t(count), m_ImmediateVertices.begin());
            count = 2;
        }
        else
        {
            count = 0;
        }
    }
    // The capacity is kept as a count: the list's size would be a division
    // by the vertex size on every vertex.
    if (count == m_ImmediateCapacity)
    {
        m_ImmediateCapacity = std::max<size_t>(64, count * 2);
        m_ImmediateVertices.resize(m_ImmediateCapacity);
    }
    // The vertex is written where it is drawn from. The position goes there
    // straight from the arguments; the rest is copied from offset 12, so the
    // copy reads the coordinates in the same 16-byte blocks as
    // ImmediateTexCoordAll has just written them, and the processor hands
    // them over from its store buffer instead of waiting for them to land.
    D3D9ImmediateVertex& vertex = m_ImmediateVertices[count];
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    constexpr size_t kAfterPosition = offsetof(D3D9ImmediateVertex, normal);
    static_assert(kAfterPosition == 12);
    std::memcpy(reinterpret_cast<unsigned char*>(&vertex) + kAfterPosition,
                reinterpret_cast<const unsigned char*>(&m_ImmediateCurrent) + kAfterPosition,
                sizeof(D3D9ImmediateVertex) - kAfterPosition);
    m_ImmediateCount = count + 1;
}

void GfxDeviceD3D9::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x;
    m_ImmediateCurrent.normal[1] = y;
    m_ImmediateCurrent.normal[2] = z;
}

void GfxDeviceD3D9::ImmediateColor(float r, float g, float b, float a)
{
    // Callers give every vertex its colour, mostly the same one. The same
    // bits pack the same, so one test of all four words skips the packing
    // (a zero of the other sign or a NaN merely packs again).
    const uint32_t differ = (std::bit_cast<uint32_t>(r) ^ std::bit_cast<uint32_t>(m_ImmediateColor.r)) |
                            (std::bit_cast<uint32_t>(g) ^ std::bit_cast<uint32_t>(m_ImmediateColor.g)) |
                            (std::bit_cast<uint32_t>(b) ^ std::bit_cast<uint32_t>(m_ImmediateColor.b)) |
                            (std::bit_cast<uint32_t>(a) ^ std::bit_cast<uint32_t>(m_ImmediateColor.a));
    if (differ == 0)
        return;
    m_ImmediateColor = {r, g, b, a};
    m_ImmediateCurrent.color = PackColorD3D(m_ImmediateColor);
}

void GfxDeviceD3D9::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float(&coordinate)[3] : m_ImmediateCurrent.texCoords)
    {
        coordinate[0] = x;
        coordinate[1] = y;
        coordinate[2] = z;
    }
}

void GfxDeviceD3D9::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= kImmediateTexCoordUnits)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmediateCurrent.texCoords[unit][0] = x;
    m_ImmediateCurrent.texCoords[unit][1] = y;
    m_ImmediateCurrent.texCoords[unit][2] = z;
}

void GfxDeviceD3D9::ImmediateEnd()
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (m_ImmediateCount == 0 || device == nullptr)
    {
        m_ImmediateCount = 0;
        return;
    }
    if (m_ImmediateDeclaration == nullptr)
        device->CreateVertexDeclaration(kImmediateElements, &m_ImmediateDeclaration);
    SetVertexDeclarationD3D(m_ImmediateDeclaration);
    // Every unit reads its own coordinate; a vertex program does its own generation.
    if (m_CurrentVertexShader != 0)
    {
        for (int unit = 0; unit < kImmediateTexCoordUnits; ++unit)
        {
            SetTexCoordIndexD3D(unit, static_cast<DWORD>(unit));
            device->SetTextureStageState(static_cast<DWORD>(unit), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            SetTexGenD3D(unit, kTexGenNone);
        }
    }
    else
    {
        // A unit without generation reads its own set; the two sets leave
        // the units where that is not sent yet, mostly none.
        constexpr uint32_t kUnits = (1u << kImmediateTexCoordUnits) - 1;
        for (uint32_t units = kUnits & ~(m_GeneratingUnits | m_OwnTexCoordUnits); units != 0; units &= units - 1)
        {
            const int unit = std::countr_zero(units);
            SetTexCoordIndexD3D(unit, static_cast<DWORD>(unit));
        }
    }
    BeforeDrawCall();

    const UINT count = static_cast<UINT>(m_ImmediateCount);
    const void* vertices = m_ImmediateVertices.data();
    switch (m_ImmediateType)
    {
    case kPrimitiveTriangles:
        if (count >= 3)
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count / 3, vertices, kImmediateStride);
        break;
    case kPrimitiveTriangleStrip:
        if (count >= 3)
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, count - 2, vertices, kImmediateStride);
        break;
    case kPrimitiveQuads:
        if (count >= 4)
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, count, count / 4 * 2, m_QuadIndices.data(),
                                           D3DFMT_INDEX16, vertices, kImmediateStride);
        break;
    case kPrimitiveLines:
        if (count >= 2)
            device->DrawPrimitiveUP(D3DPT_LINELIST, count / 2, vertices, kImmediateStride);
        break;
    default:
        // Line strips and points are not drawn on this back end.
        break;
    }
    m_ImmediateCount = 0;
}
