#pragma once

#include "PlatformDependent/Window/WindowMessageSource.h"
#include "Runtime/Misc/RealtimeClock.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Window/FakeDisplay.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class InputManager;
class PlayerSettings;
class TimeManager;
class GameObject;

// Messages a test queues for the message loop, with a record of how the loop
// took each one: "peek" (without waiting) or "wait" (sleeping until one
// comes). A wait on an empty queue, which would sleep for ever, and the
// idle passes after the last allowed one end the loop with exit codes -1
// and -2.
class ScriptedMessageSource final : public WindowMessageSource
{
public:
    bool PeekMessage(WindowMessage& message) override;
    void WaitMessage(WindowMessage& message) override;
    void PostQuitMessage(int exitCode) override;

    void Queue(WindowMessageType type, void* window = nullptr);

    std::deque<WindowMessage> queued;
    std::vector<std::string> takes;
    int idlePassesLeft = 3;
};

class FixedRealtimeClock final : public RealtimeClock
{
public:
    double GetRealtime() const override { return now; }
    double now = 10.0;
};

// A running player without graphics: player settings, input and time
// managers (time on a hand-moved clock), a screen manager over a fake display
// with an attached window, the window ready and focused, and one active game
// object that records every "OnApplicationPause" it hears. No video system
// runs in this program: the window is a token.
class PlayerShellTest : public testing::Test
{
public:
    static bool Cleanup();
    static void RecordPause(bool paused);

protected:
    void SetUp() override;
    void TearDown() override;

    // The player clean-up answers this: false is a script cancelling the quit.
    static bool s_QuitStands;
    static int s_CleanupCalls;
    static std::vector<bool> s_PauseMessages;

    FakeDisplay m_Display;
    std::unique_ptr<ScreenManager> m_Screen;
    void* const m_Window = &m_Display;
    FixedRealtimeClock m_Clock;
    std::optional<ManagersInSlots> m_Managers;
    PlayerSettings* m_Settings = nullptr;
    InputManager* m_Input = nullptr;
    TimeManager* m_Time = nullptr;
    GameObject* m_Listener = nullptr;
    ScriptedMessageSource m_Source;
};
