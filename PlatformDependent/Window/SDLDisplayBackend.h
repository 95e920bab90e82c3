#pragma once

#include "PlatformDependent/Window/DisplayBackend.h"

// The display through SDL's video subsystem. Until the video system is
// started (StartVideoSystem) it reports no display and changes nothing.
class SDLDisplayBackend final : public DisplayBackend
{
public:
    std::vector<DisplaySetting> GetDisplaySettings() override;
    bool TestDisplaySetting(const DisplaySetting& setting) override;
    DisplaySetting GetDesktopSetting() override;
    ScreenRect GetPrimaryScreen() override;
    ScreenRect GetVirtualScreen() override;
    bool EnterFullscreen(void* window, const DisplaySetting& setting) override;
    void LeaveFullscreen(void* window) override;
    void SetWindowFrame(void* window, bool fullscreen, const ScreenRect& client) override;
    void GetClientSize(void* window, int& width, int& height) override;
    void ShowCursor(bool show) override;
    void SetCursorLock(void* window, bool lock) override;
};
