/*
 * Checks how rebindings kept in the preference store reach the input axes. The tests save values
 * under keys that join a fixed prefix to an axis name, call ApplyStoredInputOverrides on the
 * fixture's manager, then compare axes by index with the expected key codes or joystick settings.
 * Values that cannot be used must leave the axis as it was. The store has to be located before
 * anything is saved, which the fixture does ahead of each test.
 */
#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Runtime/Input/InputOverrides.h"
#include "Tests/Runtime/Input/InputManagerFixture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// The default axes and an empty preference store of the test's own.
class InputOverridesTest : public InputManagerTest
{
protected:
    // GoogleTest builds a new fixture object for each test, so the folder is new as well and no
    // preference carries over to the next test.
    void SetUp() override { SetPlayerPrefsLocation("Acme", "Game", m_Root.GetPath() + "/prefs"); }
    void TearDown() override { ClearPlayerPrefsLocation(); }

    static void Store(const std::string& name, const std::string& value)
    {
        // A fatal assertion leaves just this helper: after a failed write the calling test is
        // marked as failed but runs on.
        ASSERT_TRUE(PlayerPrefs::SetString(name, value)) << name;
    }

private:
    TemporaryFolder m_Root;
};

TEST_F(InputOverridesTest, KeyOverridesRebindEveryKeyAxisOfThatName)
{
    Store("__Input Key PosJump", "return");
    Store("__Input Key NegHorizontal", "j");
    Store("__Input Key Alt PosHorizontal", "l");
    Store("__Input Key Alt NegHorizontal", "k");
    ApplyStoredInputOverrides(Manager());

    // Both "Jump" axes are key axes.
    EXPECT_EQ(Axis(5).m_PositiveButton, KeyNameToCode("return"));
    // This axis starts out on a joystick button, as the next test shows, so matching goes by axis
    // name and not by the kind of key bound.
    EXPECT_EQ(Axis(16).m_PositiveButton, KeyNameToCode("return"));
    EXPECT_EQ(Axis(0).m_PositiveButton, KeyNameToCode("right"));
    EXPECT_EQ(Axis(0).m_NegativeButton, KeyNameToCode("j"));
    EXPECT_EQ(Axis(0).m_AltPositiveButton, KeyNameToCode("l"));
    EXPECT_EQ(Axis(0).m_AltNegativeButton, KeyNameToCode("k"));
    // The joystick "Horizontal" takes no key overrides.
    EXPECT_EQ(Axis(11).m_NegativeButton, kNoKey);
    EXPECT_EQ(Axis(11).m_AltPositiveButton, kNoKey);
    // Other axes keep their keys.
    EXPECT_EQ(Axis(1).m_NegativeButton, KeyNameToCode("down"));
}

TEST_F(InputOverridesTest, KeyOverridesThatNameNoKeyChangeNothing)
{
    const char* const values[] = {"Return", "", "no such key", "joystick 10 button 0"};
    for (const char* value : values)
    {
        Store("__Input Key PosJump", value);
        Store("__Input Key Pos Jump", "return"); // a space too many: another axis name
        ApplyStoredInputOverrides(Manager());
        // The axes are not reset between rounds, because no value in the list may change them.
        EXPECT_EQ(Axis(5).m_PositiveButton, KeyNameToCode("space")) << value;
        EXPECT_EQ(Axis(16).m_PositiveButton, KeyNameToCode("joystick button 3")) << value;
    }
    // A value of another kind is no key name either.
    ASSERT_TRUE(PlayerPrefs::SetInt("__Input Key PosJump", 13));
    ApplyStoredInputOverrides(Manager());
    EXPECT_EQ(Axis(5).m_PositiveButton, KeyNameToCode("space"));
}

TEST_F(InputOverridesTest, JoystickOverridesTakeDecimalNumbers)
{
    const struct
    {
        const char* stored;
        bool applies;
        int32_t number;
    } cases[] = {
        {"2", true, 2}, {"07", true, 7},  {"3.9", true, 3},  {"4,5", true, 4},    {"0", true, 0},
        {"", false, 0}, {"-1", false, 0}, {"two", false, 0}, {"1.2.3", false, 0}, {" 5", false, 0},
    };
    for (const auto& c : cases)
    {
        // An override stays on the axis until a reset. Without this, the "0" case would leave 0 in
        // the "Vertical" axis and the "" case after it would not find the default 1.
        Manager().ResetToDefaults();
        Store("__Input Joystick Number Horizontal", c.stored);
        Store("__Input Joystick Axis Vertical", c.stored);
        ApplyStoredInputOverrides(Manager());
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(Axis(11).m_JoyNum, c.applies ? c.number : 0);
        EXPECT_EQ(Axis(11).m_Axis, 0);
        // The default here is 1, so this line tells an applied "0" from a refused value; for
        // m_JoyNum above both give 0.
        EXPECT_EQ(Axis(12).m_Axis, c.applies ? c.number : 1);
        EXPECT_EQ(Axis(12).m_JoyNum, 0);
        // Key axes of the same name are left alone.
        EXPECT_EQ(Axis(0).m_JoyNum, 0);
        EXPECT_EQ(Axis(1).m_Axis, 0);
    }
}

TEST_F(InputOverridesTest, NoStoredPreferencesLeaveTheAxesAsTheyAre)
{
    ClearPlayerPrefsLocation();
    ApplyStoredInputOverrides(Manager());
    InputManager defaults(kCreateObjectUnregistered);
    ASSERT_EQ(Manager().GetAxes().size(), defaults.GetAxes().size());
    for (size_t i = 0; i < defaults.GetAxes().size(); ++i)
    {
        EXPECT_EQ(Axis(i).m_PositiveButton, defaults.GetAxes()[i].m_PositiveButton) << i;
        EXPECT_EQ(Axis(i).m_JoyNum, defaults.GetAxes()[i].m_JoyNum) << i;
    }
}
} // namespace
