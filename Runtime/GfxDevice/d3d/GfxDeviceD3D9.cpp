#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "PlatformDependent/SystemInfo/VideoMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9GpuPrograms.h"
#include "Runtime/GfxDevice/d3d/D3DDynamicVBO.h"

#include <algorithm>

using namespace d3d9;

GfxDevice* CreateGfxDeviceD3D9()
{
    if (!LoadD3D9())
        return nullptr;
    InitializeD3DCaps(GetGraphicsCaps(), *GetD3DObject(), GetD3DAdapterFormat(), GetVideoMemorySizeMB());
    return new GfxDeviceD3D9();
}

GfxDeviceD3D9::GfxDeviceD3D9()
    : GfxDevice(kGfxRendererD3D9)
{
    // Texel centres sit half a texel off the pixel centres.
    m_UsesHalfTexelOffset = true;
    m_WorldStack.Reset();
    m_ProjectionStack.Reset();
    m_QuadIndices.resize(kImmediateQuadCount * 6);
    FillQuadIndices(m_QuadIndices.data(), kImmediateQuadCount);
    InvalidateState();
    m_Stats.ResetFrame();
    SetD3DDefaultPoolRelease(
        [](void* device) { static_cast<GfxDeviceD3D9*>(device)->ReleaseD3DDefaultPoolResources(); }, this);
}

GfxDeviceD3D9::~GfxDeviceD3D9()
{
    SetD3DDefaultPoolRelease(nullptr, nullptr);
    if (m_ImmediateDeclaration != nullptr)
        m_ImmediateDeclaration->Release();
    m_FixedFunctionShaders.Release();
    // Records still alive belong to their callers; their objects go with the device.
    ReleaseRenderTexturesD3D();
    m_DynamicVBO.reset();
    m_VertexDeclarations.ReleaseAll();
    m_Textures.ReleaseAll();
    ReleaseD3DDevice();
    UnloadD3D9();
}

bool GfxDeviceD3D9::BeginFrame()
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return false;
    if (IsD3DDeviceLost())
    {
        const HRESULT result = device->TestCooperativeLevel();
        if (FAILED(result))
        {
            // The device may be reset now; the frame after the reset renders.
            if (result == D3DERR_DEVICENOTRESET)
            {
                ResetD3DDevice();
                ResetD3DDevice9();
                InvalidateState();
            }
            return false;
        }
        AcquireD3DBackBuffer();
        SetD3DDeviceLost(false);
        ResetD3DStateCache();
    }
    device->BeginScene();
    SetD3DInScene(true);
    return true;
}

void GfxDeviceD3D9::EndFrame()
{
    IDirect3DDevice9* device = GetD3DDevice();
    // A scene opened before the device was lost is still ended.
    if (device == nullptr || !IsD3DInScene())
        return;
    // Chunks do not carry a lock over into the next frame.
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->EndFrame();
    device->EndScene();
    SetD3DInScene(false);
}

bool GfxDeviceD3D9::NeedsBeginFrame() const
{
    return !IsD3DInScene();
}

void GfxDeviceD3D9::PresentFrame()
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr || IsD3DDeviceLost())
        return;
    if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        SetD3DDeviceLost(true);
}
