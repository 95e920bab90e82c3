/*
 * Turns window messages and idle time into player behaviour. The loop takes messages from a
 * source, sends them through the window procedure and runs one idle step when the queue is empty.
 * The procedure maps activation, painting, closing and Alt+Enter to changes of focus, pause and
 * screen state, and queues what is left for the GUI. Quitting runs in stages over shared
 * player-state flags: the clean-up may refuse, then the quitting flag is set, and finally a posted
 * quit message ends the loop.
 */
#include "Player/PlayerWindowProc.h"

#include "PlatformDependent/InputDevices/InputDevices.h"
#include "PlatformDependent/Window/WindowMessageSource.h"
#include "Player/InputMessages.h"
#include "Player/PlayerState.h"
#include "Player/PlayerWindow.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
WindowMessageSource* g_Source = nullptr;
void (*g_LostDeviceSleep)(double seconds) = &Thread::Sleep;

constexpr double kLostDeviceSleepSeconds = 0.1;

constexpr KeyCode kReturnKey = 13;
constexpr KeyCode kKeypadEnterKey = 271;

bool IsOpenGLDevice()
{
    // The device is asked for only once it is known to exist, so this also answers false before
    // creation and after release.
    return IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGL;
}

void PostQuit()
{
    // Without a running loop or a set source there is nobody to tell, and the request is dropped.
    if (g_Source != nullptr)
        g_Source->PostQuitMessage(0);
}

void OnActivate()
{
    // The engine is gone once the clean-up ran: nothing may touch it.
    if (IsPlayerQuitting() || AreWindowAndGraphicsReleased())
        return;
    // A repeated activation must not acquire the devices or lift the pause a second time, so the
    // work depends on the old focus flag, which is updated last.
    if (!PlayerHasFocus())
    {
        AcquireInputDevices(GetInputManager());
        SetPlayerPaused(false);
        GetScreenManager().SetHasFocus(true);
    }
    SetPlayerFocus(true);
}

void OnDeactivate()
{
    // While quitting, only the focus flag below changes; the screen and input devices are left
    // alone.
    if (PlayerHasFocus() && !IsPlayerQuitting())
    {
        UnacquireInputDevices();
        ScreenManager& screen = GetScreenManager();
        if (IsOpenGLDevice())
            screen.SetFullscreen(false);
        screen.SetHasFocus(false);
        screen.SetCursorLock(false);
        if (IsPausedInBackground())
            SetPlayerPaused(true);
    }
    SetPlayerFocus(false);
}

// While paused nothing advances; the window still shows the last state.
void OnPaint()
{
    if (!IsPlayerWindowReady() || !IsPlayerPaused() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.BeginFrame())
    {
        if (RenderManager* renderManager = GetRenderManager())
        {
            renderManager->RenderOffscreenCameras();
            renderManager->RenderCameras();
            renderManager->TargetWholeWindow();
        }
        // The GUI repaints after the cameras so that it lies on top of the scene.
        GetGUIEventDispatcher().SendRepaintEvent();
    }
    device.EndFrame();
    device.PresentFrame();
}

void OnClose(void* window)
{
    if (window == nullptr)
        window = GetPlayerWindow();
    if (!AreWindowAndGraphicsReleased() && !IsPlayerQuitting())
    {
        // A refused clean-up cancels the close before anything was changed, and the game goes on.
        if (!RunPlayerCleanup())
            return;
        SetPlayerQuitting();
    }
    // The window's context goes before the window.
    if (IsOpenGLDevice())
        CleanupWindowAndGraphics();
    // This comes back through PlayerWindowProc as kDestroy, which posts the quit message.
    DestroyPlayerWindow(window);
}

bool IsFullscreenToggle(const WindowMessage& message)
{
    return (message.modifiers & kModifierAlt) != 0 && (message.key == kReturnKey || message.key == kKeypadEnterKey);
}
} // namespace

void SetPlayerMessageSource(WindowMessageSource* source)
{
    g_Source = source;
}

int RunMessageLoop(WindowMessageSource& source)
{
    // The former source is put back on return, so a nested loop receives its own quit message and
    // the outer loop keeps its source.
    WindowMessageSource* previous = g_Source;
    g_Source = &source;
    WindowMessage message;
    for (;;)
    {
        bool taken = true;
        // On the waiting path taken stays true, so no idle step runs and the unfocused player does
        // not spin.
        if (!PlayerHasFocus() && (IsPlayerQuitting() || IsPausedInBackground()))
            source.WaitMessage(message);
        else
            taken = source.PeekMessage(message);

        if (!taken)
            PlayerIdleStep();
        else if (message.type == WindowMessageType::kQuit)
            break;
        else
            PlayerWindowProc(message);
    }
    g_Source = previous;
    // The message still holds the kQuit that broke the loop.
    return message.exitCode;
}

void SetLostDeviceSleep(void (*sleep)(double seconds))
{
    g_LostDeviceSleep = sleep != nullptr ? sleep : &Thread::Sleep;
}

void PlayerIdleStep()
{
    if (IsPlayerQuitting())
        return;
    // A lost device cannot draw until the system gives it back; the frame
    // still runs and skips its rendering.
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererD3D9 && IsD3DDeviceLost())
        g_LostDeviceSleep(kLostDeviceSleepSeconds);
    InputManager* input = GetInputManager();
    if (input != nullptr && input->GetState().IsQuitRequested())
    {
        if (AreWindowAndGraphicsReleased())
            return;
        // When the clean-up refuses, control falls through and the frame below runs as usual.
        if (RunPlayerCleanup())
        {
            SetPlayerQuitting();
            PostQuit();
            return;
        }
    }
    if (!IsPlayerPaused())
    {
        // Polled before the frame so that the scripts see this step's input.
        PollInputDevices(IsPlayerPaused(), GetScreenManager().GetHeight(), GetInputManager());
        PlayerRunFrame();
    }
}

void PlayerWindowProc(const WindowMessage& message)
{
    switch (message.type)
    {
    case WindowMessageType::kActivate:
        OnActivate();
        break;
    case WindowMessageType::kDeactivate:
        OnDeactivate();
        break;
    case WindowMessageType::kPaint:
        OnPaint();
        return;
    case WindowMessageType::kClose:
        OnClose(message.window);
        return;
    case WindowMessageType::kDestroy:
        SetPlayerQuitting();
        PostQuit();
        break;
    case WindowMessageType::kKeyDown:
        if (IsFullscreenToggle(message))
        {
            // Held keys repeat; the toggle happens once per press.
            if (!message.repeat)
            {
                ScreenManager& screen = GetScreenManager();
                screen.SetFullscreen(!screen.IsFullscreen());
            }
            // Held repeats end here too, so the GUI never hears the toggle's key.
            return;
        }
        break;
    default:
        break;
    }
    // The GUI hears every other message while the window is ready.
    if (IsPlayerWindowReady())
        QueueInputMessage(message);
}

void CleanupWindowAndGraphics()
{
    if (AreWindowAndGraphicsReleased())
        return;
    // The screen manager lets go of the window while the device still exists; the flag set last
    // turns later calls into no-ops.
    GetScreenManager().SetWindow(nullptr);
    DestroyGfxDevice();
    SetWindowAndGraphicsReleased();
}
