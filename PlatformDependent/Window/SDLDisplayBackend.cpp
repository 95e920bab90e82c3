/*
 * Carries out the screen manager's display requests with SDL calls, translating between SDL's
 * structures and the back end's own. Modes and the desktop setting are those of display 0, the
 * primary one; only the virtual screen looks at the others. No state is kept here: each method
 * first checks that SDL's video subsystem runs and otherwise does nothing or gives an empty
 * result.
 */
#include "PlatformDependent/Window/SDLDisplayBackend.h"

#include <SDL2/SDL.h>

namespace
{
bool HasVideo()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

DisplaySetting SettingOf(const SDL_DisplayMode& mode)
{
    // The depth counts colour bits without padding: SDL_PIXELFORMAT_RGB888 gives 24 although a
    // pixel takes 32 bits.
    return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate};
}

ScreenRect RectOf(const SDL_Rect& rect)
{
    return {rect.x, rect.y, rect.w, rect.h};
}
} // namespace

std::vector<DisplaySetting> SDLDisplayBackend::GetDisplaySettings()
{
    std::vector<DisplaySetting> settings;
    if (!HasVideo())
        return settings;
    // A failure gives a negative count, so the loop does not run and the list stays empty.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            settings.push_back(SettingOf(mode));
    }
    return settings;
}

bool SDLDisplayBackend::TestDisplaySetting(const DisplaySetting&)
{
    // SDL lists only the settings the display accepts.
    return HasVideo();
}

DisplaySetting SDLDisplayBackend::GetDesktopSetting()
{
    SDL_DisplayMode mode;
    if (!HasVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return {};
    return SettingOf(mode);
}

ScreenRect SDLDisplayBackend::GetPrimaryScreen()
{
    SDL_Rect bounds;
    if (!HasVideo() || SDL_GetDisplayBounds(0, &bounds) != 0)
        return {};
    return RectOf(bounds);
}

ScreenRect SDLDisplayBackend::GetVirtualScreen()
{
    if (!HasVideo())
        return {};
    SDL_Rect all{};
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i)
    {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        // The first display replaces the empty start rectangle and later ones widen it: 1920 x
        // 1080 at (0, 0) and 1280 x 1024 at (1920, 0) give 3200 x 1080 at (0, 0).
        if (SDL_RectEmpty(&all))
            all = bounds;
        else
            SDL_UnionRect(&all, &bounds, &all);
    }
    return RectOf(all);
}

bool SDLDisplayBackend::EnterFullscreen(void* window, const DisplaySetting& setting)
{
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
    if (!HasVideo() || sdlWindow == nullptr)
        return false;
    // The depth is not passed on; with the format left at 0, SDL looks for the desktop's format.
    SDL_DisplayMode wanted{};
    wanted.w = setting.width;
    wanted.h = setting.height;
    wanted.refresh_rate = setting.refreshRate;
    SDL_DisplayMode closest;
    // SDL may answer with a larger mode than the one asked for, so another size counts as a
    // refusal. A different refresh rate is accepted.
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr || closest.w != setting.width ||
        closest.h != setting.height)
        return false;
    // The mode is only stored with the window here; SDL switches the display to it when the window
    // goes full screen below, so it must be set first.
    if (SDL_SetWindowDisplayMode(sdlWindow, &closest) != 0)
        return false;
    // Full screen is a request to the window manager; an X server without one
    // (a bare or virtual server) leaves the window at its old size while SDL
    // reports the mode's. Sized first, the window covers the mode either way.
    SDL_SetWindowSize(sdlWindow, closest.w, closest.h);
    return SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN) == 0;
}

void SDLDisplayBackend::LeaveFullscreen(void* window)
{
    // The flags value 0 means windowed, which also brings back the desktop's mode.
    if (HasVideo() && window != nullptr)
        SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window), 0);
}

void SDLDisplayBackend::SetWindowFrame(void* window, bool fullscreen, const ScreenRect& client)
{
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
    if (!HasVideo() || sdlWindow == nullptr)
        return;
    SDL_SetWindowAlwaysOnTop(sdlWindow, fullscreen ? SDL_TRUE : SDL_FALSE);
    // A full-screen window covers the display SDL switched; a window keeps
    // its caption and a fixed size.
    if (!fullscreen)
    {
        // The client rectangle is used only in this branch; for full screen, EnterFullscreen has
        // to set the size.
        SDL_SetWindowBordered(sdlWindow, SDL_TRUE);
        SDL_SetWindowResizable(sdlWindow, SDL_FALSE);
        SDL_SetWindowSize(sdlWindow, client.width, client.height);
        SDL_SetWindowPosition(sdlWindow, client.x, client.y);
    }
    // SDL ignores a raise of a hidden window, so showing comes first.
    SDL_ShowWindow(sdlWindow);
    SDL_RaiseWindow(sdlWindow);
}

void SDLDisplayBackend::GetClientSize(void* window, int& width, int& height)
{
    // Set before the check, so the caller reads 0 x 0 when there is no window or no video.
    width = height = 0;
    if (HasVideo() && window != nullptr)
        SDL_GetWindowSize(static_cast<SDL_Window*>(window), &width, &height);
}

void SDLDisplayBackend::ShowCursor(bool show)
{
    if (HasVideo())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SDLDisplayBackend::SetCursorLock(void* window, bool lock)
{
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
    if (!HasVideo())
        return;
    if (lock && sdlWindow != nullptr)
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(sdlWindow, &width, &height);
        // The cursor is moved while it is still an ordinary one, before relative mode takes over;
        // a window of 801 x 600 puts it at (400, 300).
        SDL_WarpMouseInWindow(sdlWindow, width / 2, height / 2);
    }
    // Relative mode hides the cursor and reports movement only. It is not set per window in SDL,
    // so unlocking works with a null window too.
    SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE);
}
