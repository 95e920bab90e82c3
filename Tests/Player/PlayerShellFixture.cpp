/*
 * Sets up the player's shell for tests with a scripted message source and a fake cleanup function
 * in place of the real ones. ScriptedMessageSource hands out queued messages and answers with a
 * quit of its own when they run out, so that a loop under test comes to an end. What the shell
 * does is recorded in static members, because the cleanup hook and the PauseListener component
 * have no pointer to the running test.
 */
#include "Tests/Player/PlayerShellFixture.h"

#include "Player/EngineSubsystems.h"
#include "Player/PlayerState.h"
#include "Player/PlayerWindowProc.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"

bool PlayerShellTest::s_QuitStands = true;
int PlayerShellTest::s_CleanupCalls = 0;
std::vector<bool> PlayerShellTest::s_PauseMessages;

namespace
{
class PauseListener : public Component
{
    KORVA_CLASS(PauseListener, Component, 2201)
public:
    static void InitClass() { RegisterMessage<&PauseListener::OnPause>(EngineMessages::kOnApplicationPause); }

private:
    void OnPause(bool paused) { PlayerShellTest::RecordPause(paused); }
};
KORVA_IMPLEMENT_CLASS(PauseListener, &PauseListener::InitClass);

bool FakeCleanup()
{
    return PlayerShellTest::Cleanup();
}
} // namespace

bool ScriptedMessageSource::PeekMessage(WindowMessage& message)
{
    takes.push_back("peek");
    if (queued.empty())
    {
        // With idlePassesLeft at 2, two peeks at an empty queue find nothing and the third gets a
        // quit. Its exit code -2 tells a test that the script ran out while peeking; WaitMessage
        // uses -1, since a wait cannot come back empty-handed.
        if (idlePassesLeft-- > 0)
            return false;
        message = WindowMessage();
        message.type = WindowMessageType::kQuit;
        message.exitCode = -2;
        return true;
    }
    message = queued.front();
    queued.pop_front();
    return true;
}

void ScriptedMessageSource::WaitMessage(WindowMessage& message)
{
    takes.push_back("wait");
    if (queued.empty())
    {
        message = WindowMessage();
        message.type = WindowMessageType::kQuit;
        message.exitCode = -1;
        return;
    }
    message = queued.front();
    queued.pop_front();
}

void ScriptedMessageSource::PostQuitMessage(int exitCode)
{
    WindowMessage quit;
    quit.type = WindowMessageType::kQuit;
    quit.exitCode = exitCode;
    // The quit goes to the back, so messages queued before it are still delivered first.
    queued.push_back(quit);
}

void ScriptedMessageSource::Queue(WindowMessageType type, void* window)
{
    WindowMessage message;
    message.type = type;
    message.window = window;
    queued.push_back(message);
}

void PlayerShellTest::SetUp()
{
    // Static members outlive the fixture object, so what one test left here would show in the
    // next.
    s_QuitStands = true;
    s_CleanupCalls = 0;
    s_PauseMessages.clear();

    // The getters below look up these three managers, so they have to exist first; TearDown drops
    // them last.
    m_Managers.emplace(std::initializer_list<ManagersInSlots::Entry>{{PlayerSettings::kClassID, kPlayerSettingsSlot},
                                                                     {InputManager::kClassID, kInputManagerSlot},
                                                                     {TimeManager::kClassID, kTimeManagerSlot}});
    m_Settings = GetPlayerSettings();
    m_Input = GetInputManager();
    m_Time = GetTimeManager();
    m_Time->SetRealtimeClock(&m_Clock);
    m_Time->ResetTime();
    GetEngineSubsystem(EngineLink::kGameClock).install();

    m_Listener = CreateObject<GameObject>();
    m_Listener->AttachComponent(*CreateObject<PauseListener>());
    m_Listener->Activate();

    m_Display.settings = {{640, 480, 32, 60}, {800, 600, 32, 60}};
    m_Screen = std::make_unique<ScreenManager>(m_Display);
    SetScreenManager(m_Screen.get());
    m_Screen->SetWindow(m_Window);
    m_Screen->SetHasFocus(true);

    ResetPlayerState();
    SetPlayerWindowReady(true);
    SetPlayerCleanupFunction(&FakeCleanup);
    SetPlayerMessageSource(&m_Source);
}

void PlayerShellTest::TearDown()
{
    SetPlayerMessageSource(nullptr);
    SetPlayerCleanupFunction(nullptr);
    ResetPlayerState();
    // Cleared by hand because m_Screen still owns its object after TearDown, and the global
    // pointer must not outlast it.
    SetScreenManager(nullptr);
    DestroyObject(m_Listener);
    GetEngineSubsystem(EngineLink::kGameClock).uninstall();
    m_Managers.reset();
}

bool PlayerShellTest::Cleanup()
{
    ++s_CleanupCalls;
    // The game hears of the quit with the player paused.
    EXPECT_TRUE(IsPlayerPaused());
    // A script that cancels the quit clears the request.
    if (!s_QuitStands)
        GetInputManager()->GetState().SetQuitRequested(false);
    // False reports a cancelled quit, matching the request cleared just above.
    return s_QuitStands;
}

void PlayerShellTest::RecordPause(bool paused)
{
    s_PauseMessages.push_back(paused);
}
