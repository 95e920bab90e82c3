/*
 * Switches the window between sizes and full-screen modes and keeps the graphics device, input
 * devices, render manager, cursor and stored preferences in step with the result. SetResolution is
 * the centre: it changes the mode through m_Modes by the path of the active device, rebuilds the
 * OpenGL context if there is one, then passes the new size on. SetFullscreen ends up there too. An
 * optional context client is told before a switch and supplies the vertical sync and anti-aliasing
 * wishes. Cursor visibility is worked out from several flags and sent to the display only when the
 * outcome changes.
 */
#include "Runtime/ScreenManager/ScreenManager.h"

#include "PlatformDependent/GLContext/GLContext.h"
#include "PlatformDependent/InputDevices/InputDevices.h"
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/Window/SDLDisplayBackend.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/opengl/GLContextActivation.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdlib>

namespace
{
ScreenManager* g_Installed = nullptr;
// Not owned and may be null: each use checks it first, and without a client vertical sync is off
// and anti-aliasing is 0.
ScreenContextClient* g_ContextClient = nullptr;

bool IsOpenGLDevice()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGL;
}

bool IsD3D9Device()
{
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererD3D9;
}
} // namespace

ScreenManager::ScreenManager(DisplayBackend& display)
    : m_Display(display)
    , m_Modes(display)
{
}

ScreenManager::~ScreenManager()
{
    m_Modes.RestoreDesktopMode();
}

bool ScreenManager::SetWindow(void* window)
{
    if (IsOpenGLDevice())
        RestoreMainGraphicsContext();
    if (window != nullptr)
        m_Modes.AttachWindow(window);
    else
    {
        // The desktop mode comes back while the old window is still attached; only then is the
        // window dropped.
        m_Modes.RestoreDesktopMode();
        m_Modes.AttachWindow(nullptr);
    }
    return true;
}

bool ScreenManager::ForbidsFullscreen() const
{
    // Capabilities are read only once a device exists, so a full-screen request made before that
    // is not refused here.
    return IsGfxDevice() && GetGraphicsCaps().disableFullscreen;
}

bool ScreenManager::SetResolution(int width, int height, bool fullscreen, int refreshRate)
{
    // The window system would take a size without pixels, and the
    // preferences would hand it to the next start.
    if (width < 1 || height < 1)
    {
        ErrorString(
            FormatString("Can't set the resolution to %dx%d: width and height must be at least 1", width, height));
        return false;
    }
    const bool openGL = IsOpenGLDevice();
    const bool wasFullscreen = IsFullscreen();
    // On such a driver only the first mode switch goes through; later calls leave the mode and the
    // stored preferences as they are.
    if (openGL && GetGraphicsCaps().fullscreenToggleUnsafe && m_ResolutionSet)
        return false;
    // A forbidden full-screen request is not an error: it carries on as a windowed switch of the
    // same size.
    if (ForbidsFullscreen())
        fullscreen = false;

    // Bytes per pixel of the colour, resolve and depth buffers, and samples.
    D3DScreenBuffers buffers;
    // One sample count serves both paths: SetModeD3D gets it inside buffers, CreateWindowGLContext
    // gets it directly, and the device statistics take it at the end.
    int& samples = buffers.samples;

    if (IsD3D9Device())
    {
        // What a reset destroys goes first.
        ResetD3DDevice();
        if (g_ContextClient != nullptr)
            g_ContextClient->BeforeContextSwitch();
        const bool vsync = g_ContextClient != nullptr && g_ContextClient->WantsVerticalSync();
        const int antiAliasing = g_ContextClient != nullptr ? g_ContextClient->WantedAntiAliasing() : 0;
        if (!m_Modes.SetModeD3D(width, height, fullscreen, refreshRate, vsync, antiAliasing, buffers))
        {
            ReportPlatformError("Screen: could not switch resolution (%ix%i fs=%i hz=%i)", width, height,
                                fullscreen ? 1 : 0, refreshRate);
            ShowFatalErrorAndExit("Couldn't switch to requested monitor resolution");
        }
        m_ResolutionSet = true;
    }
    else if (!IsGfxDevice() || openGL)
    {
        if (!m_Modes.SetModeOpenGL(width, height, fullscreen, refreshRate))
        {
            ReportPlatformError("Screen: could not switch resolution (%ix%i fs=%i hz=%i)", width, height,
                                fullscreen ? 1 : 0, refreshRate);
            ShowFatalErrorAndExit("Couldn't switch to requested monitor resolution");
        }
        m_ResolutionSet = true;
    }
    else
        ErrorString("Unknown graphics device?");

    if (openGL)
    {
        // The client is told while the old context still exists, and hears again only after the
        // new one is active, so it can drop and rebuild what depends on the context.
        if (g_ContextClient != nullptr)
            g_ContextClient->BeforeContextSwitch();
        RestoreMainGraphicsContext();
        ActivateMainGraphicsContext();
        WindowGLContextOptions options;
        options.syncToVBL = g_ContextClient != nullptr && g_ContextClient->WantsVerticalSync();
        // A driver whose full-screen toggle is unsafe also breaks sharing.
        options.shareWithMaster = !GetGraphicsCaps().fullscreenToggleUnsafe;
        GLContextRecord* context = CreateWindowGLContext(m_Modes.GetWindow(), options, samples);
        if (context == nullptr)
        {
            ReportPlatformError("Screen: could not setup GL for resolution (%ix%i fs=%i hz=%i window=%lx)", width,
                                height, fullscreen ? 1 : 0, refreshRate,
                                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_Modes.GetWindow())));
            // The dereference of context below relies on this call not returning.
            ShowFatalErrorAndExit("Couldn't setup OpenGL for the requested monitor resolution");
        }
        ActivateGraphicsContext(*context);
        if (g_ContextClient != nullptr)
            g_ContextClient->AfterContextSwitch();
    }

    // Compares the state before and after the switch, not the requested flag, so a change of size
    // alone leaves the input devices untouched.
    if (IsFullscreen() != wasFullscreen)
        SetInputDevicesFullscreen(IsFullscreen(), m_Modes.GetWindow(), GetInputManager());

    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.InvalidateState();
        device.GetStats().SetScreenBuffers(GetWidth(), GetHeight(), buffers.backBufferBytes, buffers.desktopBytes,
                                           buffers.depthBytes, samples);
        device.SetInvertProjectionMatrix(false);
    }
    if (RenderManager* renderManager = GetRenderManager())
        renderManager->SetWindowRect({0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight())});

    // Visibility depends on the full-screen state, so a mode switch can change it although neither
    // ShowCursor nor SetMouseInside was called.
    ApplyCursorVisibility();

    // Stores the size and mode in force after the switch, which may differ from the arguments, for
    // instance when full screen was forbidden.
    PlayerPrefs::SetInt("Screenmanager Resolution Width", GetWidth());
    PlayerPrefs::SetInt("Screenmanager Resolution Height", GetHeight());
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", IsFullscreen() ? 1 : 0);
    return true;
}

bool ScreenManager::SetFullscreen(bool fullscreen)
{
    // Applied before the comparison, so a forbidden request made while windowed ends below without
    // a needless mode switch.
    if (ForbidsFullscreen())
        fullscreen = false;
    if (fullscreen == IsFullscreen())
        return fullscreen;
    return SetResolution(GetWidth(), GetHeight(), fullscreen, 0);
}

Resolution ScreenManager::GetCurrentResolution() const
{
    if (IsFullscreen())
        return {GetWidth(), GetHeight(), m_Modes.GetDesktopRefreshRate()};
    // A window does not change the display's mode, so the desktop's size is reported: an 800x600
    // window on a 1920x1080 desktop gives 1920x1080.
    return {m_Modes.GetDesktopWidth(), m_Modes.GetDesktopHeight(), m_Modes.GetDesktopRefreshRate()};
}

std::vector<Resolution> ScreenManager::GetResolutions(int wantedRate)
{
    m_Modes.Enumerate();
    std::vector<Resolution> resolutions;
    const std::vector<ScreenModes::Mode>& modes = m_Modes.GetModes();
    resolutions.reserve(modes.size());
    // FindRefreshRate takes the position in the list that Enumerate has just refreshed, so the
    // index must match GetModes.
    for (size_t i = 0; i < modes.size(); ++i)
        resolutions.push_back(
            {modes[i].width, modes[i].height, m_Modes.FindRefreshRate(static_cast<int>(i), wantedRate)});
    return resolutions;
}

int ScreenManager::FindBestMode(int width, int height, bool fullscreen) const
{
    return m_Modes.FindBestMode(width, height, fullscreen && !ForbidsFullscreen());
}

void ScreenManager::ApplyCursorVisibility()
{
    // In a window, hiding applies only while the mouse is inside. With m_ShowCursor and
    // m_MouseInside both false, the cursor is visible in a window but hidden in full screen.
    const bool visible = IsFullscreen() ? m_ShowCursor : (m_ShowCursor || !m_MouseInside);
    if (visible == m_CursorShown)
        return;
    m_Display.ShowCursor(visible);
    m_CursorShown = visible;
}

void ScreenManager::ShowCursor(bool show)
{
    m_ShowCursor = show;
    ApplyCursorVisibility();
}

void ScreenManager::SetMouseInside(bool inside)
{
    m_MouseInside = inside;
    ApplyCursorVisibility();
}

void ScreenManager::SetCursorLock(bool lock)
{
    // A lock asked for without focus is handled as an unlock and is not recorded here as pending.
    const bool wanted = m_HasFocus && lock;
    if (wanted == m_CursorLocked)
        return;
    m_CursorLocked = wanted;
    m_Display.SetCursorLock(m_Modes.GetWindow(), wanted);
    // Sends the visibility straight to the display, because ApplyCursorVisibility would return
    // early when m_CursorShown already matches.
    if (!wanted)
        m_Display.ShowCursor(m_CursorShown);
}

namespace
{
void RestoreDesktopModeAtExit()
{
    // Goes through GetScreenManager, so an installed manager is the one restored; it must still be
    // alive at exit or have been uninstalled.
    GetScreenManager().GetScreenModes().RestoreDesktopMode();
}
} // namespace

ScreenManager& GetScreenManager()
{
    // Must be declared before s_Manager: statics are destroyed in reverse order, and the manager's
    // destructor still restores the desktop mode through this display.
    static SDLDisplayBackend s_Display;
    static ScreenManager s_Manager(s_Display);
    // Every way out of the process, the fatal exit included, gives the
    // display its desktop mode back while the window system is still there.
    // Registered after the manager is built, so it runs before the manager
    // goes away.
    static const bool s_RestoresAtExit = std::atexit(&RestoreDesktopModeAtExit) == 0;
    (void)s_RestoresAtExit;
    return g_Installed != nullptr ? *g_Installed : s_Manager;
}

void SetScreenManager(ScreenManager* manager)
{
    // Not owned; null brings back the built-in manager.
    g_Installed = manager;
}

void SetScreenContextClient(ScreenContextClient* client)
{
    g_ContextClient = client;
}
