/*
 * Runs the screen manager on a fake display that records each request as text, so the tests can
 * compare both the resulting state and the exact order of display calls. The fixture builds a new
 * display and manager for each test, and tests clear the recorded calls before the step they
 * examine. The fatal exit is tested in a child process with a manager installed globally, and is
 * judged by its exit code and error output.
 */
#include "Runtime/ScreenManager/ScreenManager.h"

#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Tests/Runtime/Misc/PreferenceSandbox.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Window/FakeDisplay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;

// A screen manager over a fake 1024 x 768 display offering 640 x 480,
// 800 x 600 and 1024 x 768, with an attached window and no graphics device.
class ScreenManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Display.settings = {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
        m_Manager = std::make_unique<ScreenManager>(m_Display);
        // The fake display also serves as the window handle.
        m_Manager->SetWindow(&m_Display);
    }

    // A refresh rate of 0 names none; in full screen the display is then asked for the 60 its mode
    // list offers. A failed assertion here ends only this helper, and the calling test goes on.
    void SetResolution(int width, int height, bool fullscreen)
    {
        LogCapture quiet;
        ASSERT_TRUE(m_Manager->SetResolution(width, height, fullscreen, 0));
    }

    // Declared before the manager and so destroyed after it. The manager's destructor still calls
    // the display to leave full screen.
    FakeDisplay m_Display;
    std::unique_ptr<ScreenManager> m_Manager;
};

TEST_F(ScreenManagerTest, FullScreenTogglesKeepTheSizeAndDoNothingWhenAlreadyThere)
{
    SetResolution(800, 600, false);
    // The window is centred on the desktop: (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84.
    EXPECT_EQ(m_Display.calls, (Calls{"frame window 112,84 800x600"}));
    EXPECT_EQ(m_Manager->GetCurrentResolution().width, 1024) << "windowed, the current resolution is the desktop";

    m_Display.calls.clear();
    {
        LogCapture quiet;
        EXPECT_TRUE(m_Manager->SetFullscreen(true));
        // Already in full screen, so this succeeds without a display call. The list below holds
        // one mode change and one frame change, both from the first call.
        EXPECT_TRUE(m_Manager->SetFullscreen(true));
    }
    EXPECT_EQ(m_Display.calls, (Calls{"fullscreen 800x600@60", "frame fullscreen 112,84 800x600"}));
    EXPECT_TRUE(m_Manager->IsFullscreen());
    const Resolution current = m_Manager->GetCurrentResolution();
    EXPECT_EQ(current.width, 800);
    EXPECT_EQ(current.refreshRate, 60);

    m_Display.calls.clear();
    {
        LogCapture quiet;
        EXPECT_TRUE(m_Manager->SetFullscreen(false));
    }
    EXPECT_EQ(m_Display.calls, (Calls{"leave", "frame window 112,84 800x600"}));
}

TEST_F(ScreenManagerTest, SizesWithoutPixelsAreRefusedAndNothingIsStored)
{
    PreferenceSandbox preferences;
    // Must come before the first SetResolution, which stores 800, 600 and windowed mode. The loop
    // checks that these values outlast each refusal.
    SetPlayerPrefsLocation("Test Company", "Screen", preferences.GetFolder().GetPath());
    SetResolution(800, 600, false);
    m_Display.calls.clear();

    const struct
    {
        // One side below 1 is enough for a refusal, as 640 x 0 and -640 x 480 show.
        int width;
        int height;
    } sizes[] = {{0, 0}, {-640, 480}, {640, 0}, {640, -1}, {INT_MIN, INT_MIN}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        LogCapture capture;
        // Asks for full screen while windowed, so a refused call that still changed the mode would
        // show in the checks below.
        EXPECT_FALSE(m_Manager->SetResolution(size.width, size.height, true, 0));
        EXPECT_TRUE(capture.Contains("width and height must be at least 1")) << capture.GetText();
        EXPECT_TRUE(m_Display.calls.empty());
        EXPECT_EQ(m_Manager->GetWidth(), 800);
        EXPECT_EQ(m_Manager->GetHeight(), 600);
        EXPECT_FALSE(m_Manager->IsFullscreen());
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 800);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 600);
        // The default of -1 tells a missing entry apart from a stored 0, which means windowed.
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);
    }
    // The smallest size there is is taken.
    SetResolution(1, 1, false);
    // A window need not match an offered mode: 1 x 1 is not in the display's list.
    EXPECT_EQ(m_Manager->GetWidth(), 1);
}

TEST_F(ScreenManagerTest, DestroyingTheManagerRestoresTheDesktopMode)
{
    SetResolution(640, 480, true);
    ASSERT_TRUE(m_Display.fullscreen);
    m_Manager.reset();
    EXPECT_FALSE(m_Display.fullscreen);
    EXPECT_EQ(m_Display.calls.back(), "leave");
}

// Says on standard error when it gives the desktop back.
class AnnouncingDisplay final : public FakeDisplay
{
public:
    void LeaveFullscreen(void* window) override
    {
        FakeDisplay::LeaveFullscreen(window);
        // Error output is what the exit test can match. The list of recorded calls stays in the
        // child process.
        std::fprintf(stderr, "desktop mode restored\n");
    }
};

// Body of the exit test: it enters full screen through the global manager and then ends the
// process, so it never returns.
[[noreturn]] void FailInFullScreen()
{
    static AnnouncingDisplay display;
    display.settings = {{800, 600, 32, 60}};
    // Never destroyed: only the exit path can restore the mode.
    static ScreenManager& manager = *new ScreenManager(display);
    SetScreenManager(&manager);
    GetScreenManager().SetWindow(&display);
    {
        // The capture ends with this block, before the fatal exit, after which no destructor of a
        // local would run.
        LogCapture quiet;
        GetScreenManager().SetResolution(800, 600, true, 0);
    }
    ShowFatalErrorAndExit("Failed to initialize player");
}

TEST(ScreenManagerExitTest, AFatalExitInFullScreenRestoresTheDesktopMode)
{
    // Needs both exit code 1 and the display's message, so an exit that skipped the restore would
    // fail.
    EXPECT_EXIT(FailInFullScreen(), testing::ExitedWithCode(1), "desktop mode restored");
}

TEST_F(ScreenManagerTest, CursorShowsWhenAskedOrOutsideTheWindowAndHidesWhenAskedInFullScreen)
{
    struct Case
    {
        // The expected value follows one rule: the cursor is visible if asked for, or if the game
        // is windowed and the mouse is outside. A hide request with the mouse outside thus leaves
        // it visible in a window but hides it in full screen.
        bool fullscreen, show, mouseInside, shown;
    };
    const Case cases[] = {
        {false, true, true, true},   {false, false, true, false}, {false, false, false, true},
        {true, false, false, false}, {true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SetResolution(800, 600, c.fullscreen);
        m_Manager->SetMouseInside(c.mouseInside);
        m_Manager->ShowCursor(c.show);
        EXPECT_EQ(m_Display.cursorShown, c.shown) << c.fullscreen << " show " << c.show << " inside " << c.mouseInside;
        // The getter returns what was asked for, not what is visible. In the third case it gives
        // false while the cursor is shown.
        EXPECT_EQ(m_Manager->GetShowCursor(), c.show);
    }
}

TEST_F(ScreenManagerTest, TheCursorLocksOnlyWithFocusAndShowsAgainWhenUnlocked)
{
    m_Manager->SetCursorLock(true);
    // Without focus the request is dropped before it reaches the display.
    EXPECT_FALSE(m_Manager->GetCursorLock());
    EXPECT_TRUE(m_Display.calls.empty());

    m_Manager->SetHasFocus(true);
    m_Manager->SetCursorLock(true);
    m_Manager->SetCursorLock(true);
    m_Manager->SetCursorLock(false);
    // The repeated lock adds no call, and the unlock is followed by a call that shows the cursor.
    EXPECT_EQ(m_Display.calls, (Calls{"lock", "unlock", "cursor shown"}));
    EXPECT_FALSE(m_Display.cursorLocked);
}
} // namespace
