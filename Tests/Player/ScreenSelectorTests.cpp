/*
 * Plays the start-up dialogs with a scripted user and checks what ends up in the preferences and
 * the input axes. A script is a list of steps; PlayScript, installed as the dialogs' frame
 * observer, carries out at most one step a frame by pushing SDL events or running an action, and
 * the dialog then reacts as it would to a person. The fixture supplies the managers, the display
 * and a preferences folder, and undoes all of it after each test. The remaining tests call the
 * helpers for rows, resolutions, banners and joystick moves directly, without a window.
 */
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Player/InputBindings.h"
#include "Player/InputCapture.h"
#include "Player/ScreenSelector.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/Window/FakeDisplay.h"
#include "Tests/Support/Window/SDLTestEvents.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What a person does in the dialogs, one step at a time: each step waits
// for its window and, for a click, for its widget to be drawn.
struct DialogStep
{
    // Compared with the whole window title, so it must match exactly.
    std::string window;
    std::string clickText;
    // The click count SDL reports with the button event; 2 makes a double-click.
    int clicks = 1;
    // When set, it runs in place of a click and clickText is not looked at.
    std::function<void()> action;
};

DialogStep Click(const std::string& window, const std::string& text, int clicks = 1)
{
    DialogStep step;
    step.window = window;
    step.clickText = text;
    step.clicks = clicks;
    return step;
}

DialogStep Do(const std::string& window, std::function<void()> action)
{
    DialogStep step;
    step.window = window;
    step.action = std::move(action);
    return step;
}

// A frame budget ends a script that lost its way instead of hanging the test.
constexpr int kFrameBudget = 400;

struct DialogScript
{
    std::vector<DialogStep> steps;
    // Index of the step to do next; it equals the number of steps once the script is played out.
    size_t next = 0;
    // Counts over the whole script and all its windows, and is not restarted by a finished step.
    int frames = 0;
};

// Clicks the centre of the widget. A double-click is a single press and release that carry the
// count 2, not two pairs. SDL_PushEvent copies the event, so the same one can be changed into the
// release.
void PushClick(DialogWindow& window, const DialogRect& rect, int clicks)
{
    SDL_Event event = SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, static_cast<uint8_t>(clicks));
    event.button.windowID = SDL_GetWindowID(window.GetSystemWindow());
    event.button.x = rect.CenterX();
    event.button.y = rect.CenterY();
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&event);
}

void PlayScript(DialogWindow& window, void* data)
{
    DialogScript& script = *static_cast<DialogScript*>(data);
    // Frames after the last step count as well, so a dialog that stays open when the script is
    // done is also ended.
    if (++script.frames > kFrameBudget)
    {
        ADD_FAILURE() << "the dialog script stalled at step " << script.next;
        // The quit event gets the dialog to return, so the test fails with a message. The step
        // index stays where it was.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return;
    }
    if (script.next >= script.steps.size())
        return;
    const DialogStep& step = script.steps[script.next];
    // The observer is called for whichever dialog draws a frame; a step meant for another window
    // waits for that window's turn.
    if (step.window != SDL_GetWindowTitle(window.GetSystemWindow()))
        return;
    if (step.action)
    {
        step.action();
        ++script.next;
        return;
    }
    // A widget not drawn yet leaves the index alone, and the same step is tried again on the next
    // frame.
    if (const std::optional<DialogRect> rect = window.FindWidget(step.clickText))
    {
        PushClick(window, *rect, step.clicks);
        ++script.next;
    }
}

// The position is the physical key and the keycode is what the layout makes of it. Unlike a click,
// the events are not given a window here.
void PushKey(SDL_Scancode position, SDL_Keycode key)
{
    SDL_Event down = SDLKeyEvent(SDL_KEYDOWN, position, key);
    SDL_PushEvent(&down);
    SDL_Event up = SDLKeyEvent(SDL_KEYUP, position, key);
    SDL_PushEvent(&up);
}

// Passing kNoKey as the negative key gives an axis with one direction, which is listed as a single
// row.
InputAxis KeyAxis(const std::string& name, KeyCode positive, KeyCode negative)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.m_PositiveButton = positive;
    axis.m_NegativeButton = negative;
    return axis;
}

// Joysticks are numbered as the dialog shows them: joystick 1 with axis 0 reads "Joystick 1 axis
// 0".
InputAxis JoystickAxis(const std::string& name, int joystick, int axisNumber)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.m_Type = kJoystickAxis;
    axis.m_JoyNum = joystick;
    axis.m_Axis = axisNumber;
    return axis;
}

// The product name set in SetUp followed by " Configuration"; changing one without the other would
// leave each step waiting for its window.
constexpr const char* kDialogTitle = "Acme Racer Configuration";
constexpr KeyCode kKeyA = 'a';
constexpr KeyCode kKeyD = 'd';
constexpr KeyCode kKeySpace = ' ';
constexpr KeyCode kKeyEscape = 27;

// The managers the dialog reads (product "Acme Racer", 1024 x 768 windowed by
// default), a display with three modes, the preferences in a folder of the
// test, and SDL's window-less video driver; a script answers the dialogs.
class ScreenSelectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // SDL reads this variable when its video part starts, so it has to be set before a dialog
        // opens.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SetPlayerPrefsLocation("Acme", "Racer", m_Prefs.GetPath());
        m_Settings = CreateObject<PlayerSettings>();
        m_Settings->SetProductName("Acme Racer");
        m_Input = CreateObject<InputManager>();
        // The tests address these axes by index: 0 is Horizontal, with two keys, and 2 is
        // Throttle, on a joystick.
        m_Input->GetAxes() = {KeyAxis("Horizontal", kKeyD, kKeyA), KeyAxis("Jump", kKeySpace, kNoKey),
                              JoystickAxis("Throttle", 1, 0)};
        m_Quality = CreateObject<QualitySettings>();
        GetManagerTable().managers[kPlayerSettingsSlot] = m_Settings;
        GetManagerTable().managers[kInputManagerSlot] = m_Input;
        GetManagerTable().managers[kQualitySettingsSlot] = m_Quality;
        m_Display.settings = {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
        m_Screen = std::make_unique<ScreenManager>(m_Display);
        SetScreenManager(m_Screen.get());
        // The observer keeps the address of m_Script, so each new script is assigned into that
        // same member.
        DialogWindow::SetFrameObserver(&PlayScript, &m_Script);
    }

    void TearDown() override
    {
        // The observer goes first, as it points at a member of the fixture that is about to end.
        DialogWindow::SetFrameObserver(nullptr, nullptr);
        SetScreenManager(nullptr);
        for (ManagerSlot slot : {kPlayerSettingsSlot, kInputManagerSlot, kQualitySettingsSlot})
        {
            // The table holds plain pointers, so each slot is emptied as soon as its object is
            // destroyed; otherwise the next test would start with a dangling one.
            DestroyObject(GetManager(slot));
            GetManagerTable().managers[slot] = nullptr;
        }
        ClearPlayerPrefsLocation();
        unsetenv("SDL_VIDEODRIVER");
    }

    // Returns the dialog's answer, true for play and false for quit. Steps left over are a failure
    // of their own, since a dialog that closed early could still give the expected answer.
    bool RunDialog(std::vector<DialogStep> steps)
    {
        m_Script = DialogScript();
        m_Script.steps = std::move(steps);
        const bool played = RunScreenSelectorDialog();
        EXPECT_EQ(m_Script.next, m_Script.steps.size()) << "steps left over";
        return played;
    }

    TemporaryFolder m_Prefs;
    FakeDisplay m_Display;
    // Declared after the display it is built over, so that it is destroyed before it.
    std::unique_ptr<ScreenManager> m_Screen;
    PlayerSettings* m_Settings = nullptr;
    InputManager* m_Input = nullptr;
    QualitySettings* m_Quality = nullptr;
    DialogScript m_Script;
};

// "Play!" stores the four choices; "Quit" (or closing the window) stores
// nothing.
TEST_F(ScreenSelectorTest, PlayStoresTheFourChoicesAndQuitStoresNothing)
{
    struct Case
    {
        const char* what;
        std::vector<DialogStep> steps;
        bool played;
        int width, height, fullscreen, quality;
    };
    // Serves as the default when reading the preferences back; no choice has this value, so
    // finding it means that nothing was stored.
    const int none = -7;
    // A list takes two clicks, one on its shown entry to open it and one on the new entry. In the
    // second case the quality goes from "Good" (3) to "Fantastic" (5), and the click on "Windowed"
    // unticks it, which stores full screen as 1.
    const Case cases[] = {
        // Windowed, the default 1024 x 768 does not fit the 1024 x 768 desktop:
        // the screen manager's best mode is the next smaller one.
        {"play as shown: the defaults", {Click(kDialogTitle, "Play!")}, true, 800, 600, 0, 3},
        {"every choice changed",
         {Click(kDialogTitle, "800 x 600"), Click(kDialogTitle, "640 x 480"), Click(kDialogTitle, "Good"),
          Click(kDialogTitle, "Fantastic"), Click(kDialogTitle, "Windowed"), Click(kDialogTitle, "Play!")},
         true,
         640,
         480,
         1,
         5},
        {"quit after changes",
         {Click(kDialogTitle, "Windowed"), Click(kDialogTitle, "Quit")},
         false,
         none,
         none,
         none,
         none},
        {"escape quits",
         {Do(kDialogTitle, [] { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); })},
         false,
         none,
         none,
         none,
         none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, the values stored by an earlier case would hide that a quit stores
        // nothing.
        PlayerPrefs::DeleteAll();
        EXPECT_EQ(RunDialog(c.steps), c.played);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", none), c.width);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", none), c.height);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", none), c.fullscreen);
        EXPECT_EQ(PlayerPrefs::GetInt("KorvaGraphicsQuality", none), c.quality);
    }
}

// The dialog opens on what was stored last time.
TEST_F(ScreenSelectorTest, OpensOnTheStoredChoices)
{
    // All stored values differ from the defaults. A dialog that ignored them would show "800 x
    // 600", and the first click would wait for "640 x 480" until the frame budget ran out.
    PlayerPrefs::SetInt("Screenmanager Resolution Width", 640);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", 480);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", 1);
    PlayerPrefs::SetInt("KorvaGraphicsQuality", 1);
    // Each list is opened and its shown entry picked again.
    EXPECT_TRUE(RunDialog({Click(kDialogTitle, "640 x 480"), Click(kDialogTitle, "640 x 480"),
                           Click(kDialogTitle, "Fast"), Click(kDialogTitle, "Fast"), Click(kDialogTitle, "Play!")}));
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 640);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("KorvaGraphicsQuality"), 1);
}

// Double-clicking a joystick row opens the capture window; moving joystick
// 2's axis 1 by 0.5 while joystick 1's axis 0 drifts by 0.2 binds joystick 2,
// axis 1, in the axis and in the preferences.
TEST_F(ScreenSelectorTest, TheCaptureBindsTheJoystickAxisThatMovedOverSmallDrift)
{
    InputState& state = m_Input->GetState();
    // The count of 2 makes the click on the row a double-click. The later click on "Joystick 2
    // axis 1" can only find its widget once the row shows the new binding.
    EXPECT_TRUE(RunDialog({Click(kDialogTitle, "Input"), Click(kDialogTitle, "Joystick 1 axis 0", 2),
                           Do("Input Configuration",
                              [&state]
                              {
                                  // 0.2 stays under the smallest move that counts, 0.3, while 0.5
                                  // is over it.
                                  state.SetJoystickAxis(1, 0, 0.2f);
                                  state.SetJoystickAxis(2, 1, 0.5f);
                              }),
                           Click(kDialogTitle, "Joystick 2 axis 1"), Click(kDialogTitle, "Play!")}));
    const InputAxis& throttle = m_Input->GetAxes()[2];
    EXPECT_EQ(throttle.m_JoyNum, 2);
    EXPECT_EQ(throttle.m_Axis, 1);
    // Stored as text, under a prefix followed by the axis name.
    EXPECT_EQ(PlayerPrefs::GetString("__Input Joystick Number Throttle"), "2");
    EXPECT_EQ(PlayerPrefs::GetString("__Input Joystick Axis Throttle"), "1");
}

// Escape is a key like any other while a key is captured; while a joystick
// axis is captured it cancels.
TEST_F(ScreenSelectorTest, EscapeBindsAKeyButCancelsAJoystickCapture)
{
    struct Case
    {
        InputRow row;
        bool captured;
    };
    // The first row is the negative key of Horizontal, the second the joystick axis Throttle.
    const Case cases[] = {{{0, true}, true}, {{2, false}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row.axis);
        // The capture window is opened directly, without the main dialog, so the script is laid
        // out by hand instead of through RunDialog.
        m_Script = DialogScript();
        m_Script.steps = {Do("Input Configuration", [] { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); })};
        CapturedBinding captured;
        EXPECT_EQ(CaptureInputBinding(*m_Input, c.row, captured), c.captured);
        // A cancelled capture leaves the binding empty: no key, and joystick -1.
        EXPECT_EQ(captured.key, c.captured ? kKeyEscape : kNoKey);
        EXPECT_EQ(captured.joystickAxis.joystick, -1);
    }
}

TEST_F(ScreenSelectorTest, ABoundKeyIsStoredWithTheAxissOtherKeys)
{
    const InputRow negative{0, true};
    CapturedBinding captured;
    captured.key = 'j';
    // The third argument picks the secondary column, so on a negative row the key goes to the
    // alternative negative button and the primary "a" stays.
    EXPECT_TRUE(ApplyInputBinding(*m_Input, negative, true, captured));
    EXPECT_EQ(m_Input->GetAxes()[0].m_AltNegativeButton, KeyCode('j'));
    // Only "j" was bound, yet the axis's other keys are written too, so the preferences hold them
    // together.
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key Pos"
                                     "Horizontal"),
              "d");
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key Neg"
                                     "Horizontal"),
              "a");
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key Alt Neg"
                                     "Horizontal"),
              "j");

    // A joystick row's secondary column binds nothing, nor does an empty capture.
    captured = CapturedBinding();
    captured.joystickAxis = {3, 4};
    // The refusal has to leave the axis as it was, which is why its joystick is still 1 below.
    EXPECT_FALSE(ApplyInputBinding(*m_Input, {2, false}, true, captured));
    EXPECT_FALSE(ApplyInputBinding(*m_Input, {0, false}, false, CapturedBinding()));
    EXPECT_EQ(m_Input->GetAxes()[2].m_JoyNum, 1);
    EXPECT_EQ(m_Input->GetAxes()[0].m_PositiveButton, kKeyD);
}

// Without the dialog (never asked for, asked only with a modifier that is not
// held, or no display to show it on) the settings' defaults are stored at
// every start.
TEST_F(ScreenSelectorTest, WithoutTheDialogTheDefaultsAreStoredAtEveryStart)
{
    // Mode 1 asks for the dialog, so there it is the lack of a display that keeps it away.
    for (int mode : {0, 1, 2, 9})
    {
        SCOPED_TRACE(mode);
        // Values other than the defaults, so that the overwriting shows in each round.
        PlayerPrefs::SetInt("Screenmanager Resolution Width", 640);
        PlayerPrefs::SetInt("KorvaGraphicsQuality", 5);
        m_Settings->SetDisplayResolutionDialog(mode);
        EXPECT_TRUE(RunScreenSelector());
        // The settings' size is stored as it is, 1024 x 768, not the 800 x 600 that the dialog
        // would offer for a window.
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width"), 1024);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height"), 768);
        EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);
        EXPECT_EQ(PlayerPrefs::GetInt("KorvaGraphicsQuality"), 3);
    }
}

TEST(ScreenSelector, ShowsAlwaysOrWithAModifierHeld)
{
    struct Case
    {
        int mode;
        bool modifier;
        bool shown;
    };
    // Mode 1 needs no modifier and mode 2 depends on it; 0 and 3 stay hidden even while it is
    // held.
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {2, true, true}, {3, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ShouldShowScreenSelector(c.mode, c.modifier), c.shown) << c.mode << " " << c.modifier;
}

TEST(ScreenSelector, AResolutionTallerThanWideIsMarkedRotated)
{
    // Only a height strictly greater than the width is marked, so the square below is not. The
    // third number does not appear in the text.
    EXPECT_EQ(FormatResolution({768, 1024, 60}), "768 x 1024 (rotated)");
    EXPECT_EQ(FormatResolution({1024, 768, 60}), "1024 x 768");
    EXPECT_EQ(FormatResolution({600, 600, 60}), "600 x 600");
}

TEST(ScreenSelector, TheBannerControlShrinksToASmallerPictureAroundItsCentre)
{
    struct Case
    {
        int width, height;
        DialogRect expected;
    };
    const DialogRect control{10, 20, 300, 100};
    // A 200 x 60 picture is centred: x is 10 + (300 - 200) / 2 = 60 and y is 20 + (100 - 60) / 2 =
    // 40. A picture at least as large both ways leaves the control alone. One of 400 x 50 is moved
    // only in height, to 20 + (100 - 50) / 2 = 45, and takes the picture's width of 400.
    const Case cases[] = {
        {200, 60, {60, 40, 200, 60}},
        {300, 100, {10, 20, 300, 100}},
        {400, 200, {10, 20, 300, 100}},
        {400, 50, {10, 45, 400, 50}},
    };
    for (const Case& c : cases)
    {
        const DialogRect placed = PlaceBanner(control, c.width, c.height);
        EXPECT_EQ(placed.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(placed.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(placed.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(placed.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(InputRows, AxesWithANegativeKeyGiveTwoRowsOthersOneAndMovementNone)
{
    InputManager* input = CreateObject<InputManager>();
    InputAxis mouse;
    mouse.m_Name = "Mouse X";
    mouse.m_Type = kMouseMovement;
    // The mouse movement stands between two axes that are shown, so a row made for it by mistake
    // would appear in the middle of the list.
    input->GetAxes() = {KeyAxis("Horizontal", kKeyD, kKeyA), KeyAxis("Jump", kKeySpace, kNoKey), mouse,
                        JoystickAxis("Throttle", 2, 3)};
    std::vector<std::string> shown;
    for (const InputRow& row : GetInputRows(*input))
    {
        // The columns are the name, the primary and the secondary binding; the bar at the end of
        // each expected text is an empty secondary one.
        const std::array<std::string, 3> columns = DescribeInputRow(input->GetAxes()[row.axis], row.negative);
        shown.push_back(columns[0] + "|" + columns[1] + "|" + columns[2]);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Horizontal (+)|d|", "Horizontal (-)|a|", "Jump|space|",
                                               "Throttle|Joystick 2 axis 3|"}));
    DestroyObject(input);
}

TEST(InputRows, MouseButtonsHaveNamesOfTheirOwn)
{
    EXPECT_EQ(KeyCodeToDisplayName(MouseButtonKeyCode(0)), "Left Mouse");
    EXPECT_EQ(KeyCodeToDisplayName(MouseButtonKeyCode(1)), "Right Mouse");
    EXPECT_EQ(KeyCodeToDisplayName(MouseButtonKeyCode(2)), "Middle Mouse");
    // From the fourth button on, the name is built from the zero-based number.
    EXPECT_EQ(KeyCodeToDisplayName(MouseButtonKeyCode(3)), "mouse 3");
    EXPECT_EQ(KeyCodeToDisplayName(kNoKey), "");
}

TEST(FindMovedJoystickAxis, TheLargestMoveOfAtLeastThreeTenthsWinsTheFirstOnATie)
{
    struct Move
    {
        int joystick, axis;
        float by;
    };
    struct Case
    {
        const char* what;
        std::vector<Move> moves;
        bool found;
        int joystick, axis;
    };
    // Moves are compared by size without their sign, so -0.9 beats 0.5. On a tie the first is the
    // lower joystick, not the first in the case's list: 3 wins although 5 is written before it.
    const Case cases[] = {
        {"drift only", {{1, 0, 0.2f}, {3, 4, -0.29f}}, false, -1, -1},
        {"one move over drift", {{1, 0, 0.2f}, {2, 1, 0.5f}}, true, 2, 1},
        {"the larger of two", {{2, 1, 0.5f}, {4, 2, -0.9f}}, true, 4, 2},
        {"a tie goes to the first", {{5, 3, 0.6f}, {3, 7, -0.6f}}, true, 3, 7},
        {"exactly the threshold", {{9, 19, 0.3f}}, true, 9, 19},
    };
    for (const Case& c : cases)
    {
        JoystickReadings start{};
        // An axis resting off centre: it reads the same before and after, so it counts as no move.
        start[3][3] = 0.25f;
        JoystickReadings now = start;
        for (const Move& move : c.moves)
            now[move.joystick][move.axis] += move.by;
        MovedJoystickAxis moved;
        EXPECT_EQ(FindMovedJoystickAxis(start, now, moved), c.found) << c.what;
        // When nothing is found, the result must still hold -1 for both numbers.
        EXPECT_EQ(moved.joystick, c.joystick) << c.what;
        EXPECT_EQ(moved.axis, c.axis) << c.what;
    }
}
} // namespace
