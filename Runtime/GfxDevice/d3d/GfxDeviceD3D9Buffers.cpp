// Mesh buffers of the Direct3D back end: their declarations, the coordinate
// sets the units read, the dynamic buffer, and the default-pool buffers given
// back before a reset.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3DDynamicVBO.h"
#include "Runtime/GfxDevice/d3d/D3DVBO.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

#include <algorithm>

using namespace d3d9;

// Draws from buffers go through PrepareBufferDraw, which brings the declaration and coordinate
// sets up to date before the per-draw state. Default-pool buffers must be gone before a device
// reset: SetDynamicVBOTracked lists them, and ReleaseD3DDefaultPoolResources, which the
// constructor registers as the release callback, has each give its buffer back. The shared dynamic
// buffer is made on demand, so it returns by itself after a reset.
VBO* GfxDeviceD3D9::CreateVBO()
{
    return new D3DVBO(*this);
}

void GfxDeviceD3D9::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

// The device keeps ownership and a reset destroys the buffer, so callers ask again instead of
// keeping the pointer.
DynamicVBO* GfxDeviceD3D9::GetDynamicVBO()
{
    constexpr uint32_t kVertexCapacity = 1048576;
    constexpr uint32_t kIndexCapacity = 65536;
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<D3DDynamicVBO>(*this, kVertexCapacity, kIndexCapacity);
    return m_DynamicVBO.get();
}

IDirect3DVertexDeclaration9* GfxDeviceD3D9::GetVertexDeclaration(VertexChannelMask mask)
{
    IDirect3DDevice9* device = GetD3DDevice();
    return device != nullptr ? m_VertexDeclarations.Get(*device, mask) : nullptr;
}

void GfxDeviceD3D9::PrepareBufferDraw(IDirect3DVertexDeclaration9* declaration, const ChannelBinding& binding)
{
    SetVertexDeclarationD3D(declaration);
    ApplyTexCoordIndices(binding);
    BeforeDrawCall();
}

void GfxDeviceD3D9::ApplyTexCoordIndices(const ChannelBinding& binding)
{
    IDirect3DDevice9* device = GetD3DDevice();
    // m_TexCoordIndex has eight entries, whatever the adapter reports.
    const int units = std::min(GetGraphicsCaps().maxTexCoords, 8);
    const bool vertexProgram = m_CurrentVertexShader != 0;
    for (int unit = 0; unit < units; ++unit)
    {
        if (vertexProgram)
        {
            SetTexCoordIndexD3D(unit, static_cast<DWORD>(unit));
            device->SetTextureStageState(static_cast<DWORD>(unit), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            // This also clears the unit's bit in m_ObjectTexGenUnits, the set whose transforms are
            // sent before each draw.
            SetTexGenD3D(unit, kTexGenNone);
            continue;
        }
        // The device's coordinate index also carries the generation mode in its high bits, so a
        // plain set number would switch generation off.
        if (m_TexGen[unit] > kTexGenNone)
            continue;
        // Any other source leaves the unit's index as it was.
        const int source = binding.GetSource(kBindTargetTexCoord0 + unit);
        if (source == kChannelSourceTexCoord)
            SetTexCoordIndexD3D(unit, 0);
        else if (source == kChannelSourceTexCoord1)
            SetTexCoordIndexD3D(unit, 1);
    }
}

void GfxDeviceD3D9::SetDynamicVBOTracked(D3DVBO* vbo, bool tracked)
{
    // A buffer is listed at most once, so repeated calls with the same flag change nothing.
    const auto found = std::find(m_DynamicVBOs.begin(), m_DynamicVBOs.end(), vbo);
    if (tracked && found == m_DynamicVBOs.end())
        m_DynamicVBOs.push_back(vbo);
    else if (!tracked && found != m_DynamicVBOs.end())
        m_DynamicVBOs.erase(found);
}

void GfxDeviceD3D9::ReleaseD3DDefaultPoolResources()
{
    // The bindings hold references of their own that would outlive the reset.
    if (IDirect3DDevice9* device = GetD3DDevice())
    {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
    }
    // The next GetDynamicVBO makes a new one.
    m_DynamicVBO.reset();
    // The loop walks the list itself, so ReleaseDefaultPoolBuffer must not lead back into
    // SetDynamicVBOTracked.
    for (D3DVBO* vbo : m_DynamicVBOs)
        vbo->ReleaseDefaultPoolBuffer();
    ReleaseRenderTexturesD3D();
}
