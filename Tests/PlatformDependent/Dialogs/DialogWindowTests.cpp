/*
 * Drives dialog widgets through synthetic SDL events and checks how they answer. The widgets are
 * declared anew in every frame, between BeginFrame and EndFrame, and report input as return values
 * or through the selection passed in. Each step therefore pushes an event and then runs a frame,
 * and positions come from FindWidget, which looks up a widget by its text as the latest frame left
 * it.
 */
#include "PlatformDependent/Dialogs/DialogWindow.h"
#include "Tests/Support/Window/SDLTestEvents.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// SDL's window-less video driver: the widgets run and record where they
// are, nothing is shown.
class DialogWindowTest : public testing::Test
{
protected:
    // The driver has to be chosen before the window is created, because SDL reads the variable
    // when its video part starts.
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};

void PushWheel(DialogWindow& window, int notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    // The event carries the window's id, as a real one would, so that it can be matched to this
    // window.
    event.wheel.windowID = SDL_GetWindowID(window.GetSystemWindow());
    // SDL counts wheel movement away from the user as positive, so negative notches scroll toward
    // the end of the list.
    event.wheel.y = notches;
    SDL_PushEvent(&event);
}

void PushDoubleClick(DialogWindow& window, const DialogRect& rect)
{
    SDL_Event event = SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2);
    event.button.windowID = SDL_GetWindowID(window.GetSystemWindow());
    event.button.x = rect.CenterX();
    event.button.y = rect.CenterY();
    SDL_PushEvent(&event);
}

// Rows below the list's end come into view with the wheel and answer a double
// click with their own row and column.
TEST_F(DialogWindowTest, TheWheelBringsHiddenRowsIntoViewAndADoubleClickAnswersTheirCell)
{
    DialogWindow window("Rows", 400, 300);
    ASSERT_TRUE(window.IsOpen());
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back({"name " + std::to_string(i), "key " + std::to_string(i)});
    int selected = -1;
    const auto frame = [&]
    {
        EXPECT_TRUE(window.BeginFrame());
        const DialogWindow::Cell cell = window.Table({0, 0, 400, 200}, {"Control", "Primary"}, rows, selected);
        window.EndFrame();
        return cell;
    };

    // A frame has to run before anything can be found, since that is when the rows get their
    // places.
    frame();
    EXPECT_TRUE(window.FindWidget("name 0"));
    EXPECT_FALSE(window.FindWidget("name 29"));

    PushWheel(window, -20);
    frame();
    EXPECT_FALSE(window.FindWidget("name 0"));
    const std::optional<DialogRect> last = window.FindWidget("key 29");
    ASSERT_TRUE(last);

    PushDoubleClick(window, *last);
    const DialogWindow::Cell cell = frame();
    // Both numbers count from zero, and the row is the index in the full list, not the position on
    // screen. Column 1 follows from clicking the "key" text.
    EXPECT_EQ(cell.row, 29);
    EXPECT_EQ(cell.column, 1);
    EXPECT_EQ(selected, 29);
}

// While a drop-down list is open a click belongs to it: a click elsewhere only
// closes it, and the button under that click is not pressed.
TEST_F(DialogWindowTest, AClickOutsideAnOpenListOnlyClosesIt)
{
    DialogWindow window("Lists", 400, 300);
    ASSERT_TRUE(window.IsOpen());
    const std::vector<std::string> items{"Fastest", "Fast", "Simple"};
    int selected = 1;
    bool pressed = false;
    const auto frame = [&]
    {
        EXPECT_TRUE(window.BeginFrame());
        // The button is called before looking at the earlier result. With the operands swapped, a
        // press once seen would skip the call and the button would be missing from later frames.
        // It also comes before the drop-down, so it must leave the click alone although the list
        // has not yet run in this frame.
        pressed = window.Button({300, 250, 80, 30}, "OK") || pressed;
        window.DropDown({10, 10, 200, 28}, items, selected);
        window.EndFrame();
    };
    const auto click = [&window](const char* text)
    {
        const std::optional<DialogRect> rect = window.FindWidget(text);
        ASSERT_TRUE(rect) << text;
        SDL_Event event = SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
        event.button.windowID = SDL_GetWindowID(window.GetSystemWindow());
        event.button.x = rect->CenterX();
        event.button.y = rect->CenterY();
        SDL_PushEvent(&event);
    };

    frame();
    // "Fast" is the selected item, so its text is what the closed list shows and a click on it
    // opens the list.
    click("Fast");
    frame();
    ASSERT_TRUE(window.FindWidget("Simple")) << "the list opened";
    click("OK");
    frame();
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(window.FindWidget("Simple")) << "the list closed";

    // The same list opens again and an item inside it is chosen. The final click on OK then has to
    // work, which shows that the closed list no longer claims clicks.
    click("Fast");
    frame();
    click("Simple");
    frame();
    EXPECT_EQ(selected, 2);
    click("OK");
    frame();
    EXPECT_TRUE(pressed);
}
} // namespace
