#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

#include "PlatformDependent/D3D9/D3D9Interfaces.h"
#include "PlatformDependent/SystemInfo/VideoMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

#include <algorithm>

using namespace d3d9;

namespace
{
D3DCOLOR ToD3DColor(const ColorRGBA& color)
{
    const auto channel = [](float value)
    { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (channel(color.a) << 24) | (channel(color.r) << 16) | (channel(color.g) << 8) | channel(color.b);
}
} // namespace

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
    m_World.SetIdentity();
    m_Stats.ResetFrame();
}

GfxDeviceD3D9::~GfxDeviceD3D9()
{
    ReleaseD3DDevice();
    UnloadD3D9();
}

void GfxDeviceD3D9::ResetStateCache()
{
    TouchPassState();
}

void GfxDeviceD3D9::InvalidateState()
{
    ResetStateCache();
    m_TexEnvUnitCache.ClearAll();
    m_LightCache.ClearAll();
}

void GfxDeviceD3D9::Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth)
{
    IDirect3DDevice9* device = GetD3DDevice();
    DWORD flags = clearColor ? D3DCLEAR_TARGET : 0;
    if (clearDepth && HasD3DDepthBuffer())
        flags |= D3DCLEAR_ZBUFFER;
    if (device == nullptr || flags == 0)
        return;
    device->Clear(0, nullptr, flags, ToD3DColor(color), depth, 0);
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
        ResetStateCache();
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

void GfxDeviceD3D9::SetInvertProjectionMatrix(bool enable)
{
    m_InvertProjection = enable;
}

bool GfxDeviceD3D9::GetInvertProjectionMatrix() const
{
    return m_InvertProjection;
}

void GfxDeviceD3D9::SetViewport(int x, int y, int width, int height)
{
    m_Viewport = {x, y, width, height};
}

RectInt GfxDeviceD3D9::GetViewport() const
{
    return m_Viewport;
}

void GfxDeviceD3D9::SetScissorEnabled(bool enable)
{
    m_ScissorEnabled = enable;
}

bool GfxDeviceD3D9::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}

void GfxDeviceD3D9::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor = {x, y, width, height};
}

RectInt GfxDeviceD3D9::GetScissorRect() const
{
    return m_Scissor;
}

void GfxDeviceD3D9::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
}

void GfxDeviceD3D9::GetWorldMatrix(float outMatrix[16]) const
{
    std::copy(std::begin(m_World.data), std::end(m_World.data), outMatrix);
}

void GfxDeviceD3D9::LoadIdentityWorld()
{
    m_World.SetIdentity();
}

void GfxDeviceD3D9::SetEngineBlendFactors(BlendFactor, BlendFactor)
{
    TouchPassState();
}

void GfxDeviceD3D9::SetEngineDepthWrite(bool)
{
    TouchPassState();
}
