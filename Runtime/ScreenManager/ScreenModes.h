#pragma once

#include "PlatformDependent/Window/DisplayBackend.h"

struct D3DScreenBuffers;

#include <utility>
#include <vector>

// The display as the player sees it: the desktop setting, the full-screen
// modes the display offers, and the switching and window placement that the
// screen manager builds on. Main thread only.
class ScreenModes
{
public:
    struct RefreshRate
    {
        // Hz; 0 means the system's default.
        int refreshRate;
        int bitsPerPixel;
    };
    // One size, with every (rate, bits) the display offers it at.
    struct Mode
    {
        int width;
        int height;
        std::vector<RefreshRate> rates;
    };

    // Reads the desktop setting and the virtual screen; the modes are listed
    // by Enumerate.
    explicit ScreenModes(DisplayBackend& display);

    // Builds the mode list once: every setting of at least 512 x 384 and 15
    // bits that the display accepts, grouped by size; the desktop size when
    // none is left. Landscape modes come first, each group by width, then
    // height. The desktop setting and the virtual screen are read again.
    // Later calls do nothing.
    void Enumerate();

    // The mode nearest to the size, -1 when there are none. Full screen
    // prefers modes that fit the desktop, windowed ones strictly smaller
    // than it; portrait modes come last.
    int FindBestMode(int width, int height, bool fullscreen) const;
    // The rate to ask for mode i: the wanted one when the mode lists it,
    // else the highest listed rate up to the desktop's; 0 (the default)
    // outside the list, for modes larger than the desktop and when nothing
    // fits.
    int FindRefreshRate(int modeIndex, int wantedRate) const;

    // Switches the display to mode i for full screen.
    bool ApplyFullscreenMode(int modeIndex, int bitsPerPixel, int wantedRate);
    // Back to the desktop setting, when this object left it.
    void RestoreDesktopMode();
    // Styles, sizes and centres the window; with clamp, a window as wide or
    // high as the virtual screen is cut to 95 % of it.
    void PlaceWindow(bool fullscreen, int width, int height, bool clamp);
    // The player window; null detaches it. Its client size becomes the
    // window size.
    void AttachWindow(void* window);

    // Switches to the mode nearest the request: full screen from the best mode
    // down to the first, reporting each refusal, then windowed when all were
    // refused. Always true.
    bool SetModeOpenGL(int width, int height, bool fullscreen, int refreshRate);
    // The same on the Direct3D device, which switches the display itself:
    // the device is made or reset for each full-screen mode from the best
    // down, then once windowed. False, after reporting every refusal and
    // "All resolution switches have failed", when even the window fails.
    bool SetModeD3D(int width, int height, bool fullscreen, int refreshRate, bool vsync, int antiAliasing,
                    D3DScreenBuffers& outBuffers);

    // (width, height) of every mode in mode order.
    std::vector<std::pair<int, int>> GetResolutions() const;

    const std::vector<Mode>& GetModes() const { return m_Modes; }
    int GetDesktopWidth() const { return m_Desktop.width; }
    int GetDesktopHeight() const { return m_Desktop.height; }
    int GetDesktopRefreshRate() const { return m_DesktopRefreshRate; }
    const ScreenRect& GetVirtualScreen() const { return m_VirtualScreen; }
    int GetWindowWidth() const { return m_WindowWidth; }
    int GetWindowHeight() const { return m_WindowHeight; }
    bool IsFullscreen() const { return m_Fullscreen; }
    void* GetWindow() const { return m_Window; }

private:
    DisplayBackend& m_Display;
    std::vector<Mode> m_Modes;
    void* m_Window = nullptr;
    bool m_Enumerated = false;
    DisplaySetting m_Desktop;
    int m_DesktopRefreshRate = 0;
    ScreenRect m_VirtualScreen;
    int m_WindowWidth = 0;
    int m_WindowHeight = 0;
    bool m_Fullscreen = false;
    bool m_DisplayModeChanged = false;
};
