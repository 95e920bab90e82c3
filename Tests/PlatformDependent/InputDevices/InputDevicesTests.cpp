/*
 * Feeds hand-made SDL events to the input devices and checks what they leave in an input manager.
 * Events are first buffered and change nothing in the manager until a poll, or a renewed acquire,
 * applies them, so the tests go through start, buffer, poll and then read the state. Joystick
 * tests set values on SDL's virtual joysticks instead and let SDL produce the events. The fixture
 * owns the manager and undoes the device and joystick starts after each test.
 */
#include "PlatformDependent/InputDevices/InputDevices.h"

#include "PlatformDependent/Window/SDLWindowMessages.h"
#include "Player/InputMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Window/SDLTestEvents.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

namespace
{
constexpr KeyCode kLeftMouse = 323;
constexpr KeyCode kRightMouse = 324;
constexpr bool kPaused = true;

// Position and layout key are separate so that a test can make them differ, as on a French
// keyboard. A repeat other than 0 marks an event sent because the key is held down.
SDL_Event Key(uint32_t type, SDL_Scancode position, SDL_Keycode layoutKey, uint8_t repeat = 0)
{
    return SDLKeyEvent(type, position, layoutKey, 0, repeat);
}

// The devices without a window or video system, feeding a fresh input
// manager; SDL's joystick system runs for virtual joysticks.
class InputDevicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = CreateObject<InputManager>();
        // Code that finds the input manager through the global table gets the same object that the
        // tests pass to the polls.
        GetManagerTable().managers[kInputManagerSlot] = m_Input;
    }

    void TearDown() override
    {
        // The devices go first, while the joysticks they opened are still attached.
        ShutdownInputDevices();
        // Detaching index 0 moves the remaining joysticks down by one, so the same index serves
        // until none is left.
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        // SDL counts the starts of a subsystem, so each start made by AttachJoystick needs its own
        // quit; 31 joysticks need 31.
        for (; m_JoystickStarts > 0; --m_JoystickStarts)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        DestroyObject(m_Input);
        GetManagerTable().managers[kInputManagerSlot] = nullptr;
    }

    void Start(const InputDeviceOptions& options = InputDeviceOptions())
    {
        LogCapture quiet;
        InitInputDevices(nullptr, options);
    }

    // Keeps the order of the list, and leaves the manager's state alone until the next poll.
    static void Buffer(std::initializer_list<SDL_Event> events)
    {
        for (const SDL_Event& event : events)
            BufferSDLInputEvent(event);
    }

    // Attaches a virtual joystick before the devices start.
    int AttachJoystick(int axes, int buttons, int hats)
    {
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ++m_JoystickStarts;
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }

    // What the attached joysticks report now, passed through SDL's queue.
    static void PumpJoysticks()
    {
        // The update turns changed joystick values into queued events, and the loop hands them to
        // the devices. A value set on a virtual joystick is visible in State() only after this and
        // a poll.
        SDL_JoystickUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            BufferSDLInputEvent(event);
    }

    // The devices know no screen here: the mouse position is not checked.
    void Poll(bool playerPaused = false) { PollInputDevices(playerPaused, 0, m_Input); }

    const InputState& State() const { return m_Input->GetState(); }

    InputManager* m_Input = nullptr;
    // How many joystick subsystem starts TearDown still has to balance.
    int m_JoystickStarts = 0;
};

TEST_F(InputDevicesTest, EachPassAppliesTheEventsOfOneDeviceLowestFirst)
{
    Start();
    // The mouse press is buffered first, yet the first poll applies the key: devices take turns by
    // their order, not by the arrival of events. The press stays buffered for the second poll.
    Buffer({SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a)});
    Poll();
    EXPECT_TRUE(State().GetKey('a'));
    EXPECT_FALSE(State().GetKey(kLeftMouse));
    Poll();
    EXPECT_TRUE(State().GetKey(kLeftMouse));
}

TEST_F(InputDevicesTest, MouseButtonsAreKeysWithTheSystemsSwapApplied)
{
    struct Case
    {
        bool swapped;
        uint8_t button;
        KeyCode held;
    };
    const Case cases[] = {
        {false, SDL_BUTTON_LEFT, kLeftMouse}, {true, SDL_BUTTON_LEFT, kRightMouse},
        {true, SDL_BUTTON_RIGHT, kLeftMouse}, {true, SDL_BUTTON_MIDDLE, 325},
        {false, SDL_BUTTON_X1, 326},
    };
    for (const Case& c : cases)
    {
        // The swap is an option of the start, so each case starts the devices anew. The reset
        // drops the button held by the case before, which would otherwise show up in this case's
        // list.
        ShutdownInputDevices();
        m_Input->ResetInputState();
        InputDeviceOptions options;
        options.swapMouseButtons = c.swapped;
        Start(options);
        BufferSDLInputEvent(SDLButtonEvent(SDL_MOUSEBUTTONDOWN, c.button));
        Poll();
        std::vector<KeyCode> held;
        // Looks at all seven mouse keys, 323 to 329, so a swapped button that also set its
        // unswapped key would fail. The middle button keeps 325 under a swap.
        for (KeyCode key = kLeftMouse; key < kLeftMouse + 7; ++key)
        {
            if (State().GetKey(key))
                held.push_back(key);
        }
        EXPECT_EQ(held, std::vector<KeyCode>{c.held}) << "swapped " << c.swapped << " button " << int(c.button);
    }
}

TEST_F(InputDevicesTest, MovementIsOneFramesWorth)
{
    Start();
    // Moves add up, are halved, and y changes sign: 10 gives 5 and 4 gives -2. The wheel's 1 is
    // not the sum of the amounts, which would be 0; one step per event in its direction gives 1 +
    // 1 - 1 = 1.
    Buffer(
        {SDLMotionEvent(10, 0), SDLMotionEvent(0, 4), SDLWheelEvent(0, 1), SDLWheelEvent(0, 1), SDLWheelEvent(0, -2)});
    Poll();
    EXPECT_EQ(State().GetMouseDelta(), (Vector3f{5.0f, -2.0f, 1.0f}));
    Poll();
    EXPECT_EQ(State().GetMouseDelta(), (Vector3f{0.0f, 0.0f, 0.0f}));
}

// The cursor is where the last move, press or release put it, each in its
// turn: the system's pointer may already be elsewhere, or not there yet.
TEST_F(InputDevicesTest, TheMousePositionIsWhereTheLastMouseEventPutIt)
{
    constexpr int kScreenHeight = 100;
    struct Case
    {
        const char* what;
        std::vector<SDL_Event> events;
        Vector3f position;
    };
    // Expected heights count from the bottom: y 40 on a screen of 100 gives 60, and y 0 gives 100,
    // not 99. The cases share one start and depend on their order, as the last one expects the
    // position left by the release.
    const Case cases[] = {
        {"a move", {SDLMoveToEvent(30, 40, 5, -2)}, {30, 60, 0}},
        {"two moves: the later", {SDLMoveToEvent(1, 2), SDLMoveToEvent(70, 90)}, {70, 10, 0}},
        {"a press after a move",
         {SDLMoveToEvent(1, 2), SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 50, 10)},
         {50, 90, 0}},
        {"a release", {SDLButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 12, 0)}, {12, 100, 0}},
        {"keys and wheels keep it", {Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), SDLWheelEvent(0, 1)}, {12, 100, 0}},
    };
    Start();
    for (const Case& c : cases)
    {
        for (const SDL_Event& event : c.events)
            BufferSDLInputEvent(event);
        PollInputDevices(false, kScreenHeight, m_Input);
        EXPECT_EQ(State().GetMousePosition(), c.position) << c.what;
    }
}

TEST_F(InputDevicesTest, PolledKeysArePositionsWhileGUIKeysAreLayoutKeys)
{
    Start();
    // The key where a US keyboard has Q types "a" on a French one.
    const SDL_Event press = Key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a);
    BufferSDLInputEvent(press);
    Poll();
    EXPECT_TRUE(State().GetKey('q'));
    EXPECT_FALSE(State().GetKey('a'));

    // The same event now takes the window message path, which goes by the layout key and so gives
    // "a" where polling gave "q".
    std::vector<WindowMessage> messages;
    TranslateSDLEvent(press, messages);
    ASSERT_EQ(messages.size(), 1u);
    ResetInputMessageTranslation();
    EXPECT_EQ(TranslateInputMessage(messages[0], State(), 480).keyCode, 'a');
}

TEST_F(InputDevicesTest, TypedTextGivesOneCharacterPerPressAndOnlyLatin1)
{
    struct Case
    {
        const char* what;
        std::vector<SDL_Event> events;
        std::string typed;
    };
    // Three text events for one held key type a single "a". Return types a line feed though its
    // key code is 13, and its repeat adds nothing. Of the two characters in the third case, U+00E9
    // fits in one Latin-1 byte and U+20AC is dropped.
    const Case cases[] = {
        {"a held down repeats",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a), SDLTextEvent("a"), Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 1),
          SDLTextEvent("a"), Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 1), SDLTextEvent("a")},
         "a"},
        {"keys without text",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN), Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 1),
          Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB), Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
          Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
         "\n\t\b\x1b"},
        {"above Latin-1", {Key(SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e), SDLTextEvent("\xC3\xA9\xE2\x82\xAC")}, "\xE9"},
        {"a key with no code", {Key(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY)}, ""},
    };
    for (const Case& c : cases)
    {
        // Held keys and typed text must not reach the next case, as none of the cases sends a
        // release.
        ShutdownInputDevices();
        m_Input->ResetInputState();
        m_Input->GetState().EndFrame();
        Start();
        for (const SDL_Event& event : c.events)
            BufferSDLInputEvent(event);
        Poll();
        EXPECT_EQ(State().GetInputString(), c.typed) << c.what;
    }
    // Speaks of the last case only, so the key without a code has to stay last: the cases before
    // it leave keys held.
    EXPECT_FALSE(State().AnyKeyHeld()) << "a key with no code is never key 0";
}

TEST_F(InputDevicesTest, LostEventsAndFocusChangesReadTheWholeState)
{
    Start();
    BufferSDLInputEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a));
    Poll();
    ASSERT_TRUE(State().GetKey('a'));
    m_Input->EndFrame();

    // The buffer fills up with another key; the release of "a" is lost.
    for (int i = 0; i < kInputDeviceBufferSize / 2; ++i)
        Buffer({Key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b), Key(SDL_KEYUP, SDL_SCANCODE_B, SDLK_b)});
    // Neither of these two events finds room. The poll must then take the keyboard's whole state
    // instead of replaying the buffer, which is why "c" is held below although its press was lost
    // too.
    BufferSDLInputEvent(Key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a));
    BufferSDLInputEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c));
    Poll();
    EXPECT_FALSE(State().GetKey('a'));
    EXPECT_FALSE(State().GetKey('b'));
    EXPECT_TRUE(State().GetKey('c'));
    m_Input->EndFrame();

    // Released while the window had no focus.
    UnacquireInputDevices();
    BufferSDLInputEvent(Key(SDL_KEYUP, SDL_SCANCODE_C, SDLK_c));
    // No poll follows: acquiring alone brings the manager up to date, so "c" is up at once.
    AcquireInputDevices(m_Input);
    EXPECT_FALSE(State().GetKey('c'));
}

TEST_F(InputDevicesTest, APausedPollUpdatesKeysButNoReadings)
{
    Start();
    Buffer({Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a)});
    BufferSDLInputEvent(SDLMotionEvent(10, 0));
    // Two polls, because each applies one device: the first takes the key, the second the mouse.
    // Unpaused, the move of 10 would read as 5.
    Poll(kPaused);
    Poll(kPaused);
    EXPECT_TRUE(State().GetKey('a'));
    EXPECT_EQ(State().GetMouseDelta(), (Vector3f{0.0f, 0.0f, 0.0f}));
}

TEST_F(InputDevicesTest, JoysticksReportTwentyButtonsTheirAxesAndHats)
{
    AttachJoystick(3, 24, 1);
    Start();
    // Keyboard, mouse and the one joystick.
    ASSERT_EQ(GetInputDeviceCount(), 3);
    // SDL finds a joystick by instance only if it is open, so a handle here also shows that the
    // devices opened it.
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
    ASSERT_NE(pad, nullptr);

    SDL_JoystickSetVirtualButton(pad, 5, 1);
    // Beyond the twenty reported buttons, 0 to 19, so it may set none of joystick 1's key codes;
    // the loop below goes through all of them.
    SDL_JoystickSetVirtualButton(pad, 21, 1);
    SDL_JoystickSetVirtualAxis(pad, 0, 32767);
    SDL_JoystickSetVirtualAxis(pad, 2, -32768);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHT);
    PumpJoysticks();
    Poll();

    EXPECT_TRUE(State().GetKey(JoystickButtonKeyCode(1, 5)));
    EXPECT_TRUE(State().GetKey(JoystickButtonKeyCode(0, 5)));
    for (KeyCode key = JoystickButtonKeyCode(1, 0); key < JoystickButtonKeyCode(2, 0); ++key)
        EXPECT_EQ(State().GetKey(key), key == JoystickButtonKeyCode(1, 5)) << key;
    EXPECT_FLOAT_EQ(State().GetJoystickAxis(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(State().GetJoystickAxis(1, 2), -1.0f);
    // The hat follows the axes: right is (1, 0).
    EXPECT_NEAR(State().GetJoystickAxis(1, 3), 1.0f, 1e-6f);
    // The hat takes the two axis numbers after the joystick's own three: 0 to 2 are real axes, 3
    // and 4 are the hat's x and y.
    EXPECT_NEAR(State().GetJoystickAxis(1, 4), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(State().GetJoystickAxis(0, 0), 1.0f) << "any joystick";

    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    PumpJoysticks();
    Poll();
    // Centred must be exactly 0, without the tolerance allowed for a direction.
    EXPECT_EQ(State().GetJoystickAxis(1, 3), 0.0f);
    EXPECT_EQ(State().GetJoystickAxis(1, 4), 0.0f);
}

TEST_F(InputDevicesTest, NoMoreThanThirtyTwoDevices)
{
    // With keyboard and mouse this makes 33 candidates, one more than the limit, so one joystick
    // gets no device.
    for (int i = 0; i < 31; ++i)
        AttachJoystick(2, 2, 0);
    Start();
    EXPECT_EQ(GetInputDeviceCount(), kMaxInputDevices);
}
} // namespace
