/*
 * Checks the per-frame record of keys, mouse, joystick axes and typed text. Input is reported
 * through the setters during a frame, queried, and then EndFrame drops what belongs to that frame
 * alone, while keys still held and joystick readings carry on. Reset clears a different set of
 * values, and the last test sets the two side by side. Other tests cover codes and columns out of
 * range, which must be ignored on writing and give neutral answers on reading.
 */
#include "Runtime/Input/InputState.h"

#include <gtest/gtest.h>

namespace
{
// The three answers are independent and can all be true in one frame, as they are for a tap.
struct KeyFlags
{
    bool held;
    bool down;
    bool up;
};

KeyFlags Flags(const InputState& state, KeyCode key)
{
    return {state.GetKey(key), state.GetKeyDown(key), state.GetKeyUp(key)};
}

TEST(InputState, KeyReportsWithinAndAcrossFrames)
{
    const struct
    {
        const char* what;
        std::vector<bool> reports; // this frame, after a frame ended with the key up
        bool startHeld;
        // Held stays true for the rest of the frame after a tap, although the last report was a
        // release, so code that asks once per frame still sees the press.
        KeyFlags expected;
    } cases[] = {
        {"press", {true}, false, {true, true, false}},
        {"repeat of a held key", {true, true}, true, {true, false, false}},
        {"release", {false}, true, {false, false, true}},
        {"tap inside one frame", {true, false}, false, {true, true, true}},
        {"release and press again", {false, true}, true, {true, true, true}},
        {"up report of a free key", {false}, false, {false, false, false}},
    };
    const KeyCode key = 97;
    for (const auto& c : cases)
    {
        InputState state;
        if (c.startHeld)
        {
            state.SetKeyState(key, true);
            // Turns the press into a key that is merely held. Otherwise its down mark would still
            // be set in the frame under test.
            state.EndFrame();
        }
        for (bool down : c.reports)
            state.SetKeyState(key, down);
        const KeyFlags flags = Flags(state, key);
        EXPECT_EQ(flags.held, c.expected.held) << c.what;
        EXPECT_EQ(flags.down, c.expected.down) << c.what;
        EXPECT_EQ(flags.up, c.expected.up) << c.what;
    }
}

TEST(InputState, TapIsGoneTheNextFrameWhileAHeldKeyStays)
{
    InputState state;
    state.SetKeyState(32, true);
    state.SetKeyState(32, false);
    state.SetKeyState(13, true);
    state.EndFrame();
    const KeyFlags tapped = Flags(state, 32);
    EXPECT_FALSE(tapped.held || tapped.down || tapped.up);
    const KeyFlags held = Flags(state, 13);
    EXPECT_TRUE(held.held);
    EXPECT_FALSE(held.down || held.up);
    EXPECT_TRUE(state.AnyKeyHeld());
    EXPECT_FALSE(state.GetAnyKeyDown());
}

TEST(InputState, NoKeyAndOutOfRangeCodesAreNeverMarked)
{
    InputState state;
    // These are the code for no key, the first code past the valid range, and one far beyond it.
    for (KeyCode ignored : {kNoKey, kKeyCodeCount, 100000u})
    {
        state.SetKeyState(ignored, true);
        const KeyFlags flags = Flags(state, ignored);
        EXPECT_FALSE(flags.held || flags.down || flags.up) << ignored;
    }
    EXPECT_FALSE(state.AnyKeyHeld());
    EXPECT_FALSE(state.GetAnyKeyDown());
    EXPECT_EQ(state.GetFirstKeyDown(), kNoKey);
}

TEST(InputState, FirstKeyDownSkipsTheAnyJoystickButtons)
{
    // Codes 330 to 349 are passed over, while their neighbours 329 and 350 count. The lowest code
    // wins whatever the order of presses, so 500, 1, 300 gives 1.
    const struct
    {
        std::vector<KeyCode> pressed;
        KeyCode expected;
    } cases[] = {
        {{330, 350}, 350}, {{349, 529}, 529}, {{330}, kNoKey}, {{329, 350}, 329}, {{500, 1, 300}, 1}, {{}, kNoKey},
    };
    for (const auto& c : cases)
    {
        InputState state;
        for (KeyCode key : c.pressed)
            state.SetKeyState(key, true);
        EXPECT_EQ(state.GetFirstKeyDown(), c.expected) << testing::PrintToString(c.pressed);
    }
}

TEST(InputState, JoystickReadingsAreMirroredIntoTheAnyJoystickRow)
{
    InputState state;
    state.SetJoystickAxis(3, 1, 0.5f);
    EXPECT_EQ(state.GetJoystickAxis(3, 1), 0.5f);
    EXPECT_EQ(state.GetJoystickAxis(0, 1), 0.5f);
    state.SetJoystickAxis(2, 1, -0.25f);
    // Row 0 holds the latest report from whichever joystick, not the strongest: -0.25 replaces
    // 0.5, while joystick 3 keeps its own reading.
    EXPECT_EQ(state.GetJoystickAxis(0, 1), -0.25f);
    EXPECT_EQ(state.GetJoystickAxis(3, 1), 0.5f);

    // Columns outside a row are written nowhere.
    state.SetJoystickAxis(1, kJoystickAxesPerJoystick, 1.0f);
    state.SetJoystickAxis(1, -1, 1.0f);
    for (int row = 0; row < kJoystickRowCount; ++row)
        EXPECT_EQ(state.GetJoystickAxis(row, 0), 0.0f);

    for (auto [row, column] : {std::pair{-1, 0}, {kJoystickRowCount, 0}, {0, -1}, {0, kJoystickAxesPerJoystick}})
        EXPECT_EQ(state.GetJoystickAxis(row, column), 0.0f) << row << "," << column;
}

TEST(InputState, TypedCharactersAreNormalised)
{
    // Codes 13 and 3 both become a newline and 127 becomes a backspace. Codes above 255 give 0,
    // with 255 and 256 marking the border.
    const struct
    {
        uint16_t typed;
        uint16_t normalized;
    } cases[] = {
        {13, 10}, {3, 10}, {127, 8}, {8, 8}, {'a', 'a'}, {255, 255}, {256, 0}, {300, 0}, {0xFFFF, 0}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeTypedCharacter(c.typed), c.normalized) << c.typed;

    InputState state;
    for (uint16_t typed : {uint16_t('h'), uint16_t(300), uint16_t(13), uint16_t(0), uint16_t(127)})
        state.AddTypedCharacter(typed);
    // Characters that normalise to 0 are not added, so 300 and 0 vanish and three of the five
    // remain.
    EXPECT_EQ(state.GetInputString(), "h\n\b");
}

TEST(InputState, EndFrameAndResetClearWhatTheyOwn)
{
    InputState state;
    state.SetKeyState(97, true);
    state.SetKeyState(98, true);
    state.SetMouseDelta({1, 2, 3});
    state.SetMousePosition({40, 50});
    state.SetWindowMovement({4, 5});
    state.SetJoystickAxis(1, 0, 0.7f);
    state.AddTypedCharacter('x');
    state.SetQuitRequested(true);

    // Reset releases keys and zeroes movement and axes, but keeps the mouse position, the typed
    // text and the quit request.
    state.Reset();
    EXPECT_FALSE(state.AnyKeyHeld());
    EXPECT_EQ(state.GetMouseDelta(), (Vector3f{0, 0, 0}));
    EXPECT_EQ(state.GetWindowMovement(), (Vector2f{0, 0}));
    EXPECT_EQ(state.GetJoystickAxis(1, 0), 0.0f);
    EXPECT_EQ(state.GetJoystickAxis(0, 0), 0.0f);
    EXPECT_EQ(state.GetMousePosition(), (Vector3f{40, 50, 0}));
    EXPECT_EQ(state.GetInputString(), "x");
    EXPECT_TRUE(state.IsQuitRequested());
    // A key released by the reset gives no up report.
    EXPECT_FALSE(state.GetKeyUp(97));

    state.SetKeyState(97, true);
    state.SetMouseDelta({1, 2, 3});
    state.SetJoystickAxis(1, 0, 0.7f);
    // Unlike Reset, this keeps the held key and the axis reading, and it does clear the text,
    // including the "x" that outlived the reset.
    state.EndFrame();
    EXPECT_TRUE(state.GetKey(97));
    EXPECT_FALSE(state.GetKeyDown(97));
    EXPECT_EQ(state.GetMouseDelta(), (Vector3f{0, 0, 0}));
    EXPECT_EQ(state.GetInputString(), "");
    EXPECT_EQ(state.GetJoystickAxis(1, 0), 0.7f);
    EXPECT_EQ(state.GetMousePosition(), (Vector3f{40, 50, 0}));
}
} // namespace
