/*
 * Holds at most one callback in a file-wide slot; setting another replaces it without running the
 * first.
 */
#include "Runtime/Shaders/PendingPassCallback.h"

#include "Runtime/GfxDevice/RenderStateChangeCount.h"

#include <utility>

namespace
{
std::function<void()> s_Pending;
} // namespace

void SetPendingPassCallback(std::function<void()> callback)
{
    s_Pending = std::move(callback);
    NoteRenderStateChange();
}

bool HasPendingPassCallback()
{
    return static_cast<bool>(s_Pending);
}

void RunPendingPassCallback()
{
    if (!s_Pending)
        return;
    std::function<void()> callback = std::move(s_Pending);
    // A moved-from std::function is left unspecified, so the slot is emptied explicitly before the
    // call.
    s_Pending = nullptr;
    callback();
}
