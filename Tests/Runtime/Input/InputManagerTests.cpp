/*
 * Checks the input manager as a whole: its default axes, the lookup of axes and buttons by name,
 * and its life in the manager table. The tests put keys, buttons and stick readings into the
 * manager's InputState. Axis values change only when Update runs, whereas button queries read the
 * state at once. EndFrame ends the down and up events but keeps held keys, and ResetInputState
 * returns keys and axes to rest. Several axes may share one name, so a query has to combine their
 * answers.
 */
#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "Tests/Runtime/Input/InputManagerFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST_F(InputManagerTest, DefaultAxes)
{
    // The order matters as well as the content, because other tests here address axes by position:
    // 0 is the keyboard "Horizontal", 6 is "Mouse X" and 11 is the joystick "Horizontal". Entries
    // 11 to 16 repeat the names of 0 to 5, which lets keyboard and joystick answer the same query.
    const struct
    {
        const char* name;
        InputAxisType type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        float gravity;
        float dead;
        float sensitivity;
        bool snap;
        int32_t axis;
        bool invert;
    } expected[] = {
        {"Horizontal", kKeyOrMouseButton, "right", "left", "d", "a", 3, 0.001f, 3, true, 0, false},
        {"Vertical", kKeyOrMouseButton, "up", "down", "w", "s", 3, 0.001f, 3, true, 0, false},
        {"Fire1", kKeyOrMouseButton, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire2", kKeyOrMouseButton, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire3", kKeyOrMouseButton, "left cmd", "", "mouse 2", "", 1000, 0.001f, 1000, false, 0, false},
        {"Jump", kKeyOrMouseButton, "space", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Mouse X", kMouseMovement, "", "", "", "", 0, 0, 0.1f, false, 0, false},
        {"Mouse Y", kMouseMovement, "", "", "", "", 0, 0, 0.1f, false, 1, false},
        {"Mouse ScrollWheel", kMouseMovement, "", "", "", "", 0, 0, 0.1f, false, 2, false},
        {"Window Shake X", kWindowMovement, "", "", "", "", 0, 0, 0.1f, false, 0, false},
        {"Window Shake Y", kWindowMovement, "", "", "", "", 0, 0, 0.1f, false, 1, false},
        {"Horizontal", kJoystickAxis, "", "", "", "", 0, 0.19f, 1, false, 0, false},
        {"Vertical", kJoystickAxis, "", "", "", "", 0, 0.19f, 1, false, 1, true},
        {"Fire1", kKeyOrMouseButton, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire2", kKeyOrMouseButton, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Fire3", kKeyOrMouseButton, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, 0, false},
        {"Jump", kKeyOrMouseButton, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    };
    // Stops the test if the counts differ, since the loop reads both lists by the same index.
    ASSERT_EQ(Manager().GetAxes().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const InputAxis& axis = Axis(i);
        const auto& e = expected[i];
        SCOPED_TRACE(testing::Message() << i << " " << e.name);
        EXPECT_EQ(axis.m_Name, e.name);
        EXPECT_EQ(axis.m_Type, e.type);
        // Keys are compared by name, so this also relies on KeyCodeToName giving back the spelling
        // used in the table.
        EXPECT_EQ(KeyCodeToName(axis.m_PositiveButton), e.positive);
        EXPECT_EQ(KeyCodeToName(axis.m_NegativeButton), e.negative);
        EXPECT_EQ(KeyCodeToName(axis.m_AltPositiveButton), e.altPositive);
        EXPECT_EQ(KeyCodeToName(axis.m_AltNegativeButton), e.altNegative);
        EXPECT_EQ(axis.m_Gravity, e.gravity);
        EXPECT_EQ(axis.m_Dead, e.dead);
        EXPECT_EQ(axis.m_Sensitivity, e.sensitivity);
        EXPECT_EQ(axis.m_Snap, e.snap);
        EXPECT_EQ(axis.m_Axis, e.axis);
        EXPECT_EQ(axis.m_Invert, e.invert);
        // Joystick number 0 is not tied to one device: the raw value test moves joystick 1 and the
        // default axis follows.
        EXPECT_EQ(axis.m_JoyNum, 0);
        EXPECT_EQ(axis.m_DescriptiveName, "");
        EXPECT_EQ(axis.m_DescriptiveNegativeName, "");
        EXPECT_EQ(axis.m_Value, 0.0f);
    }
}

TEST_F(InputManagerTest, ResetToDefaultsReplacesEveryAxis)
{
    // Shortens, renames and extends the list, so a reset that merely appended the defaults or
    // patched the existing entries would fail the count or the name.
    Manager().GetAxes().resize(2);
    Manager().GetAxes()[0].m_Name = "Custom";
    Manager().GetAxes().push_back(InputAxis{});
    Manager().ResetToDefaults();
    ASSERT_EQ(Manager().GetAxes().size(), 17u);
    EXPECT_EQ(Axis(0).m_Name, "Horizontal");
    EXPECT_EQ(Axis(16).m_Name, "Jump");
}

TEST_F(InputManagerTest, AxisOfLargestMagnitudeWinsAndTheFirstWinsATie)
{
    const struct
    {
        float keyboard;
        float joystick;
        float expected;
    } cases[] = {
        {0.5f, 0.0f, 0.5f}, {0.2f, -0.7f, -0.7f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {0.0f, 0.0f, 0.0f},
    };
    // Update is not called, so the values written here are exactly what GetAxis compares. It
    // compares magnitudes and returns the signed value: 0.2 against -0.7 gives -0.7. On a tie such
    // as 0.5 and -0.5 the axis earlier in the list wins, so a later one must be strictly larger.
    for (const auto& c : cases)
    {
        Axis(0).m_Value = c.keyboard;  // keyboard "Horizontal"
        Axis(11).m_Value = c.joystick; // joystick "Horizontal"
        EXPECT_EQ(Manager().GetAxis("Horizontal"), c.expected) << c.keyboard << " " << c.joystick;
    }
}

TEST_F(InputManagerTest, RawValuesOfKeyAndJoystickAxes)
{
    // The key axis moves by 3 * 0.02 = 0.06 towards negative, and the reading 0.1 below is under
    // the dead zone of 0.19, so the joystick adds 0.
    State().SetKeyState(KeyNameToCode("left"), true);
    State().SetJoystickAxis(1, 0, 0.1f);
    Manager().Update(0.02f);
    // The key axis moved a step, the joystick sits in its dead zone.
    EXPECT_NEAR(Manager().GetAxis("Horizontal"), -0.06f, 1e-6f);
    // The raw value of the key axis is its full direction from the first frame on, without the
    // smoothing.
    EXPECT_EQ(Manager().GetAxisRaw("Horizontal"), -1.0f);
    Manager().EndFrame();

    // With the key released, gravity brings the key axis from -0.06 back to 0, so the joystick has
    // the larger magnitude: (0.595 - 0.19) / 0.81 = 0.5.
    State().SetKeyState(KeyNameToCode("left"), false);
    State().SetJoystickAxis(1, 0, 0.595f);
    Manager().Update(0.02f);
    EXPECT_NEAR(Manager().GetAxis("Horizontal"), 0.5f, 1e-6f);
    // A joystick's raw reading is already dead-zoned.
    EXPECT_NEAR(Manager().GetAxisRaw("Horizontal"), 0.5f, 1e-6f);
    // The default joystick "Vertical" is inverted.
    State().SetJoystickAxis(0, 1, 1.0f);
    Manager().Update(0.02f);
    // The keyboard "Vertical" is at rest, so the inverted full deflection of the stick decides the
    // result.
    EXPECT_EQ(Manager().GetAxis("Vertical"), -1.0f);
}

TEST_F(InputManagerTest, ButtonsByName)
{
    const struct
    {
        const char* what;
        KeyCode key;
        const char* button;
        bool held;
        bool down;
    } cases[] = {
        {"mouse 0 fires", MouseButtonKeyCode(0), "Fire1", true, true},
        {"joystick button 0 fires", JoystickButtonKeyCode(0, 0), "Fire1", true, true},
        {"joystick 1's own button 0 does not", JoystickButtonKeyCode(1, 0), "Fire1", false, false},
        {"left ctrl fires", KeyNameToCode("left ctrl"), "Fire1", true, true},
        {"space jumps", KeyNameToCode("space"), "Jump", true, true},
        {"a key of another axis", KeyNameToCode("space"), "Fire1", false, false},
        {"negative keys count", KeyNameToCode("a"), "Horizontal", true, true},
    };
    // Each case goes through press, end of frame and release. The joystick rows show that a button
    // bound to joystick number 0 does not react to the separate key code of joystick 1; the device
    // code has to report both.
    for (const auto& c : cases)
    {
        State().SetKeyState(c.key, true);
        // Button queries read the key state directly, so no Update is needed between the press and
        // the answer.
        EXPECT_EQ(Manager().GetButton(c.button), c.held) << c.what;
        EXPECT_EQ(Manager().GetButtonDown(c.button), c.down) << c.what;
        EXPECT_FALSE(Manager().GetButtonUp(c.button)) << c.what;
        // Ending the frame clears the down event while the key stays held, so GetButtonDown is
        // true for one frame per press.
        Manager().EndFrame();
        EXPECT_EQ(Manager().GetButton(c.button), c.held) << c.what;
        EXPECT_FALSE(Manager().GetButtonDown(c.button)) << c.what;
        State().SetKeyState(c.key, false);
        // Release follows the same rule as press, so the expected down value serves for both.
        EXPECT_EQ(Manager().GetButtonUp(c.button), c.down) << c.what;
        // Drops the up event that is still pending; otherwise the next case could see it, as
        // several cases share the button "Fire1".
        Manager().ResetInputState();
    }
}

TEST_F(InputManagerTest, ButtonOfAMovementAxisIsHeldButNeverGoesDown)
{
    // The axis keeps its mouse movement type and only gains a key. GetButton looks at the keys
    // whatever the type, while the down and up queries skip an axis that is not of the key or
    // button type.
    Axis(6).m_PositiveButton = KeyNameToCode("m"); // "Mouse X"
    State().SetKeyState(KeyNameToCode("m"), true);
    EXPECT_TRUE(Manager().GetButton("Mouse X"));
    EXPECT_FALSE(Manager().GetButtonDown("Mouse X"));
    State().SetKeyState(KeyNameToCode("m"), false);
    EXPECT_FALSE(Manager().GetButtonUp("Mouse X"));
}

TEST_F(InputManagerTest, EmptyKeyFieldsNeverReadAsHeld)
{
    // Every default button has empty key fields; a device key without a
    // code must not fire them.
    State().SetKeyState(kNoKey, true);
    Manager().Update(0.02f);
    // The movement axes are in the list because they have no keys at all, and the key axes because
    // some of their fields are empty. Neither kind may match the reported kNoKey.
    for (const char* name : {"Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Window Shake Y"})
    {
        EXPECT_FALSE(Manager().GetButton(name)) << name;
        EXPECT_FALSE(Manager().GetButtonDown(name)) << name;
        EXPECT_EQ(Manager().GetAxis(name), 0.0f) << name;
    }
    // The state itself ignores kNoKey, so it does not count as a key press for callers that wait
    // for any key either.
    EXPECT_FALSE(State().GetAnyKeyDown());
}

TEST_F(InputManagerTest, UnknownAxisNamesAnswerZeroSilently)
{
    LogCapture capture;
    State().SetKeyState(KeyNameToCode("space"), true);
    Manager().Update(0.02f);
    // Names must match exactly: a different case or a trailing blank makes an axis unknown. Space
    // is held meanwhile, so a loose match would answer with something other than zero.
    for (const char* name : {"jump", "", "Jump ", "NoSuchAxis"})
    {
        EXPECT_EQ(Manager().GetAxis(name), 0.0f) << name;
        EXPECT_EQ(Manager().GetAxisRaw(name), 0.0f) << name;
        EXPECT_FALSE(Manager().GetButton(name)) << name;
        EXPECT_FALSE(Manager().GetButtonDown(name)) << name;
        EXPECT_FALSE(Manager().GetButtonUp(name)) << name;
    }
    // Shows that the key did reach the manager: one step of 1000 * 0.02 = 20 is clamped to 1.
    EXPECT_EQ(Manager().GetAxis("Jump"), 1.0f);
    // Scripts may ask for a name in each frame, so an unknown one must not write to the log.
    EXPECT_EQ(capture.GetText(), "");
}

TEST_F(InputManagerTest, ResetInputStateZeroesAxesAndKeepsPositionAndText)
{
    State().SetKeyState(KeyNameToCode("right"), true);
    State().SetMousePosition({12, 34});
    State().AddTypedCharacter('q');
    Manager().Update(0.02f);
    // The axis has to be away from zero first, or the zeroes after the reset would prove nothing.
    ASSERT_GT(Manager().GetAxis("Horizontal"), 0.0f);

    // Takes effect without another Update: the stored axis values are cleared along with the held
    // keys. The pointer position and the typed text describe something other than held input and
    // stay.
    Manager().ResetInputState();
    EXPECT_EQ(Manager().GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Manager().GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_FALSE(Manager().GetButton("Horizontal"));
    EXPECT_EQ(State().GetMousePosition(), (Vector3f{12, 34, 0}));
    EXPECT_EQ(State().GetInputString(), "q");
}

// Does not use the fixture, whose manager stays outside the table, because this test needs the
// slot itself. It expects the slot to be empty at the start and leaves it empty at the end.
TEST(InputManagerSlot, FoundThroughItsManagerSlot)
{
    EXPECT_EQ(GetInputManager(), nullptr);
    Object* created = CreateObjectOfClass(InputManager::kClassID);
    ASSERT_NE(created, nullptr);
    InputManager* manager = ObjectCast<InputManager>(created);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetName(), "InputManager");
    // Creation through the class ID already fills in the default axes, with no call to
    // ResetToDefaults here.
    EXPECT_EQ(manager->GetAxes().size(), 17u);
    // The test registers the manager itself; GetInputManager answers with whatever the slot holds.
    GetManagerTable().managers[kInputManagerSlot] = manager;
    EXPECT_EQ(GetInputManager(), manager);
    DestroyObject(manager);
    // Destroying the manager empties its slot, so a later lookup gets null and not a pointer to a
    // destroyed object.
    EXPECT_EQ(GetInputManager(), nullptr);
}
} // namespace
