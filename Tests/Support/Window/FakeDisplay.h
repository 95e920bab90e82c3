#pragma once

#include "PlatformDependent/Window/DisplayBackend.h"

#include <string>
#include <vector>

// A display for screen-manager tests: the settings, desktop and screens a test
// gives it, full-screen switches it refuses by size, and a record of what was
// asked of it.
class FakeDisplay : public DisplayBackend
{
public:
    std::vector<DisplaySetting> settings;
    // Settings (by size and bits) that the test change refuses.
    std::vector<DisplaySetting> untestable;
    // Sizes that a full-screen switch refuses.
    std::vector<DisplaySetting> refusedFullscreen;
    DisplaySetting desktop{1024, 768, 32, 60};
    ScreenRect primary{0, 0, 1024, 768};
    ScreenRect virtualScreen{0, 0, 1024, 768};
    int clientWidth = 320;
    int clientHeight = 240;

    // What happened, in order: "fullscreen WxH@R", "leave", "frame ...",
    // "cursor shown|hidden", "lock|unlock".
    std::vector<std::string> calls;
    bool fullscreen = false;
    ScreenRect frame;
    bool cursorShown = true;
    bool cursorLocked = false;

    std::vector<DisplaySetting> GetDisplaySettings() override { return settings; }
    bool TestDisplaySetting(const DisplaySetting& setting) override;
    DisplaySetting GetDesktopSetting() override { return desktop; }
    ScreenRect GetPrimaryScreen() override { return primary; }
    ScreenRect GetVirtualScreen() override { return virtualScreen; }
    bool EnterFullscreen(void* window, const DisplaySetting& setting) override;
    void LeaveFullscreen(void* window) override;
    void SetWindowFrame(void* window, bool fullscreen, const ScreenRect& client) override;
    void GetClientSize(void* window, int& width, int& height) override;
    void ShowCursor(bool show) override;
    void SetCursorLock(void* window, bool lock) override;
};
