#pragma once

#include "Runtime/GfxDevice/opengl/GLFunctions.h"

#include <array>

// Bounds how far the driver may run behind the engine. A swap on a window
// waits for the display, but a swap on an offscreen surface waits for
// nothing: a software driver then queues frame after frame and its memory,
// and the time it needs to quit, grow without end. Each presented frame ends
// with a fence; before a new one is set, the fence of the frame
// kMaxFramesInFlight presents back is waited for, so at most that many
// frames are queued behind the engine. Without fences in the driver every
// present finishes its frame instead. Main thread, with a context of the
// device's share group current.
class GLFrameFences
{
public:
    static constexpr int kMaxFramesInFlight = 2;

    GLFrameFences(GLFunctions& gl, bool hasFences)
        : m_GL(gl)
        , m_HasFences(hasFences)
    {
    }
    ~GLFrameFences() { Release(); }
    GLFrameFences(const GLFrameFences&) = delete;
    GLFrameFences& operator=(const GLFrameFences&) = delete;

    // After the swap of a frame.
    void EndFrame();
    // Deletes the fences not yet waited for, before the contexts go.
    void Release();

private:
    GLFunctions& m_GL;
    bool m_HasFences;
    // A ring of the last frames' fences; null where none is set.
    std::array<GLsync, kMaxFramesInFlight> m_Fences = {};
    int m_Next = 0;
};
