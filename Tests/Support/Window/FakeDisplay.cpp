/*
 * Answers display queries from public fields that a test fills in, and appends a line to calls for
 * each accepted request. A refused full-screen switch returns before it touches calls or
 * fullscreen, so a test sees no trace of it. The window handle matters only to GetClientSize,
 * where null gives a size of zero.
 */
#include "Tests/Support/Window/FakeDisplay.h"

#include <algorithm>

namespace
{
// Leaves out bit depth and refresh rate; TestDisplaySetting adds the depth itself, while
// EnterFullscreen refuses a listed size at any depth or rate.
bool SameSize(const DisplaySetting& a, const DisplaySetting& b)
{
    return a.width == b.width && a.height == b.height;
}
} // namespace

bool FakeDisplay::TestDisplaySetting(const DisplaySetting& setting)
{
    return std::none_of(untestable.begin(), untestable.end(),
                        [&](const DisplaySetting& refused)
                        { return SameSize(refused, setting) && refused.bitsPerPixel == setting.bitsPerPixel; });
}

bool FakeDisplay::EnterFullscreen(void* /*window*/, const DisplaySetting& setting)
{
    if (std::any_of(refusedFullscreen.begin(), refusedFullscreen.end(),
                    [&](const DisplaySetting& refused) { return SameSize(refused, setting); }))
        return false;
    calls.push_back("fullscreen " + std::to_string(setting.width) + "x" + std::to_string(setting.height) + "@" +
                    std::to_string(setting.refreshRate));
    fullscreen = true;
    return true;
}

void FakeDisplay::LeaveFullscreen(void* /*window*/)
{
    calls.push_back("leave");
    fullscreen = false;
}

void FakeDisplay::SetWindowFrame(void* /*window*/, bool isFullscreen, const ScreenRect& client)
{
    // isFullscreen only picks the wording of the record; the fullscreen flag stays as it was.
    calls.push_back(std::string(isFullscreen ? "frame fullscreen " : "frame window ") + std::to_string(client.x) + "," +
                    std::to_string(client.y) + " " + std::to_string(client.width) + "x" +
                    std::to_string(client.height));
    frame = client;
    // GetClientSize reads these, so a 640x480 client rect replaces the initial 320x240.
    clientWidth = client.width;
    clientHeight = client.height;
}

void FakeDisplay::GetClientSize(void* window, int& width, int& height)
{
    width = window != nullptr ? clientWidth : 0;
    height = window != nullptr ? clientHeight : 0;
}

void FakeDisplay::ShowCursor(bool show)
{
    calls.push_back(show ? "cursor shown" : "cursor hidden");
    cursorShown = show;
}

void FakeDisplay::SetCursorLock(void* /*window*/, bool lock)
{
    calls.push_back(lock ? "lock" : "unlock");
    cursorLocked = lock;
}
