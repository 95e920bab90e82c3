#pragma once

#include "Runtime/ScreenManager/ScreenModes.h"

#include <vector>

class DisplayBackend;

struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The player's one owner of the display: the resolution and full-screen state
// of the player window (with the window's OpenGL context, made again on every
// switch), the desktop mode it restores on the way out, and the cursor's
// visibility and lock. Main thread only.
class ScreenManager
{
public:
    explicit ScreenManager(DisplayBackend& display);
    // Restores the desktop mode if this object changed it.
    ~ScreenManager();

    // Attaches the player window (null detaches it and restores the desktop
    // mode). With the OpenGL device the master context becomes current first,
    // and the window's context is dropped. Always true.
    bool SetWindow(void* window);

    // Switches to the display mode nearest the request and places the window;
    // with the OpenGL device the window gets a new context sharing with the
    // master. Stores the result in the player preferences. False, changing
    // nothing, for a width or height below 1 (with an error) and when the
    // device forbids switching again; a switch that fails ends the process
    // through the fatal error dialog.
    bool SetResolution(int width, int height, bool fullscreen, int refreshRate);
    // Alt+Enter and the scripts: the same size in the other presentation.
    // Does nothing when already in the wanted state.
    bool SetFullscreen(bool fullscreen);

    // Full screen: the window's size; windowed: the desktop's. The desktop's
    // refresh rate in both cases.
    Resolution GetCurrentResolution() const;
    std::vector<Resolution> GetResolutions(int wantedRate);
    int FindBestMode(int width, int height, bool fullscreen) const;

    // The visibility scripts ask for: windowed, the cursor also shows while it
    // is outside the player area.
    void ShowCursor(bool show);
    // Locks the cursor while the window has the focus.
    void SetCursorLock(bool lock);

    int GetWidth() const { return m_Modes.GetWindowWidth(); }
    int GetHeight() const { return m_Modes.GetWindowHeight(); }
    bool IsFullscreen() const { return m_Modes.IsFullscreen(); }
    bool GetShowCursor() const { return m_ShowCursor; }
    bool GetCursorLock() const { return m_CursorLocked; }
    bool HasFocus() const { return m_HasFocus; }
    void SetHasFocus(bool focus) { m_HasFocus = focus; }
    bool IsMouseInside() const { return m_MouseInside; }
    // Records whether the mouse lies in the player area and applies the
    // cursor visibility again.
    void SetMouseInside(bool inside);

    ScreenModes& GetScreenModes() { return m_Modes; }

private:
    bool ForbidsFullscreen() const;
    void ApplyCursorVisibility();

    DisplayBackend& m_Display;
    bool m_ShowCursor = true;
    bool m_MouseInside = false;
    bool m_CursorShown = true;
    bool m_CursorLocked = false;
    bool m_HasFocus = false;
    ScreenModes m_Modes;
    bool m_ResolutionSet = false;
};

// What the engine above the screen does when a resolution switch makes the
// window's OpenGL context again: the layers that own quality settings,
// textures and shaders install it at start-up. Without one, the new context
// does not wait for the vertical blank and nothing else happens around it.
class ScreenContextClient
{
public:
    virtual ~ScreenContextClient() = default;
    // Whether the new context waits for the vertical blank.
    virtual bool WantsVerticalSync() const = 0;
    // The samples per pixel the quality level asks of a Direct3D device.
    virtual int WantedAntiAliasing() const { return 0; }
    // While the old context is still current.
    virtual void BeforeContextSwitch() = 0;
    // Once the new context is current.
    virtual void AfterContextSwitch() = 0;
};

// Null removes it. The client must outlive its installation. Main thread.
void SetScreenContextClient(ScreenContextClient* client);

// The process's screen manager: one over SDL's display, built on first use,
// unless a test installed its own. Whichever it is at exit gives the display
// its desktop mode back, on every way out (the fatal exit included).
ScreenManager& GetScreenManager();
// Makes the manager the process's one (a test's, over a fake display); null
// goes back to the SDL one.
void SetScreenManager(ScreenManager* manager);
