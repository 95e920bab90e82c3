#pragma once

#include "Backends/D3D9/Windows/WindowsD3D9Window.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/Runtime/GfxDevice/DeviceScenes.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

// The Direct3D back end on the installed runtime, drawing into a windowed
// device of the scenes' frame size, as the player makes it.
class WineGfxDeviceD3D9Test : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(LoadD3D9()) << m_Log.GetText();
        InitializeD3DCaps(GetGraphicsCaps(), *GetD3DObject(), GetD3DAdapterFormat(), 64);
        m_Window = d3d9::CreateD3D9Window(kSceneFrameSize, kSceneFrameSize);
        ASSERT_NE(nullptr, m_Window);
        D3DScreenBuffers buffers;
        ASSERT_TRUE(InitializeD3DDevice(m_Window, kSceneFrameSize, kSceneFrameSize, 0, false, false, 0, buffers))
            << m_Log.GetText();
        // The process's device, so that programs are made for it.
        const GfxDeviceCreators creators = {[]() -> GfxDevice* { return new GfxDeviceD3D9(); },
                                            []() -> GfxDevice* { return nullptr; }};
        ASSERT_TRUE(InitializeGfxDeviceWith(creators));
    }

    void TearDown() override
    {
        // The device releases the runtime's device and unloads it.
        DestroyGfxDevice();
        d3d9::DestroyD3D9Window(m_Window);
        GetGraphicsCaps() = m_SavedCaps;
    }

    LogCapture m_Log;
    GraphicsCaps m_SavedCaps;
    d3d9::HWND m_Window = nullptr;
};
