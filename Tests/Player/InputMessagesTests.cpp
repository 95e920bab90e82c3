/*
 * Feeds hand-built window messages to TranslateInputMessage and checks the GUI events that come
 * out. Small builders make one message each; the table test compares a whole event as text, while
 * the second test follows a sequence of calls. The translator remembers the last mouse event
 * between calls, so each sequence begins with ResetInputMessageTranslation, and the order of the
 * calls after it decides the deltas.
 */
#include "Player/InputMessages.h"

#include "PlatformDependent/Window/WindowMessage.h"
#include "Runtime/Input/InputState.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Turns the polled mouse y, which counts from the bottom edge, into the event's y from the top:
// 480 - 80 = 400.
constexpr int kScreenHeight = 480;

WindowMessage Of(WindowMessageType type)
{
    WindowMessage message;
    message.type = type;
    return message;
}

WindowMessage KeyDown(KeyCode key, uint32_t modifiers = 0)
{
    WindowMessage message = Of(WindowMessageType::kKeyDown);
    message.key = key;
    message.modifiers = modifiers;
    return message;
}

WindowMessage Char(uint16_t character)
{
    WindowMessage message = Of(WindowMessageType::kChar);
    message.character = character;
    return message;
}

// The button is an index here, 1 for the right one, while Move takes a mask in which the right one
// is 2 and the middle one 4. A press keeps its click count, but a release sent with 2 clicks comes
// out with 1.
WindowMessage Mouse(WindowMessageType type, int button, int clicks = 1)
{
    WindowMessage message = Of(type);
    message.button = button;
    message.clickCount = clicks;
    return message;
}

WindowMessage Move(uint32_t heldButtons)
{
    WindowMessage message = Of(WindowMessageType::kMouseMove);
    message.heldButtons = heldButtons;
    return message;
}

WindowMessage Wheel(float x, float y)
{
    WindowMessage message = Of(WindowMessageType::kMouseWheel);
    message.wheelX = x;
    message.wheelY = y;
    return message;
}

// Text lets a case pin all the listed fields at once, so a stray button or modifier fails it too.
// The deltas lose their fractions, and the mouse position and pressure are left out.
std::string Describe(const GUIEvent& event)
{
    return "type " + std::to_string(event.type) + " button " + std::to_string(event.button) + " clicks " +
           std::to_string(event.clickCount) + " char " + std::to_string(event.character) + " key " +
           std::to_string(event.keyCode) + " mods " + std::to_string(event.modifiers) + " delta " +
           std::to_string(int(event.deltaX)) + "," + std::to_string(int(event.deltaY));
}

// Each message after the mouse was polled at (100, 80) from the bottom edge,
// with the last mouse event at the same place.
TEST(InputMessagesTest, MessagesBecomeGUIEvents)
{
    struct Case
    {
        const char* what;
        WindowMessage message;
        std::string expected;
    };
    // The expected modifiers are a sum of bits: shift 1, control 2, caps lock 32, and 64 for
    // function keys, so right control gives 64 + 2 = 66. A wheel step of 1 becomes a delta of 3,
    // and the vertical one changes sign: -1 gives 3. Type 11 stands where the GUI has nothing to
    // handle, though escape still carries its character 27.
    const Case cases[] = {
        {"a move that did not move", Move(0), "type 11 button 0 clicks 0 char 0 key 0 mods 0 delta 0,0"},
        {"wheel towards the user", Wheel(0, -1), "type 6 button 0 clicks 0 char 0 key 0 mods 0 delta 0,3"},
        {"horizontal wheel", Wheel(1, 0), "type 6 button 0 clicks 0 char 0 key 0 mods 0 delta 3,0"},
        {"right double click", Mouse(WindowMessageType::kMouseDown, 1, 2),
         "type 0 button 1 clicks 2 char 0 key 0 mods 0 delta 0,0"},
        {"release", Mouse(WindowMessageType::kMouseUp, 2, 2), "type 1 button 2 clicks 1 char 0 key 0 mods 0 delta 0,0"},
        {"right control", KeyDown(305, kModifierControl), "type 4 button 0 clicks 0 char 0 key 305 mods 66 delta 0,0"},
        {"either shift has no code", KeyDown(303, kModifierShift),
         "type 4 button 0 clicks 0 char 0 key 0 mods 1 delta 0,0"},
        {"left shift", KeyDown(304, kModifierShift), "type 4 button 0 clicks 0 char 0 key 0 mods 1 delta 0,0"},
        {"the keypad's Enter is Return", KeyDown(271), "type 4 button 0 clicks 0 char 0 key 13 mods 0 delta 0,0"},
        {"the key of = is named +", KeyDown('='), "type 4 button 0 clicks 0 char 0 key 43 mods 64 delta 0,0"},
        {"the key of +", KeyDown('+'), "type 4 button 0 clicks 0 char 0 key 43 mods 64 delta 0,0"},
        {"Print Screen is a function key without a code", KeyDown(316),
         "type 4 button 0 clicks 0 char 0 key 0 mods 64 delta 0,0"},
        {"Sys Req", KeyDown(317), "type 4 button 0 clicks 0 char 0 key 317 mods 64 delta 0,0"},
        {"F5", KeyDown(286), "type 4 button 0 clicks 0 char 0 key 286 mods 64 delta 0,0"},
        {"letter", KeyDown('a', kModifierCapsLockHeld), "type 4 button 0 clicks 0 char 0 key 97 mods 32 delta 0,0"},
        {"backspace", KeyDown(8), "type 4 button 0 clicks 0 char 0 key 8 mods 64 delta 0,0"},
        {"num lock", KeyDown(300), "type 4 button 0 clicks 0 char 0 key 300 mods 64 delta 0,0"},
        {"caps lock is held, not a function key", KeyDown(301, kModifierCapsLockHeld),
         "type 4 button 0 clicks 0 char 0 key 301 mods 32 delta 0,0"},
        {"key up", Of(WindowMessageType::kKeyUp), "type 5 button 0 clicks 0 char 0 key 0 mods 0 delta 0,0"},
        {"carriage return", Char(13), "type 4 button 0 clicks 0 char 10 key 0 mods 0 delta 0,0"},
        {"tab", Char(9), "type 4 button 0 clicks 0 char 9 key 0 mods 0 delta 0,0"},
        {"escape", Char(27), "type 11 button 0 clicks 0 char 27 key 0 mods 0 delta 0,0"},
        {"focus means nothing to the GUI", Of(WindowMessageType::kActivate),
         "type 11 button 0 clicks 0 char 0 key 0 mods 0 delta 0,0"},
    };
    InputState input;
    input.SetMousePosition({100.0f, 80.0f});
    for (const Case& c : cases)
    {
        // The reset keeps one case from leaking into the next. The press after it fixes the last
        // mouse position, without which the first case would count as a real move; the press's own
        // event is not looked at.
        ResetInputMessageTranslation();
        TranslateInputMessage(Mouse(WindowMessageType::kMouseDown, 0), input, kScreenHeight);
        EXPECT_EQ(Describe(TranslateInputMessage(c.message, input, kScreenHeight)), c.expected) << c.what;
    }
}

TEST(InputMessagesTest, MouseEventsMeasureMovementFromTheLastMouseEventAndWheelsDoNotMoveIt)
{
    InputState input;
    ResetInputMessageTranslation();
    input.SetMousePosition({100.0f, 80.0f});
    // No mouse event has set a last position since the reset, so this counts as a move; the same
    // message after a press in place gives type 11 in the table above.
    GUIEvent first = TranslateInputMessage(Move(0), input, kScreenHeight);
    EXPECT_EQ(first.type, GUIEvent::kMouseMove);
    EXPECT_EQ(first.mouseX, 100.0f);
    EXPECT_EQ(first.mouseY, 400.0f) << "counted from the top edge";
    EXPECT_EQ(first.pressure, 1.0f);
    EXPECT_EQ(first.reserved[5], 1.0f);
    EXPECT_EQ(first.reserved[11], 1.0f);

    input.SetMousePosition({110.0f, 70.0f});
    // If the wheel took over the new position, the drag below would have a delta of 0,0. It is
    // measured from the first move instead: 110 - 100 = 10 across and 410 - 400 = 10 down.
    TranslateInputMessage(Wheel(0, 1), input, kScreenHeight);
    // Middle and right held: a drag with both bits.
    GUIEvent drag = TranslateInputMessage(Move(2 | 4), input, kScreenHeight);
    EXPECT_EQ(drag.type, GUIEvent::kMouseDrag);
    // The held mask moves down one bit to become the button: 2 | 4 = 6 gives 3, and 4 alone gives
    // 2 further on.
    EXPECT_EQ(drag.button, 3);
    EXPECT_EQ(drag.deltaX, 10.0f);
    EXPECT_EQ(drag.deltaY, 10.0f);

    input.SetMousePosition({111.0f, 70.0f});
    GUIEvent middle = TranslateInputMessage(Move(4), input, kScreenHeight);
    EXPECT_EQ(middle.button, 2);
    GUIEvent key = TranslateInputMessage(KeyDown('a'), input, kScreenHeight);
    EXPECT_EQ(key.pressure, 0.0f);
    EXPECT_EQ(key.deltaX, 0.0f);
}
} // namespace
