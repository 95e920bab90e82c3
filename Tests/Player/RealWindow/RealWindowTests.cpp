#include "PlatformDependent/GLContext/GLContext.h"
#include "PlatformDependent/InputDevices/InputDevices.h"
#include "PlatformDependent/Window/QuitSignals.h"
#include "PlatformDependent/Window/SDLWindowMessages.h"
#include "Player/PlayerState.h"
#include "Player/PlayerWindow.h"
#include "Player/PlayerWindowProc.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GLContextActivation.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Window/SDLTestEvents.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The system's message bus library, which SDL's X11 video driver uses, keeps
// allocations it never frees.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace
{
std::vector<bool> g_Pauses;
int g_Cleanups = 0;
bool g_QuitStands = true;

class PauseListener : public Component
{
    KORVA_CLASS(PauseListener, Component, 2202)
public:
    static void InitClass() { RegisterMessage<&PauseListener::OnPause>(EngineMessages::kOnApplicationPause); }

private:
    void OnPause(bool paused) { g_Pauses.push_back(paused); }
};
KORVA_IMPLEMENT_CLASS(PauseListener, &PauseListener::InitClass);

bool Cleanup()
{
    ++g_Cleanups;
    if (!g_QuitStands)
        GetInputManager()->GetState().SetQuitRequested(false);
    return g_QuitStands;
}

int g_FramesWhilePaused = 0;

void CountFramesWhilePaused(PlayerLoopStep step, void*)
{
    if (step == PlayerLoopStep::kTimeUpdate && IsPlayerPaused())
        ++g_FramesWhilePaused;
}

double ProcessCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The player as start-up leaves it, on the X display that xvfb-run gives
// this program: the OpenGL device, the managers a frame needs, the player
// window at 640 x 480 with its context, ready, shown and focused; one
// active game object hears "OnApplicationPause"; quit signals are caught.
// The tests run in order and share it: the last one ends the player.
class RealWindowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        LogCapture log;
        ASSERT_TRUE(InitializeGfxDevice()) << log.GetText();
        s_Managers = std::make_unique<ManagersInSlots>(
            std::initializer_list<ManagersInSlots::Entry>{{PlayerSettings::kClassID, kPlayerSettingsSlot},
                                                          {InputManager::kClassID, kInputManagerSlot},
                                                          {TimeManager::kClassID, kTimeManagerSlot}});
        s_Settings = GetPlayerSettings();
        s_Listener = CreateObject<GameObject>();
        s_Listener->AttachComponent(*CreateObject<PauseListener>());
        s_Listener->Activate();

        ASSERT_TRUE(CreatePlayerWindow()) << log.GetText();
        ScreenManager& screen = GetScreenManager();
        screen.SetWindow(GetPlayerWindow());
        ASSERT_TRUE(screen.SetResolution(640, 480, false, 0)) << log.GetText();
        screen.SetHasFocus(true);
        SetPlayerWindowReady(true);
        ShowPlayerWindow();
        InitInputDevices(GetPlayerWindow());
        SetPlayerCleanupFunction(&Cleanup);
        InstallQuitSignalHandlers();
    }

    static void TearDownTestSuite()
    {
        RemoveQuitSignalHandlers();
        SetPlayerCleanupFunction(nullptr);
        ShutdownInputDevices();
        CleanupWindowAndGraphics();
        DestroyPlayerWindow(GetPlayerWindow());
        DestroyObject(s_Listener);
        s_Managers.reset();
    }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run through ctest, which starts xvfb-run)";
        // What the X server said so far (mapping, first focus) is not the test's.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        g_Pauses.clear();
    }

    static uint32_t WindowID() { return SDL_GetWindowID(static_cast<SDL_Window*>(GetPlayerWindow())); }

    static void PushWindowEvent(uint8_t what)
    {
        SDL_Event event = SDLWindowEvent(what, WindowID());
        SDL_PushEvent(&event);
    }

    static void PushAltEnter(uint32_t type, uint8_t repeat)
    {
        SDL_Event event = SDLKeyEvent(type, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, repeat);
        event.key.windowID = WindowID();
        SDL_PushEvent(&event);
    }

    static int RunLoop()
    {
        LogCapture quiet;
        return RunMessageLoop(s_Source);
    }

    static inline std::unique_ptr<ManagersInSlots> s_Managers;
    static inline PlayerSettings* s_Settings = nullptr;
    static inline GameObject* s_Listener = nullptr;
    static inline SDLWindowMessageSource s_Source;
};

TEST_F(RealWindowTest, TheWindowContextSharesTexturesWithTheMasterContext)
{
    GLContextRecord* window = GetCurrentGLContext();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window, GetMainGraphicsContext());
    EXPECT_EQ(window->window, GetPlayerWindow());

    GLFunctions& gl = GetGLFunctions();
    ActivateMainGraphicsContext();
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    const uint8_t pixels[4] = {1, 2, 3, 4};
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.Finish();

    ActivateGraphicsContext(*window);
    EXPECT_TRUE(gl.IsTexture(texture));
    gl.DeleteTextures(1, &texture);
}

// Clears the whole window through the device and reads back its top-right
// pixel: a GL drawable smaller than the window the screen mode gave it
// (which starts at its lower-left) never reaches it.
std::vector<int> ClearAndReadFarCorner()
{
    ScreenManager& screen = GetScreenManager();
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, screen.GetWidth(), screen.GetHeight());
    device.Clear(true, true, ColorRGBA{0.2f, 0.6f, 1.0f, 1.0f}, 1.0f);
    uint8_t pixel[4] = {};
    GetGLFunctions().ReadPixels(screen.GetWidth() - 1, screen.GetHeight() - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2]};
}

TEST_F(RealWindowTest, APictureFillsTheWholeWindowWindowedAndInFullScreen)
{
    ScreenManager& screen = GetScreenManager();
    const std::vector<int> cleared{51, 153, 255};
    ASSERT_FALSE(screen.IsFullscreen());
    EXPECT_EQ(ClearAndReadFarCorner(), cleared) << "windowed " << screen.GetWidth() << "x" << screen.GetHeight();

    // An X server without a window manager: full screen makes the window the
    // mode's size only if the player sizes it.
    ASSERT_TRUE(screen.SetResolution(1280, 1024, true, 0));
    ASSERT_TRUE(screen.IsFullscreen());
    SDL_PumpEvents();
    EXPECT_EQ(ClearAndReadFarCorner(), cleared) << "full screen " << screen.GetWidth() << "x" << screen.GetHeight();

    ASSERT_TRUE(screen.SetResolution(640, 480, false, 0));
    EXPECT_EQ(ClearAndReadFarCorner(), cleared) << "windowed again";
}

// A resolution switch takes the engine along: the client hears of it while
// the old context is current, chooses the new context's vertical sync, and
// hears again once the new context is current.
TEST_F(RealWindowTest, AResolutionSwitchTellsTheEngineAroundTheNewContext)
{
    class RecordingClient : public ScreenContextClient
    {
    public:
        bool WantsVerticalSync() const override
        {
            calls.push_back("sync");
            return false;
        }
        void BeforeContextSwitch() override
        {
            calls.push_back("before");
            before = GetCurrentGLContext();
        }
        void AfterContextSwitch() override
        {
            calls.push_back("after");
            after = GetCurrentGLContext();
        }
        mutable std::vector<std::string> calls;
        GLContextRecord* before = nullptr;
        GLContextRecord* after = nullptr;
    };
    RecordingClient client;
    SetScreenContextClient(&client);
    GLContextRecord* old = GetCurrentGLContext();
    const bool switched = GetScreenManager().SetResolution(640, 480, false, 0);
    SetScreenContextClient(nullptr);

    ASSERT_TRUE(switched);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"before", "sync", "after"}));
    EXPECT_EQ(client.before, old);
    EXPECT_EQ(client.after, GetCurrentGLContext());
    EXPECT_EQ(client.after->window, GetPlayerWindow());
}

TEST_F(RealWindowTest, AltEnterHeldDownTogglesFullScreenOnce)
{
    ScreenManager& screen = GetScreenManager();
    ASSERT_FALSE(screen.IsFullscreen());
    PushAltEnter(SDL_KEYDOWN, 0);
    PushAltEnter(SDL_KEYDOWN, 1);
    PushAltEnter(SDL_KEYUP, 0);
    s_Source.PostQuitMessage(0);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_TRUE(screen.IsFullscreen());
    EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(GetPlayerWindow())) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(GetCurrentGLContext()->window, GetPlayerWindow()) << "the new context draws into the window";

    PushAltEnter(SDL_KEYDOWN, 0);
    s_Source.PostQuitMessage(0);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_FALSE(screen.IsFullscreen());
}

// Reads the polled key at the first frame's input step, then ends the loop.
bool g_KeyInFrame = false;
void ReadKeyAndQuit(PlayerLoopStep step, void* source)
{
    if (step != PlayerLoopStep::kInputUpdate)
        return;
    g_KeyInFrame = GetInputManager()->GetState().GetKey('q');
    SetPlayerLoopObserver(nullptr, nullptr);
    static_cast<SDLWindowMessageSource*>(source)->PostQuitMessage(0);
}

TEST_F(RealWindowTest, AKeyReachesTheFramesInputByPositionAndTheGUIByLayout)
{
    // The key where a US keyboard has Q, on a layout that types "a" there.
    SDL_Event press = SDLKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a);
    press.key.windowID = WindowID();
    SDL_PushEvent(&press);
    SetPlayerLoopObserver(&ReadKeyAndQuit, &s_Source);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_TRUE(g_KeyInFrame);
    EXPECT_EQ(GetGUIEventDispatcher().GetLastEvent().keyCode, 'a');
}

TEST_F(RealWindowTest, LosingFocusPausesAndTheLoopSleepsUntilItComesBack)
{
    s_Settings->SetRunInBackground(false);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // A second later the focus comes back and the loop is asked to end; the
    // second in between is spent asleep.
    std::thread returner(
        []
        {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
            s_Source.PostQuitMessage(0);
        });
    g_FramesWhilePaused = 0;
    SetPlayerLoopObserver(&CountFramesWhilePaused, nullptr);
    const double cpuBefore = ProcessCPUSeconds();
    EXPECT_EQ(RunLoop(), 0);
    const double cpuUsed = ProcessCPUSeconds() - cpuBefore;
    returner.join();
    SetPlayerLoopObserver(nullptr, nullptr);

    EXPECT_EQ(g_Pauses, (std::vector<bool>{true, false}));
    EXPECT_LT(cpuUsed, 0.5) << "a busy loop would use the whole second";
    EXPECT_EQ(g_FramesWhilePaused, 0);
    EXPECT_FALSE(IsPlayerPaused());
}

TEST_F(RealWindowTest, ACancelledCloseKeepsPlayingAndSigtermEndsThePlayerThroughTheCleanup)
{
    g_QuitStands = false;
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    s_Source.PostQuitMessage(7);
    EXPECT_EQ(RunLoop(), 7);
    EXPECT_EQ(g_Cleanups, 1);
    EXPECT_NE(GetPlayerWindow(), nullptr);
    EXPECT_FALSE(IsPlayerQuitting());

    g_QuitStands = true;
    std::raise(SIGTERM);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(g_Cleanups, 2);
    EXPECT_TRUE(IsPlayerQuitting());
    EXPECT_EQ(GetPlayerWindow(), nullptr);
    EXPECT_FALSE(IsGfxDevice()) << "with OpenGL the close releases the window's context and the device";
}
} // namespace
