#pragma once

#include <cstdint>

// Counters the back ends bump while drawing, and the screen-buffer memory
// estimate. The per-frame block is zeroed once per frame by the player loop.
class GfxDeviceStats
{
public:
    struct FrameCounters
    {
        int32_t vertexProgramBinds;
        int32_t fragmentProgramBinds;
        int32_t redundantVertexProgramBinds;
        int32_t redundantFragmentProgramBinds;
        int32_t textureBinds;
        int32_t redundantTextureSets;
        int32_t lightChanges;
        int32_t redundantLightSets;
        int32_t renderTargetChanges;
        int32_t vertexBufferUploads;
        int32_t vertexBufferUploadBytes;
        int32_t indexBufferUploads;
        int32_t indexBufferUploadBytes;
        int32_t drawCalls;
        int32_t triangles;
        int32_t vertices;
    };

    struct ScreenBuffers
    {
        int32_t width;
        int32_t height;
        int32_t samples;
        int64_t bytes;
    };

    GfxDeviceStats();

    // Zeroes the per-frame counters; the screen buffers stay.
    void ResetFrame();

    // Records the screen size and sample count and estimates the bytes of
    // the screen buffers: width x height x ((colour + depth) x max(samples, 1) + resolve).
    void SetScreenBuffers(int width, int height, int colorBytes, int resolveBytes, int depthBytes, int samples);

    FrameCounters& GetFrame() { return m_Frame; }
    const FrameCounters& GetFrame() const { return m_Frame; }
    const ScreenBuffers& GetScreenBuffers() const { return m_Screen; }

    void AddTextureBind() { ++m_Frame.textureBinds; }
    void AddRedundantTextureSet() { ++m_Frame.redundantTextureSets; }
    void AddLightChange() { ++m_Frame.lightChanges; }
    void AddRedundantLightSet() { ++m_Frame.redundantLightSets; }
    void AddRenderTargetChange() { ++m_Frame.renderTargetChanges; }
    // stage 1 vertex, 2 fragment.
    void AddProgramBind(int stage) { ++(stage == 1 ? m_Frame.vertexProgramBinds : m_Frame.fragmentProgramBinds); }
    void AddRedundantProgramBind(int stage)
    {
        ++(stage == 1 ? m_Frame.redundantVertexProgramBinds : m_Frame.redundantFragmentProgramBinds);
    }
    void AddVertexBufferUpload(int64_t bytes)
    {
        ++m_Frame.vertexBufferUploads;
        m_Frame.vertexBufferUploadBytes += int32_t(bytes);
    }
    void AddIndexBufferUpload(int64_t bytes)
    {
        ++m_Frame.indexBufferUploads;
        m_Frame.indexBufferUploadBytes += int32_t(bytes);
    }
    void AddDrawCall(int triangles, int vertices)
    {
        ++m_Frame.drawCalls;
        m_Frame.triangles += triangles;
        m_Frame.vertices += vertices;
    }

private:
    FrameCounters m_Frame;
    ScreenBuffers m_Screen;
};

// The multisample count to use for a screen of this size so that its buffers
// fit the video memory budget (the smaller of vram - 16 MB and 80 % of vram);
// halves the request until it fits and answers 0 for none. 0 as well when the
// capabilities report no multisampling.
int FitAntiAliasingToVideoMemory(int width, int height, int colorBytes, int resolveBytes, int depthBytes, int samples);
