/*
 * Checks how a single InputAxis turns one frame of device state into a smoothed value and a raw
 * one. A test builds an axis, fills an InputState with keys, a joystick reading or movement, calls
 * Update with a 0.02 s frame and reads the results. A key axis carries its value from one update
 * to the next, while joystick and movement axes work theirs out anew from the current state. No
 * input manager takes part; the last test covers only the texts that describe an axis.
 */
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr KeyCode kRight = 275;
constexpr KeyCode kLeft = 276;
// With the sensitivity and gravity of 3 used below, one frame moves a key axis by 3 * 0.02 = 0.06.
constexpr float kFrame = 0.02f;

// The type is not set, so the tests that use this also rely on a new axis being a key axis. The
// alternative buttons stay empty.
InputAxis MakeKeyAxis(bool snap)
{
    InputAxis axis;
    axis.m_Name = "Horizontal";
    axis.m_PositiveButton = kRight;
    axis.m_NegativeButton = kLeft;
    axis.m_Gravity = 3.0f;
    axis.m_Sensitivity = 3.0f;
    axis.m_Snap = snap;
    return axis;
}

// Listens to axis 1 of joystick 2 alone, which lets a test move the same axis number on another
// joystick and expect no effect.
InputAxis MakeJoystickAxis(float dead, float sensitivity)
{
    InputAxis axis;
    axis.m_Type = kJoystickAxis;
    axis.m_JoyNum = 2;
    axis.m_Axis = 1;
    axis.m_Dead = dead;
    axis.m_Sensitivity = sensitivity;
    return axis;
}

// Holds exactly the given keys for one frame and updates the axis.
void Step(InputAxis& axis, bool positive, bool negative)
{
    // A new state for each step means that no key carries over; what links one step to the next is
    // the axis's own m_Value.
    InputState state;
    state.SetKeyState(kRight, positive);
    state.SetKeyState(kLeft, negative);
    axis.Update(state, kFrame);
}

TEST(InputAxis, KeyAxisRisesToOneAndFallsBackToExactlyZero)
{
    InputAxis axis = MakeKeyAxis(true);
    // The value passes 1 at frame 17, since 17 * 0.06 = 1.02, and the remaining frames check that
    // it stays clamped there.
    for (int frame = 1; frame <= 25; ++frame)
    {
        Step(axis, true, false);
        EXPECT_NEAR(axis.m_Value, std::min(0.06f * frame, 1.0f), 1e-5f) << frame;
        EXPECT_EQ(axis.m_RawValue, 1.0f);
    }
    // Compared exactly: the clamp has to land on 1 and not on a sum of rounded steps.
    EXPECT_EQ(axis.m_Value, 1.0f);

    for (int frame = 1; frame <= 25; ++frame)
    {
        Step(axis, false, false);
        EXPECT_NEAR(axis.m_Value, std::max(1.0f - 0.06f * frame, 0.0f), 1e-5f) << frame;
        // Falling back must stop at 0. An overshoot at frame 17 to -0.02 would make the value
        // swing around rest.
        EXPECT_GE(axis.m_Value, 0.0f);
        EXPECT_EQ(axis.m_RawValue, 0.0f);
    }
    EXPECT_EQ(axis.m_Value, 0.0f);
}

TEST(InputAxis, KeyAxisStepRules)
{
    const struct
    {
        const char* what;
        bool snap;
        float gravity;
        float start;
        bool positive;
        bool negative;
        float value;
        float raw;
    } cases[] = {
        {"snap jumps to 0 on reversal", true, 3, 0.5f, false, true, 0.0f, -1.0f},
        {"snap from below", true, 3, -0.5f, true, false, 0.0f, 1.0f},
        {"snap only acts on reversal", true, 3, 0.0f, false, true, -0.06f, -1.0f},
        {"without snap gravity speeds the crossing", false, 3, 0.5f, false, true, 0.5f - 0.06f - 0.06f, -1.0f},
        {"crossing stops adding gravity past 0", false, 3, 0.03f, false, true, 0.03f - 0.06f, -1.0f},
        {"keys never push past 1", false, 3, 0.99f, true, false, 1.0f, 1.0f},
        {"keys never push past -1", false, 3, -0.99f, false, true, -1.0f, -1.0f},
        {"both keys freeze the value", true, 3, 0.5f, true, true, 0.5f, 0.0f},
        {"no key, no gravity", true, 0, 0.5f, false, false, 0.5f, 0.0f},
        {"no key, gravity from below", true, 3, -0.03f, false, false, 0.0f, 0.0f},
        {"no key at rest", true, 3, 0.0f, false, false, 0.0f, 0.0f},
    };
    // Without snap a reversal uses both rates, 0.5 - 0.06 - 0.06 = 0.38. From 0.03 the key's own
    // step already reaches -0.03, past 0, so gravity adds nothing. With no key, -0.03 + 0.06 would
    // overshoot and stops at 0. Both keys together cancel out in the raw value but also hold off
    // gravity, so 0.5 stays.
    for (const auto& c : cases)
    {
        InputAxis axis = MakeKeyAxis(c.snap);
        axis.m_Gravity = c.gravity;
        axis.m_Value = c.start;
        // A leftover raw value that no case expects, so an update that forgets to write it is
        // noticed.
        axis.m_RawValue = 0.25f;
        Step(axis, c.positive, c.negative);
        EXPECT_NEAR(axis.m_Value, c.value, 1e-6f) << c.what;
        EXPECT_EQ(axis.m_RawValue, c.raw) << c.what;
        // A key axis reports its unsmoothed key direction as the raw value; a joystick axis
        // reports its processed value, as the joystick test shows.
        EXPECT_EQ(axis.GetRawValue(), c.raw) << c.what;
    }
}

TEST(InputAxis, SnapSpendsTheReversingFrameAtZero)
{
    InputAxis axis = MakeKeyAxis(true);
    axis.m_Value = 0.5f;
    // The snap uses up this frame: the value goes to 0 without the 0.06 step, and the key starts
    // to count in the next one.
    Step(axis, false, true);
    EXPECT_EQ(axis.m_Value, 0.0f);
    Step(axis, false, true);
    EXPECT_NEAR(axis.m_Value, -0.06f, 1e-6f);
}

TEST(InputAxis, EmptyKeyFieldsNeverHoldAKeyAxis)
{
    InputAxis axis = MakeKeyAxis(false);
    axis.m_NegativeButton = kNoKey;
    InputState state;
    state.SetKeyState(kNoKey, true); // ignored, as every unmapped device key would be
    axis.Update(state, kFrame);
    // Were the empty negative field matched against the reported kNoKey, the axis would read -1
    // here.
    EXPECT_EQ(axis.m_RawValue, 0.0f);
    EXPECT_EQ(axis.m_Value, 0.0f);
}

TEST(InputAxis, JoystickDeadZoneAndScale)
{
    const struct
    {
        float dead;
        float sensitivity;
        float reading;
        float value;
    } cases[] = {
        {0.19f, 1, 0.1f, 0.0f},
        {0.19f, 1, -0.1f, 0.0f},
        {0.19f, 1, 0.595f, 0.5f},
        {0.19f, 1, -0.595f, -0.5f},
        {0.19f, 1, 1.2f, 1.0f},
        {0.19f, 1, -1.2f, -1.0f},
        {0.19f, 1, 0.19f, 0.0f},
        {0.19f, 1, 1.0f, 1.0f},
        {0.19f, 2, 0.4f, (0.8f - 0.19f) / 0.81f},
        {0.19f, 2, 0.6f, 1.0f},
        {0.0f, 1, 0.0f, -0.0f},
        {0.0f, 1, 0.3f, 0.3f},
        // A dead zone covering the whole range leaves only full deflection.
        {1.0f, 1, 1.0f, 1.0f},
        {1.0f, 1, -1.0f, -1.0f},
        {1.0f, 1, 0.9f, 0.0f},
    };
    // The rest of the range is stretched back to 0..1 after the dead zone: (0.595 - 0.19) / 0.81 =
    // 0.5. The sensitivity comes first, so 0.4 * 2 = 0.8 is what meets the dead zone, and 0.6 * 2
    // = 1.2 is clamped to 1.
    for (const auto& c : cases)
    {
        InputAxis axis = MakeJoystickAxis(c.dead, c.sensitivity);
        InputState state;
        state.SetJoystickAxis(2, 1, c.reading);
        state.SetJoystickAxis(3, 1, 0.9f); // another joystick moves the same axis number
        state.SetJoystickAxis(2, 1, c.reading);
        axis.Update(state, kFrame);
        EXPECT_NEAR(axis.m_Value, c.value, 1e-6f) << c.dead << " " << c.sensitivity << " " << c.reading;
        // With a dead zone of 1 the stretch would divide 0 by 0 at full deflection, and a NaN
        // would then reach whoever reads the axis.
        EXPECT_FALSE(std::isnan(axis.m_Value));
        // The field holds the device reading before sensitivity, dead zone and clamp, while
        // GetRawValue answers with the processed value.
        EXPECT_EQ(axis.m_RawValue, c.reading);
        EXPECT_EQ(axis.GetRawValue(), axis.m_Value);
    }
}

TEST(InputAxis, InvertTurnsReportsWithoutDrifting)
{
    InputAxis keys = MakeKeyAxis(true);
    keys.m_Invert = true;
    Step(keys, true, false);
    EXPECT_EQ(keys.m_RawValue, -1.0f);
    EXPECT_NEAR(keys.m_Value, -0.06f, 1e-6f);
    Step(keys, true, false);
    // The second step adds to the first in the inverted direction. Negating the stored value again
    // on each update would flip its sign from frame to frame instead.
    EXPECT_NEAR(keys.m_Value, -0.12f, 1e-6f);
    Step(keys, false, false);
    EXPECT_NEAR(keys.m_Value, -0.06f, 1e-6f);

    InputAxis stick = MakeJoystickAxis(0.19f, 1);
    stick.m_Invert = true;
    InputState state;
    state.SetJoystickAxis(2, 1, 0.595f);
    stick.Update(state, kFrame);
    // A repeated update with the same reading must give the same result, because the stick's value
    // depends on the reading and not on its previous value.
    stick.Update(state, kFrame);
    EXPECT_NEAR(stick.m_Value, -0.5f, 1e-6f);
    EXPECT_EQ(stick.m_RawValue, -0.595f);
}

TEST(InputAxis, MovementAxesScaleTheirSourceUnclamped)
{
    const struct
    {
        InputAxisType type;
        int32_t axisNumber;
        float raw;
    } cases[] = {
        {kMouseMovement, 0, 100.0f}, {kMouseMovement, 1, -20.0f}, {kMouseMovement, 2, 3.0f},
        {kMouseMovement, 7, 3.0f},   {kWindowMovement, 0, 4.0f},  {kWindowMovement, 1, 5.0f},
        {kWindowMovement, -1, 5.0f},
    };
    InputState state;
    state.SetMouseDelta({100.0f, -20.0f, 3.0f});
    state.SetWindowMovement({4.0f, 5.0f});
    // Movement is already a distance per frame, so it is scaled by the sensitivity but neither
    // clamped nor multiplied by the frame time: 100 * 0.5 = 50. Axis numbers out of range take the
    // last component, so mouse axis 7 reads the third one and window axis -1 the second.
    for (const auto& c : cases)
    {
        InputAxis axis;
        axis.m_Type = c.type;
        axis.m_Axis = c.axisNumber;
        axis.m_Sensitivity = 0.5f;
        axis.Update(state, kFrame);
        EXPECT_EQ(axis.m_RawValue, c.raw) << c.type << " " << c.axisNumber;
        EXPECT_EQ(axis.m_Value, c.raw * 0.5f) << c.type << " " << c.axisNumber;
    }

    // A type that Update does not know leaves both fields as they were, and GetRawValue falls back
    // to m_Value rather than m_RawValue.
    InputAxis unknown;
    unknown.m_Type = 9;
    unknown.m_Value = 0.25f;
    unknown.m_RawValue = 0.5f;
    unknown.Update(state, kFrame);
    EXPECT_EQ(unknown.m_Value, 0.25f);
    EXPECT_EQ(unknown.GetRawValue(), 0.25f);
}

TEST(InputAxis, DescriptionsForTheInputList)
{
    const struct
    {
        const char* descriptive;
        const char* descriptiveNegative;
        KeyCode negativeKey;
        const char* positive;
        const char* negative;
    } cases[] = {
        {"", "", kLeft, "Horizontal (+)", "Horizontal (-)"}, {"", "", kNoKey, "Horizontal", "Horizontal (-)"},
        {"Right", "", kLeft, "Right (+)", "Right (-)"},      {"Right", "", kNoKey, "Right", "Right (-)"},
        {"Right", "Left", kLeft, "Right", "Left"},           {"", "Left", kLeft, "Horizontal (+)", "Left"},
    };
    // The positive text gets its (+) when there is a negative key to tell it from, unless both
    // descriptive names are given. The negative text uses its own name if it has one, and
    // otherwise the positive base with (-), even without a negative key.
    for (const auto& c : cases)
    {
        InputAxis axis = MakeKeyAxis(true);
        axis.m_DescriptiveName = c.descriptive;
        axis.m_DescriptiveNegativeName = c.descriptiveNegative;
        axis.m_NegativeButton = c.negativeKey;
        EXPECT_EQ(axis.GetDescription(false), c.positive);
        EXPECT_EQ(axis.GetDescription(true), c.negative);
    }
}
} // namespace
