/*
 * Estimates how much memory the screen buffers take and lowers a multisample request until that
 * estimate fits the budget. Both calculations multiply colour and depth by the sample count but
 * count the resolve buffer once.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>

GfxDeviceStats::GfxDeviceStats()
    : m_Frame{}
    , m_Screen{}
{
    // Placeholder screen until the real size arrives: 64 x 64 x (8 x 1 + 4) = 49152 bytes.
    SetScreenBuffers(64, 64, 4, 4, 4, 0);
}

void GfxDeviceStats::ResetFrame()
{
    m_Frame = FrameCounters{};
}

void GfxDeviceStats::SetScreenBuffers(int width, int height, int colorBytes, int resolveBytes, int depthBytes,
                                      int samples)
{
    m_Screen.width = width;
    m_Screen.height = height;
    m_Screen.samples = samples;
    const int64_t perPixel = int64_t(colorBytes + depthBytes) * int64_t(std::max(samples, 1)) + int64_t(resolveBytes);
    m_Screen.bytes = int64_t(width) * int64_t(height) * perPixel;
}

int FitAntiAliasingToVideoMemory(int width, int height, int colorBytes, int resolveBytes, int depthBytes, int samples)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultisample)
        return 0;

    const int64_t vramKB = int64_t(caps.videoMemoryMB * 1024.0f);
    // The 16 MB reserve is the tighter limit below 80 MB of video memory, the 80 % share above it.
    const int64_t budgetKB = std::min<int64_t>(vramKB - 16384, int64_t(double(vramKB) * 0.8));
    for (;;)
    {
        const int64_t perPixel =
            int64_t(colorBytes + depthBytes) * int64_t(std::max(samples, 1)) + int64_t(resolveBytes);
        // With 64 MB the budget is 49152 KB. At 1024 x 768 and 4 bytes for each buffer, 8 samples
        // need 52224 KB, so 4 are tried, need 27648 KB and are kept.
        const int64_t sizeKB = perPixel * int64_t(width) * int64_t(height) / 1024;
        if (sizeKB < budgetKB)
            break;
        samples /= 2;
        if (samples <= 1)
            break;
    }
    return samples == 1 ? 0 : samples;
}
