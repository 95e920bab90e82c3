/*
 * Owns the player's one window: its handle, its sample count and the clipboard backend that goes
 * with it. CreatePlayerWindow fills these and installs the clipboard only on success;
 * DestroyPlayerWindow undoes it.
 */
#include "PlatformDependent/Player/PlayerWindow.h"

#include "PlatformDependent/Clipboard/Clipboard.h"
#include "PlatformDependent/Player/PlayerWindowProc.h"
#include "PlatformDependent/ScreenManager/ScreenManager.h"
#include "PlatformDependent/Window/SDLClipboard.h"
#include "PlatformDependent/Window/SystemWindow.h"
#include "PlatformDependent/Window/WindowMessage.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Misc/QualitySettings.h"

#include <string>

namespace
{
constexpr int kInitialWidth = 320;
constexpr int kInitialHeight = 240;

void* g_Window = nullptr;
int g_Samples = 0;
SDLClipboard g_Clipboard;

int RequestedSamples()
{
    const QualitySettings* quality = GetQualitySettings();
    // Missing settings or a level of zero or less ask for no multisampling.
    if (quality == nullptr || quality->GetCurrent().antiAliasing <= 0)
        return 0;
    ScreenModes& modes = GetScreenManager().GetScreenModes();
    modes.Enumerate();
    // The request is fitted to the desktop's size, not to the small initial window.
    return FitAntiAliasingToVideoMemory(modes.GetDesktopWidth(), modes.GetDesktopHeight(), 4, 4, 4,
                                        quality->GetCurrent().antiAliasing);
}
} // namespace

bool CreatePlayerWindow()
{
    g_Window = CreateSystemWindow(kInitialWidth, kInitialHeight, RequestedSamples(), g_Samples);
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
    // The copy supplies the terminating zero a string_view need not have.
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
    // The window procedure hears of the destruction while the window still exists.
    PlayerWindowProc(destroy);
    DestroySystemWindow(window);
    // Destroying some other window leaves the handle and the clipboard alone.
    if (window == g_Window)
    {
        g_Window = nullptr;
        SetClipboardBackend(nullptr);
    }
}
