/*
 * Holds the flags of the player shell and keeps them consistent with one another. Quitting and
 * releasing the window both clear windowReady as well. SetPlayerPaused makes a full pause with
 * audio, cursor and messages, while RunPlayerCleanup only raises the paused flag around the
 * installed clean-up.
 */
#include "Player/PlayerState.h"

#include "PlatformDependent/InputDevices/InputDevices.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ScreenManager/ScreenManager.h"

namespace
{
struct State
{
    bool quitting = false;
    bool released = false;
    bool windowReady = false;
    bool focus = true;
    bool paused = false;
};
State g_State;
// Kept outside State, so ResetPlayerState leaves the installed clean-up in place.
PlayerCleanupFunction g_Cleanup = nullptr;
} // namespace

bool IsPlayerQuitting()
{
    return g_State.quitting;
}

bool IsPlayerWindowReady()
{
    return g_State.windowReady;
}

void SetPlayerWindowReady(bool ready)
{
    g_State.windowReady = ready;
}

bool PlayerHasFocus()
{
    return g_State.focus;
}

bool AreWindowAndGraphicsReleased()
{
    return g_State.released;
}

void SetPlayerQuitting()
{
    g_State.quitting = true;
    g_State.windowReady = false;
}

void SetPlayerFocus(bool focus)
{
    g_State.focus = focus;
}

void SetWindowAndGraphicsReleased()
{
    g_State.released = true;
    g_State.windowReady = false;
}

void ResetPlayerState()
{
    g_State = State();
}

bool IsPlayerPaused()
{
    return g_State.paused;
}

void SetPlayerPaused(bool pause)
{
    if (pause == g_State.paused)
        return;
    if (AudioManager* audio = GetAudioManager())
        audio->SetPlayerPause(pause);
    if (TimeManager* time = GetTimeManager())
        time->SetNominalStep();

    ScreenManager& screen = GetScreenManager();
    if (pause)
    {
        screen.SetMouseInside(false);
        screen.SetHasFocus(false);
        screen.SetCursorLock(false);
    }
    else
        ClearInputOnResume(GetInputManager());

    // Changed before the message goes out, so a script that asks while handling it already sees
    // the new state.
    g_State.paused = pause;
    SendMessageToAllGameObjects(EngineMessages::kOnApplicationPause,
                                MessageData::FromInt(MessageParameter::kBool, pause ? 1 : 0));
}

void SetPlayerCleanupFunction(PlayerCleanupFunction cleanup)
{
    g_Cleanup = cleanup;
}

bool RunPlayerCleanup()
{
    const bool wasPaused = g_State.paused;
    // Set directly and not through SetPlayerPaused, so no script gets a pause message. In an
    // unpaused game a cancelled quit puts false back, while a quit that stands leaves the flag
    // true.
    g_State.paused = true;
    const bool quit = g_Cleanup == nullptr || g_Cleanup();
    if (!quit)
        g_State.paused = wasPaused;
    return quit;
}
