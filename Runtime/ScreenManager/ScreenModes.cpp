/*
 * Keeps the display's usable modes, picks one near a requested size and moves the player window
 * into it. The list is empty until Enumerate has run, so both SetMode functions call it first. Its
 * sort order matters beyond display: a refused full-screen mode is retried by counting the index
 * down. On the OpenGL path the DisplayBackend switches the display and this object must undo it;
 * on the Direct3D path the device does both. m_Fullscreen and m_DisplayModeChanged together tell
 * the two cases apart.
 */
#include "Runtime/ScreenManager/ScreenModes.h"

#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int kMinModeWidth = 512;
constexpr int kMinModeHeight = 384;
constexpr int kMinBitsPerPixel = 15;
// Windowed, a mode as large as the desktop only wins when nothing smaller does.
constexpr int kWindowTooLargePenalty = 1 << 20;
// Both factors multiply the distance, so a mode that matches the request exactly scores 0 and wins
// even if it is portrait or larger than the desktop.
constexpr int kFullscreenTooLargeFactor = 8;
constexpr int kPortraitFactor = 16;
constexpr int kFullscreenBitsPerPixel = 32;

// Some systems report 1 Hz for "the default".
int RateOf(int refreshRate)
{
    // 0 stands for the default throughout the class, so FindRefreshRate can never pick a reported
    // 1 as a real rate.
    return refreshRate == 1 ? 0 : refreshRate;
}

bool IsPortrait(int width, int height)
{
    return height > width;
}

// 95 % of the virtual screen, for a window at least as large as it.
int ClampToScreen(int size, int screenSize)
{
    // With a screen size of 1920, a window of 1920 or 2500 becomes 1824, while 1919 passes
    // unchanged.
    if (size < screenSize)
        return size;
    return static_cast<int>(static_cast<int64_t>(screenSize) * 95 / 100);
}

int Centred(int origin, int extent, int size)
{
    // A 1280 wide window in an area of 1920 starts 320 from the origin; one larger than its area
    // starts before the origin by half the excess.
    return origin + (extent - size) / 2;
}
} // namespace

// The rate is derived from m_Desktop, so m_Desktop must stay declared before m_DesktopRefreshRate
// in the class: members are initialized in declaration order.
ScreenModes::ScreenModes(DisplayBackend& display)
    : m_Display(display)
    , m_Desktop(display.GetDesktopSetting())
    , m_DesktopRefreshRate(RateOf(m_Desktop.refreshRate))
    , m_VirtualScreen(display.GetVirtualScreen())
{
}

void ScreenModes::Enumerate()
{
    if (m_Enumerated)
        return;

    for (const DisplaySetting& setting : m_Display.GetDisplaySettings())
    {
        // The cheap size and depth tests come first, so the display is asked only about settings
        // that could be kept.
        if (setting.width < kMinModeWidth || setting.height < kMinModeHeight ||
            setting.bitsPerPixel < kMinBitsPerPixel || !m_Display.TestDisplaySetting(setting))
            continue;
        auto mode = std::find_if(m_Modes.begin(), m_Modes.end(),
                                 [&](const Mode& candidate)
                                 { return candidate.width == setting.width && candidate.height == setting.height; });
        if (mode == m_Modes.end())
            mode = m_Modes.insert(m_Modes.end(), Mode{setting.width, setting.height, {}});
        // One rate can be listed twice, at different colour depths; FindRefreshRate compares the
        // rate alone.
        mode->rates.push_back({RateOf(setting.refreshRate), setting.bitsPerPixel});
    }

    m_Desktop = m_Display.GetDesktopSetting();
    m_DesktopRefreshRate = RateOf(m_Desktop.refreshRate);
    m_VirtualScreen = m_Display.GetVirtualScreen();
    // The desktop must be read again before this. The fallback keeps the list from being empty, so
    // FindBestMode always finds an index afterwards, and its rate of 0 makes FindRefreshRate
    // answer with the default.
    if (m_Modes.empty())
        m_Modes.push_back(Mode{m_Desktop.width, m_Desktop.height, {{0, m_Desktop.bitsPerPixel}}});

    std::stable_sort(m_Modes.begin(), m_Modes.end(),
                     [](const Mode& a, const Mode& b)
                     {
                         const bool aPortrait = IsPortrait(a.width, a.height);
                         const bool bPortrait = IsPortrait(b.width, b.height);
                         // True when a is the landscape one, which puts it first: 800x600,
                         // 1280x720, 1280x1024, then 768x1024.
                         if (aPortrait != bPortrait)
                             return bPortrait;
                         if (a.width != b.width)
                             return a.width < b.width;
                         return a.height < b.height;
                     });

    PrintToConsole("desktop: %ix%i %iHz; virtual: %ix%i at %i,%i\n", m_Desktop.width, m_Desktop.height,
                   m_DesktopRefreshRate, m_VirtualScreen.width, m_VirtualScreen.height, m_VirtualScreen.x,
                   m_VirtualScreen.y);
    m_Enumerated = true;
}

int ScreenModes::FindBestMode(int width, int height, bool fullscreen) const
{
    int best = -1;
    int64_t bestScore = 0;
    for (size_t i = 0; i < m_Modes.size(); ++i)
    {
        const Mode& mode = m_Modes[i];
        // The distance is the sum of both differences, in 64 bits so that the factors below cannot
        // overflow it.
        int64_t score = std::abs(int64_t(width) - mode.width) + std::abs(int64_t(height) - mode.height);
        if (fullscreen)
        {
            // Asked for 1600x900 on a 1366x768 desktop, 1680x1050 scores (80 + 150) * 8 = 1840 and
            // loses to 1366x768 with 234 + 132 = 366.
            if (mode.width > m_Desktop.width || mode.height > m_Desktop.height)
                score *= kFullscreenTooLargeFactor;
        }
        else if (mode.width >= m_Desktop.width || mode.height >= m_Desktop.height)
            score += kWindowTooLargePenalty;
        if (mode.width < mode.height)
            score *= kPortraitFactor;
        // A tie keeps the earlier entry, which is the one lower in the sort order.
        if (best < 0 || score < bestScore)
        {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

int ScreenModes::FindRefreshRate(int modeIndex, int wantedRate) const
{
    if (modeIndex < 0 || modeIndex >= static_cast<int>(m_Modes.size()))
        return 0;
    const Mode& mode = m_Modes[modeIndex];
    const auto lists = [&](int rate)
    {
        return std::any_of(mode.rates.begin(), mode.rates.end(),
                           [rate](const RefreshRate& listed) { return listed.refreshRate == rate; });
    };
    // A wanted 0 is not looked up but falls through to the choice below. With 50, 60 and 75 listed
    // and a 60 Hz desktop, wanting 0 or 144 gives 60.
    if (wantedRate != 0 && lists(wantedRate))
        return wantedRate;
    // Larger here means by area, unlike FindBestMode, which compares each side.
    if (int64_t(mode.width) * mode.height > int64_t(m_Desktop.width) * m_Desktop.height)
        return 0;
    int best = 0;
    for (const RefreshRate& listed : mode.rates)
    {
        // If the desktop rate is itself 0, no listed rate passes and the default is returned.
        if (listed.refreshRate != 0 && listed.refreshRate <= m_DesktopRefreshRate)
            best = std::max(best, listed.refreshRate);
    }
    return best;
}

bool ScreenModes::ApplyFullscreenMode(int modeIndex, int bitsPerPixel, int wantedRate)
{
    if (modeIndex < 0 || modeIndex >= static_cast<int>(m_Modes.size()))
        return false;
    const Mode& mode = m_Modes[modeIndex];
    const DisplaySetting setting{mode.width, mode.height, bitsPerPixel, FindRefreshRate(modeIndex, wantedRate)};
    // The flags change only after the display has accepted the mode, so a refusal leaves the state
    // as it was and the caller can try another.
    if (!m_Display.EnterFullscreen(m_Window, setting))
        return false;
    m_Fullscreen = true;
    m_DisplayModeChanged = true;
    return true;
}

void ScreenModes::RestoreDesktopMode()
{
    // Both flags are needed: after a Direct3D switch the window is full screen but the mode is not
    // this object's to restore.
    if (!m_Fullscreen || !m_DisplayModeChanged)
        return;
    m_Display.LeaveFullscreen(m_Window);
    m_Fullscreen = false;
    m_DisplayModeChanged = false;
}

void ScreenModes::PlaceWindow(bool fullscreen, int width, int height, bool clamp)
{
    // A full-screen window must keep the exact size of the mode, so only windowed sizes are cut.
    if (!fullscreen && clamp)
    {
        width = ClampToScreen(width, m_VirtualScreen.width);
        height = ClampToScreen(height, m_VirtualScreen.height);
    }
    // Tested after the cut. A 2400 wide window on a 1920 desktop is centred across the virtual
    // screen instead: 3840 wide from 0, that puts it at 720.
    const bool fitsDesktop = width <= m_Desktop.width && height <= m_Desktop.height;
    const ScreenRect area = fullscreen || fitsDesktop ? m_Display.GetPrimaryScreen() : m_VirtualScreen;
    const ScreenRect client{Centred(area.x, area.width, width), Centred(area.y, area.height, height), width, height};
    m_Display.SetWindowFrame(m_Window, fullscreen, client);
    m_WindowWidth = width;
    m_WindowHeight = height;
}

void ScreenModes::AttachWindow(void* window)
{
    m_Window = window;
    m_Display.GetClientSize(window, m_WindowWidth, m_WindowHeight);
}

bool ScreenModes::SetModeOpenGL(int width, int height, bool fullscreen, int refreshRate)
{
    Enumerate();
    // The desktop mode has to be back before the window is placed on it. Going from one
    // full-screen mode to another skips this and switches directly.
    if (m_Fullscreen && !fullscreen)
        RestoreDesktopMode();

    // Only the full-screen loop uses the index; a window keeps the requested size.
    const int best = FindBestMode(width, height, fullscreen);
    bool switched = false;
    if (fullscreen)
    {
        for (int i = best; i >= 0 && !switched; --i)
        {
            if (ApplyFullscreenMode(i, kFullscreenBitsPerPixel, refreshRate))
            {
                // The window must match the mode really entered, which may differ from the
                // request.
                width = m_Modes[i].width;
                height = m_Modes[i].height;
                switched = true;
            }
            else
                ReportPlatformError("Switching to resolution %dx%d failed, trying lower one", m_Modes[i].width,
                                    m_Modes[i].height);
        }
    }
    // When every full-screen mode was refused, the game goes on in a window
    // of the size it asked for.
    if (!switched && m_Fullscreen)
        RestoreDesktopMode();
    // Passes what was achieved, not what was asked, so a refused full-screen request gets a window
    // frame.
    PlaceWindow(switched, width, height, true);
    return true;
}

bool ScreenModes::SetModeD3D(int width, int height, bool fullscreen, int refreshRate, bool vsync, int antiAliasing,
                             D3DScreenBuffers& outBuffers)
{
    Enumerate();
    const int best = FindBestMode(width, height, fullscreen);
    bool switched = false;
    if (fullscreen)
    {
        for (int i = best; i >= 0 && !switched; --i)
        {
            const Mode& mode = m_Modes[i];
            // The rate is looked up again for each mode, because each lists its own.
            if (InitializeD3DDevice(m_Window, mode.width, mode.height, FindRefreshRate(i, refreshRate), true, vsync,
                                    antiAliasing, outBuffers))
            {
                width = mode.width;
                height = mode.height;
                switched = true;
            }
            else
                ReportPlatformError("Switching to resolution %dx%d failed, trying lower one", mode.width, mode.height);
        }
    }
    if (!switched)
    {
        // A display that reports no screen (a headless one) has nothing to cut the window to.
        if (m_VirtualScreen.width > 0 && m_VirtualScreen.height > 0)
        {
            // Cut before the device is made, so that it is created with the size the window will
            // get.
            width = ClampToScreen(width, m_VirtualScreen.width);
            height = ClampToScreen(height, m_VirtualScreen.height);
        }
        if (!InitializeD3DDevice(m_Window, width, height, 0, false, vsync, antiAliasing, outBuffers))
        {
            ReportPlatformError("Switching to resolution %dx%d failed, trying lower one", width, height);
            ReportPlatformError("All resolution switches have failed");
            // Leaves before the flags and window size are touched, so they still describe the
            // previous state.
            return false;
        }
    }
    // The device changes the display mode and gives it back itself.
    m_Fullscreen = switched;
    // This makes RestoreDesktopMode return at once while the device owns the switch.
    m_DisplayModeChanged = false;
    // No clamp: the size was settled above, and clamping against a screen of size 0 would shrink
    // the window to nothing.
    PlaceWindow(switched, width, height, false);
    return true;
}

std::vector<std::pair<int, int>> ScreenModes::GetResolutions() const
{
    std::vector<std::pair<int, int>> resolutions;
    resolutions.reserve(m_Modes.size());
    for (const Mode& mode : m_Modes)
        resolutions.emplace_back(mode.width, mode.height);
    return resolutions;
}
