#include "Player/PlayerWindow.h"

#include "PlatformDependent/Clipboard/Clipboard.h"
#include "PlatformDependent/Window/SDLClipboard.h"
#include "PlatformDependent/Window/SystemWindow.h"
#include "PlatformDependent/Window/WindowMessage.h"
#include "Player/PlayerWindowProc.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/ScreenManager/ScreenManager.h"

#include <algorithm>
#include <string>

namespace
{
// Without a known screen (no video mode read yet) the window starts small;
// the screen mode sizes it before it is shown.
constexpr int kFallbackWidth = 320;
constexpr int kFallbackHeight = 240;

void* g_Window = nullptr;
int g_Samples = 0;
SDLClipboard g_Clipboard;

int RequestedSamples()
{
    const QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr || quality->GetCurrent().antiAliasing <= 0)
        return 0;
    ScreenModes& modes = GetScreenManager().GetScreenModes();
    modes.Enumerate();
    return FitAntiAliasingToVideoMemory(modes.GetDesktopWidth(), modes.GetDesktopHeight(), 4, 4, 4,
                                        quality->GetCurrent().antiAliasing);
}

// Some drivers (SDL's offscreen one) give a window's GL drawable the size the
// window was made with and never resize it, although the window reports its
// new size. Made as large as the whole virtual screen, the drawable holds
// every size a screen mode can give the window later (windows are cut to the
// virtual screen, full-screen modes fit the display): the picture lies in its
// lower-left corner, where the viewport and the read-back start. Drivers whose
// drawable follows the window lose nothing, as the window is still hidden.
void InitialWindowSize(int& width, int& height)
{
    ScreenModes& modes = GetScreenManager().GetScreenModes();
    modes.Enumerate();
    const ScreenRect& screen = modes.GetVirtualScreen();
    width = std::max(screen.width, modes.GetDesktopWidth());
    height = std::max(screen.height, modes.GetDesktopHeight());
    if (width <= 0 || height <= 0)
    {
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
}
} // namespace

bool CreatePlayerWindow()
{
    const int samples = RequestedSamples();
    int width = 0;
    int height = 0;
    InitialWindowSize(width, height);
    g_Window = CreateSystemWindow(width, height, samples, g_Samples);
    if (g_Window == nullptr)
        return false;
    SetClipboardBackend(&g_Clipboard);
    return true;
}

void* GetPlayerWindow()
{
    return g_Window;
}

int GetPlayerWindowSamples()
{
    return g_Samples;
}

void SetPlayerWindowTitle(std::string_view title)
{
    SetSystemWindowTitle(g_Window, std::string(title).c_str());
}

void ShowPlayerWindow()
{
    ShowSystemWindow(g_Window);
}

void DestroyPlayerWindow(void* window)
{
    if (window == nullptr)
        return;
    WindowMessage destroy;
    destroy.type = WindowMessageType::kDestroy;
    destroy.window = window;
    PlayerWindowProc(destroy);
    DestroySystemWindow(window);
    if (window == g_Window)
    {
        g_Window = nullptr;
        SetClipboardBackend(nullptr);
    }
}
