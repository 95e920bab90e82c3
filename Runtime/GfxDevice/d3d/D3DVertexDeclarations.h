#pragma once

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/VertexStreams.h"

#include <map>

namespace d3d9
{
class IDirect3DDevice9;
class IDirect3DVertexDeclaration9;
} // namespace d3d9

// The elements of the interleaved vertices of the channels in mask: one per
// present channel, all in stream 0, packed in channel order, then the end
// marker. Answers the element count before the end marker.
int BuildVertexElements(VertexChannelMask mask, d3d9::D3DVERTEXELEMENT9 (&outElements)[kVertexChannelCount + 1]);

// The device's vertex declarations, one per channel mask, made on first use.
// A declaration the device refused stays null, so it is asked only once.
// Main thread only.
class D3DVertexDeclarationCache
{
public:
    D3DVertexDeclarationCache() = default;
    D3DVertexDeclarationCache(const D3DVertexDeclarationCache&) = delete;
    D3DVertexDeclarationCache& operator=(const D3DVertexDeclarationCache&) = delete;
    ~D3DVertexDeclarationCache() { ReleaseAll(); }

    d3d9::IDirect3DVertexDeclaration9* Get(d3d9::IDirect3DDevice9& device, VertexChannelMask mask);
    void ReleaseAll();

private:
    std::map<VertexChannelMask, d3d9::IDirect3DVertexDeclaration9*> m_Declarations;
};
