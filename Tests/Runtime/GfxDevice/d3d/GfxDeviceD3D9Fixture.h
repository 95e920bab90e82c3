#pragma once

#include "Backends/D3D9/MemoryD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The Direct3D back end on a windowed 64 x 64 in-memory device whose adapter
// has scissor and both depth biases. Calls() reads the device's call log as
// lines "Name first second third"; every test leaves no object alive and the
// process's capability record as it found it.
class GfxDeviceD3D9Test : public testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        d3d9::D3DCAPS9& caps = m_Runtime.GetAdapters()[0].caps;
        caps.RasterCaps |= d3d9::D3DPRASTERCAPS_SCISSORTEST | d3d9::D3DPRASTERCAPS_DEPTHBIAS |
                           d3d9::D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS;
        ConfigureAdapter(m_Runtime.GetAdapters()[0]);
        d3d9::SetD3D9Library(&m_Runtime);
        LogCapture log;
        ASSERT_TRUE(LoadD3D9());
        InitializeD3DCaps(GetGraphicsCaps(), *GetD3DObject(), GetD3DAdapterFormat(), 64);
        ASSERT_TRUE(InitializeD3DDevice(&m_Buffers, kSize, kSize, 60, false, false, 0, m_Buffers));
        m_Device = std::make_unique<GfxDeviceD3D9>();
        m_Runtime.ClearCalls();
    }

    void TearDown() override
    {
        m_Device.reset();
        d3d9::SetD3D9Library(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        EXPECT_EQ(0, m_Runtime.GetLiveObjectCount()) << "a reference was not released";
    }

    // A test changes the adapter here, before the device reads it.
    virtual void ConfigureAdapter(d3d9::MemoryAdapter&) {}

    static std::string Line(d3d9::D3D9Call call, uint32_t first = 0, uint32_t second = 0, uint32_t third = 0)
    {
        return std::string(d3d9::GetD3D9CallName(call)) + " " + std::to_string(first) + " " + std::to_string(second) +
               " " + std::to_string(third);
    }
    static std::string RenderState(d3d9::D3DRENDERSTATETYPE state, uint32_t value)
    {
        return Line(d3d9::D3D9Call::kSetRenderState, state, value);
    }

    // The calls since the last look, which the look forgets.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> lines;
        for (const d3d9::D3D9CallRecord& record : m_Runtime.GetCalls())
            lines.push_back(Line(record.call, record.first, record.second, record.third));
        m_Runtime.ClearCalls();
        return lines;
    }

    d3d9::MemoryDeviceState& State() { return m_Runtime.GetDeviceState(); }

    d3d9::MemoryD3D9Runtime m_Runtime;
    GraphicsCaps m_SavedCaps;
    D3DScreenBuffers m_Buffers;
    std::unique_ptr<GfxDeviceD3D9> m_Device;
};
