#pragma once

#include <vector>

// One way the display can be driven: a size in pixels, the bits per pixel and
// the refresh rate in Hz (0: the system's default).
struct DisplaySetting
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
};

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What the screen manager asks of the display and of the player window's
// frame and cursor: SDL's display functions in the player, a fake display in
// tests. Windows are the window layer's opaque handles. Main thread only.
class DisplayBackend
{
public:
    virtual ~DisplayBackend() = default;

    // Every setting the display offers for full screen, in the system's order.
    virtual std::vector<DisplaySetting> GetDisplaySettings() = 0;
    // Whether the system would accept the setting.
    virtual bool TestDisplaySetting(const DisplaySetting& setting) = 0;
    // The setting in use on the primary display now.
    virtual DisplaySetting GetDesktopSetting() = 0;
    virtual ScreenRect GetPrimaryScreen() = 0;
    // The bounding box of every display.
    virtual ScreenRect GetVirtualScreen() = 0;

    // Switches the display to the setting and makes the window cover it;
    // false when the system refuses, with nothing changed.
    virtual bool EnterFullscreen(void* window, const DisplaySetting& setting) = 0;
    // Back to the desktop setting with a normal window.
    virtual void LeaveFullscreen(void* window) = 0;
    // Styles the window (a fixed-size captioned window, or a bare one on top
    // of everything for full screen), gives its client area the rectangle,
    // shows it and brings it to the front.
    virtual void SetWindowFrame(void* window, bool fullscreen, const ScreenRect& client) = 0;
    // The client area's size; 0 x 0 without a window.
    virtual void GetClientSize(void* window, int& width, int& height) = 0;

    virtual void ShowCursor(bool show) = 0;
    // Locked: the cursor is hidden in the middle of the window and the mouse
    // reports only movement. Unlocked: the cursor moves freely again.
    virtual void SetCursorLock(void* window, bool lock) = 0;
};
