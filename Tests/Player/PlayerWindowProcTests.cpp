/*
 * Drives the player's message loop, window procedure and idle step, and checks the state they
 * leave behind. A test either queues messages in the fixture's scripted source and runs the whole
 * loop, hands single messages straight to the window procedure, or calls the idle step by itself.
 * Pause messages, clean-up calls and display calls pile up in the fixture as the evidence. The
 * last test also swaps in a Direct3D 9 runtime held in memory, so it has to put global state back
 * in a fixed order.
 */
#include "Backends/D3D9/MemoryD3D9.h"
#include "Player/PlayerState.h"
#include "Player/PlayerWindowProc.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Player/PlayerShellFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagersInSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Takes = std::vector<std::string>;
using Pauses = std::vector<bool>;

// Fills in only the type and the window; a key message needs its key, modifiers and repeat flag
// set by the caller.
WindowMessage Message(WindowMessageType type, void* window)
{
    WindowMessage message;
    message.type = type;
    message.window = window;
    return message;
}

TEST_F(PlayerShellTest, TheLoopSleepsOnlyWithoutFocusWhenQuittingOrPausedInTheBackground)
{
    struct Case
    {
        bool focus, quitting, runInBackground;
        const char* firstTake;
    };
    // Focus wins over quitting (second row peeks), while without focus quitting wins over running
    // in the background (last row waits).
    const Case cases[] = {
        {true, false, false, "peek"},  {true, true, false, "peek"}, {false, false, true, "peek"},
        {false, false, false, "wait"}, {false, true, true, "wait"},
    };
    for (const Case& c : cases)
    {
        // Nothing here switches quitting off again, so without the reset the second row's flag
        // would still stand in the third, which expects a peek.
        ResetPlayerState();
        SetPlayerFocus(c.focus);
        if (c.quitting)
            SetPlayerQuitting();
        m_Settings->SetRunInBackground(c.runInBackground);
        m_Source.takes.clear();
        // With no idle pass allowed and an empty queue, the loop ends right after its first
        // unanswered take, whichever kind it is.
        m_Source.idlePassesLeft = 0;
        RunMessageLoop(m_Source);
        ASSERT_FALSE(m_Source.takes.empty());
        EXPECT_EQ(m_Source.takes[0], c.firstTake)
            << "focus " << c.focus << " quitting " << c.quitting << " background " << c.runInBackground;
    }
}

TEST_F(PlayerShellTest, LosingFocusPausesOnceAndRegainingItResumesWithTheNominalStep)
{
    m_Settings->SetRunInBackground(false);
    // Puts the last update at 11.0 on the clock, the moment an ordinary step would be measured
    // from after the pause.
    m_Clock.now += 1.0;
    m_Time->Update();

    // After the first deactivation the loop sleeps for each message until
    // the focus comes back.
    m_Source.Queue(WindowMessageType::kDeactivate, m_Window);
    m_Source.Queue(WindowMessageType::kDeactivate, m_Window);
    m_Source.Queue(WindowMessageType::kActivate, m_Window);
    m_Source.Queue(WindowMessageType::kActivate, m_Window);
    m_Source.idlePassesLeft = 0;
    // The held key and the locked cursor are set up before the loop runs, so that the checks after
    // it can see the focus loss clear both.
    m_Input->GetState().SetKeyState(KeyCode(97), true);
    m_Screen->SetHasFocus(true);
    m_Screen->SetCursorLock(true);

    RunMessageLoop(m_Source);
    // The peek takes the first deactivation, the two waits take the second one and the first
    // activation, the next peek takes the second activation, and the last peek finds the queue
    // empty and ends the loop.
    EXPECT_EQ(m_Source.takes, (Takes{"peek", "wait", "wait", "peek", "peek"}));
    EXPECT_EQ(s_PauseMessages, (Pauses{true, false}));
    EXPECT_FALSE(IsPlayerPaused());
    EXPECT_FALSE(m_Screen->GetCursorLock()) << "the lock is released with the focus";
    EXPECT_FALSE(m_Input->GetState().GetKey(KeyCode(97))) << "keys held before the pause are forgotten";

    // A minute in the background; the first frame after it moves by the nominal step.
    m_Clock.now += 60.0;
    m_Time->Update();
    // Measured from the last update, the step would be the whole 60 seconds.
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
}

TEST_F(PlayerShellTest, LosingFocusWhileRunningInTheBackgroundKeepsPlaying)
{
    m_Settings->SetRunInBackground(true);
    // Focus and pause are separate states: the focus flag drops here although the game is neither
    // paused nor told anything.
    PlayerWindowProc(Message(WindowMessageType::kDeactivate, m_Window));
    EXPECT_FALSE(IsPlayerPaused());
    EXPECT_FALSE(PlayerHasFocus());
    EXPECT_TRUE(s_PauseMessages.empty());
}

// The focus pauses the sound for the player's own reason: a script's pause
// of it stands through the focus going and coming back, and the focus keeps
// the sound paused while a script lifts its own pause.
TEST_F(PlayerShellTest, TheFocusAndAScriptPauseTheSoundEachForItself)
{
    // The fixture has no audio manager, so one must be in its slot before it is fetched.
    ManagersInSlots sound({{AudioManager::kClassID, kAudioManagerSlot}});
    AudioManager& audio = *GetAudioManager();
    m_Settings->SetRunInBackground(false);

    audio.SetPause(true);
    PlayerWindowProc(Message(WindowMessageType::kDeactivate, m_Window));
    PlayerWindowProc(Message(WindowMessageType::kActivate, m_Window));
    // GetPause answers for the script alone, IsSoundPaused for either reason.
    EXPECT_TRUE(audio.GetPause()) << "the script's pause outlasts the focus";
    EXPECT_TRUE(audio.IsSoundPaused());
    audio.SetPause(false);
    EXPECT_FALSE(audio.IsSoundPaused());

    // The other way round: the focus goes first, and the script's pause comes and goes inside that
    // time.
    PlayerWindowProc(Message(WindowMessageType::kDeactivate, m_Window));
    audio.SetPause(true);
    audio.SetPause(false);
    EXPECT_TRUE(audio.IsSoundPaused()) << "the focus is still away";
    PlayerWindowProc(Message(WindowMessageType::kActivate, m_Window));
    EXPECT_FALSE(audio.IsSoundPaused());
    EXPECT_FALSE(audio.GetPause());
}

TEST_F(PlayerShellTest, ACancelledCloseKeepsTheWindowAndThePausedStateFoundBeforeIt)
{
    for (bool pausedBefore : {false, true})
    {
        // Both starting values are needed: a close that simply cleared the pause when cancelled
        // would pass with false and fail with true.
        SetPlayerPaused(pausedBefore);
        s_QuitStands = false;
        PlayerWindowProc(Message(WindowMessageType::kClose, m_Window));
        EXPECT_EQ(IsPlayerPaused(), pausedBefore);
        EXPECT_FALSE(IsPlayerQuitting());
        EXPECT_TRUE(IsPlayerWindowReady());
        EXPECT_TRUE(m_Source.queued.empty()) << "no quit was posted";
    }
    EXPECT_EQ(s_CleanupCalls, 2);

    s_QuitStands = true;
    PlayerWindowProc(Message(WindowMessageType::kClose, m_Window));
    EXPECT_TRUE(IsPlayerQuitting());
    EXPECT_FALSE(IsPlayerWindowReady());
    // The posted quit lands in the same queue the loop reads from, which is why an empty queue
    // above means that none was posted.
    ASSERT_EQ(m_Source.queued.size(), 1u);
    EXPECT_EQ(m_Source.queued.front().type, WindowMessageType::kQuit);

    // Once quitting, a second close runs no clean-up.
    PlayerWindowProc(Message(WindowMessageType::kClose, m_Window));
    // Two cancelled closes and the one that stood make three; the close after them adds none.
    EXPECT_EQ(s_CleanupCalls, 3);
}

TEST_F(PlayerShellTest, AScriptsQuitRunsTheCleanupOnceAndEndsTheLoopUnlessCancelled)
{
    // Cancelled: the request is cleared and the game plays on.
    s_QuitStands = false;
    m_Input->GetState().SetQuitRequested(true);
    m_Source.idlePassesLeft = 2;
    // The source ends the loop with -2 once its two idle passes are used up, so nothing posted a
    // quit. One clean-up over both passes shows that the cancelled request was not asked again.
    EXPECT_EQ(RunMessageLoop(m_Source), -2);
    EXPECT_EQ(s_CleanupCalls, 1);
    EXPECT_FALSE(IsPlayerQuitting());
    EXPECT_EQ(m_Time->GetFrameCount(), 2);

    s_QuitStands = true;
    m_Input->GetState().SetQuitRequested(true);
    m_Source.idlePassesLeft = 2;
    // The 0 comes from a posted quit; running out of idle passes would have given -2.
    EXPECT_EQ(RunMessageLoop(m_Source), 0);
    EXPECT_EQ(s_CleanupCalls, 2);
    EXPECT_TRUE(IsPlayerQuitting());
    EXPECT_TRUE(IsPlayerPaused());
    EXPECT_EQ(m_Time->GetFrameCount(), 2) << "no frame runs once the quit stands";
}

TEST_F(PlayerShellTest, AnActivationAfterTheCleanupTouchesNothing)
{
    PlayerWindowProc(Message(WindowMessageType::kDeactivate, m_Window));
    ASSERT_TRUE(IsPlayerPaused());
    // Forgets the pause message of the deactivation, so that a resume message sent by the late
    // activation would be the only entry.
    s_PauseMessages.clear();
    PlayerWindowProc(Message(WindowMessageType::kClose, m_Window));
    ASSERT_TRUE(IsPlayerQuitting());

    PlayerWindowProc(Message(WindowMessageType::kActivate, m_Window));
    EXPECT_TRUE(s_PauseMessages.empty());
    EXPECT_FALSE(m_Screen->HasFocus());
}

TEST_F(PlayerShellTest, AltEnterTogglesFullScreenOncePerPressWhateverTheRepeats)
{
    {
        LogCapture quiet;
        // Starts from a window, so that the first toggle leads to full screen.
        ASSERT_TRUE(m_Screen->SetResolution(800, 600, false, 0));
    }
    WindowMessage altEnter = Message(WindowMessageType::kKeyDown, m_Window);
    altEnter.key = 13;
    altEnter.modifiers = kModifierAlt;

    LogCapture quiet;
    PlayerWindowProc(altEnter);
    // Two repeats taken as presses would switch back to the window and then to full screen again,
    // so IsFullscreen alone could not tell. The count of full-screen calls at the end does: it
    // would be 2 instead of 1.
    altEnter.repeat = true;
    PlayerWindowProc(altEnter);
    PlayerWindowProc(altEnter);
    EXPECT_TRUE(m_Screen->IsFullscreen());

    altEnter.repeat = false;
    altEnter.modifiers = 0;
    PlayerWindowProc(altEnter);
    EXPECT_TRUE(m_Screen->IsFullscreen()) << "Enter alone toggles nothing";

    altEnter.modifiers = kModifierAlt;
    PlayerWindowProc(altEnter);
    EXPECT_FALSE(m_Screen->IsFullscreen());
    int switches = 0;
    for (const std::string& call : m_Display.calls)
        switches += call.rfind("fullscreen", 0) == 0;
    EXPECT_EQ(switches, 1);
}

// Seconds asked for by the lost-device sleep, in order; RecordSleep notes them and returns at
// once, so the test never really waits.
std::vector<double> s_Sleeps;

void RecordSleep(double seconds)
{
    s_Sleeps.push_back(seconds);
}

// Fills the second place in the list of device makers without making a device, which leaves
// Direct3D 9 as the only one that can succeed.
GfxDevice* NoOpenGL()
{
    return nullptr;
}

TEST_F(PlayerShellTest, ALostDirect3DDeviceSleepsEachIdleStepAndDrawsAgainAfterItsReset)
{
    d3d9::MemoryD3D9Runtime runtime;
    d3d9::SetD3D9Library(&runtime);
    // A copy by value, because the capabilities are global and are written back at the end.
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    SetLostDeviceSleep(&RecordSleep);
    s_Sleeps.clear();
    {
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDeviceWith({&CreateGfxDeviceD3D9, &NoOpenGL}));
        // The screen manager makes the device for the window.
        ASSERT_TRUE(m_Screen->SetResolution(800, 600, false, 0));
    }
    ASSERT_NE(nullptr, GetD3DDevice());
    EXPECT_EQ(800u, GetD3DPresentParameters().BackBufferWidth);
    EXPECT_FALSE(m_Screen->IsFullscreen());
    GfxDevice& device = GetGfxDevice();
    // Paused, so that the idle step runs no frame of its own.
    SetPlayerPaused(true);
    PlayerIdleStep();
    EXPECT_TRUE(s_Sleeps.empty());

    runtime.LoseDevices();
    // Direct3D 9 reports a lost device from its present call, so a frame is presented before the
    // idle steps are expected to sleep.
    device.PresentFrame();
    PlayerIdleStep();
    PlayerIdleStep();
    EXPECT_EQ(s_Sleeps, (std::vector<double>{0.1, 0.1}));
    EXPECT_FALSE(device.BeginFrame());

    runtime.AllowReset();
    // Recovery takes two calls: this one performs the reset and answers false, and the next one
    // opens a real frame.
    EXPECT_FALSE(device.BeginFrame()) << "the frame that resets the device draws nothing";
    ASSERT_TRUE(device.BeginFrame());
    device.EndFrame();
    device.PresentFrame();
    PlayerIdleStep();
    EXPECT_EQ(s_Sleeps.size(), 2u);

    SetPlayerPaused(false);
    SetLostDeviceSleep(nullptr);
    // The device goes while its library is still set, and the runtime, a local of this test,
    // outlives both. Only then can the count of live objects show that everything was released.
    DestroyGfxDevice();
    d3d9::SetD3D9Library(nullptr);
    GetGraphicsCaps() = savedCaps;
    EXPECT_EQ(0, runtime.GetLiveObjectCount());
}
} // namespace
