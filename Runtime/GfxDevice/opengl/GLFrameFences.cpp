#include "Runtime/GfxDevice/opengl/GLFrameFences.h"

#include <cstdint>

namespace
{
// A wait gives up after this long and is asked again; only a lost driver
// would make it fail.
constexpr GLuint64 kWaitSliceNanoseconds = 100'000'000;
} // namespace

void GLFrameFences::EndFrame()
{
    if (!m_HasFences)
    {
        m_GL.Finish();
        return;
    }
    GLsync& oldest = m_Fences[m_Next];
    if (oldest != nullptr)
    {
        // The flush reaches the driver with every frame queued since, the
        // fence among them, however the surface swaps.
        GLenum result = GL_TIMEOUT_EXPIRED;
        while (result == GL_TIMEOUT_EXPIRED)
            result = m_GL.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitSliceNanoseconds);
        m_GL.DeleteSync(oldest);
    }
    oldest = m_GL.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_Next = (m_Next + 1) % kMaxFramesInFlight;
}

void GLFrameFences::Release()
{
    for (GLsync& fence : m_Fences)
    {
        if (fence != nullptr)
            m_GL.DeleteSync(fence);
        fence = nullptr;
    }
    m_Next = 0;
}
