/*
 * Turns a mask of vertex channels into a Direct3D 9 vertex declaration. The cache looks the mask
 * up first and, on a miss, has BuildVertexElements lay out the elements from a fixed table, then
 * stores the device's answer under that mask.
 */
#include "Runtime/GfxDevice/d3d/D3DVertexDeclarations.h"

#include "Backends/D3D9/D3D9Interfaces.h"

using namespace d3d9;

namespace
{
struct ChannelElement
{
    D3DDECLTYPE type;
    D3DDECLUSAGE usage;
    uint8_t usageIndex;
};

// Indexed by channel number, so rows must keep channel order. Each type must be as wide as
// GetVertexChannelSize says, or the offsets of later channels would be wrong.
constexpr ChannelElement kChannelElements[kVertexChannelCount] = {
    {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
    {D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},  {D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
    {D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1}, {D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TANGENT, 0},
};
} // namespace

int BuildVertexElements(VertexChannelMask mask, D3DVERTEXELEMENT9 (&outElements)[kVertexChannelCount + 1])
{
    int count = 0;
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        const ChannelElement& element = kChannelElements[c];
        outElements[count++] = {0, static_cast<uint16_t>(offset), element.type, 0, element.usage, element.usageIndex};
        offset += GetVertexChannelSize(c);
    }
    outElements[count] = D3DDECL_END;
    return count;
}

IDirect3DVertexDeclaration9* D3DVertexDeclarationCache::Get(IDirect3DDevice9& device, VertexChannelMask mask)
{
    // Masks that differ only in unknown bits share one entry.
    mask &= kVertexMaskAll;
    const auto found = m_Declarations.find(mask);
    if (found != m_Declarations.end())
        return found->second;
    D3DVERTEXELEMENT9 elements[kVertexChannelCount + 1];
    BuildVertexElements(mask, elements);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (device.CreateVertexDeclaration(elements, &declaration) != D3D_OK)
        declaration = nullptr;
    m_Declarations.emplace(mask, declaration);
    return declaration;
}

void D3DVertexDeclarationCache::ReleaseAll()
{
    for (auto& [mask, declaration] : m_Declarations)
    {
        if (declaration != nullptr)
            declaration->Release();
    }
    // Emptied so that no released pointer is handed out; a later Get asks the device again, for
    // refused masks too.
    m_Declarations.clear();
}
