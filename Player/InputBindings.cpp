/*
 * Turns the input manager's axes into rows for display and writes a captured key or joystick axis
 * back into them. GetInputRows produces rows that hold an index into the axis list, and
 * ApplyInputBinding resolves that index again, so the list must keep its order in between.
 * Joystick movement is found by comparing two snapshots from ReadJoystickAxes. A successful
 * binding changes the axis in memory and then the preferences.
 */
#include "Player/InputBindings.h"

#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputManager.h"

#include <cmath>

namespace
{
constexpr float kJoystickMoveThreshold = 0.3f;

std::string DescribeJoystickAxis(int joystick, int axis)
{
    return "Joystick " + std::to_string(joystick) + " axis " + std::to_string(axis);
}
} // namespace

std::vector<InputRow> GetInputRows(const InputManager& input)
{
    std::vector<InputRow> rows;
    const std::vector<InputAxis>& axes = input.GetAxes();
    for (size_t i = 0; i < axes.size(); ++i)
    {
        if (axes[i].m_Type != kKeyOrMouseButton && axes[i].m_Type != kJoystickAxis)
            continue;
        rows.push_back({i, false});
        // The negative key alone decides this, for joystick axes too: one without such a key gets
        // a single row.
        if (axes[i].m_NegativeButton != kNoKey)
            rows.push_back({i, true});
    }
    return rows;
}

std::string KeyCodeToDisplayName(KeyCode key)
{
    switch (key)
    {
    case MouseButtonKeyCode(0):
        return "Left Mouse";
    case MouseButtonKeyCode(1):
        return "Right Mouse";
    case MouseButtonKeyCode(2):
        return "Middle Mouse";
    default:
        return KeyCodeToName(key);
    }
}

std::array<std::string, 3> DescribeInputRow(const InputAxis& axis, bool negative)
{
    std::array<std::string, 3> columns{axis.GetDescription(negative), std::string(), std::string()};
    if (axis.m_Type == kJoystickAxis)
    {
        // The third column stays empty, since a joystick axis has no secondary binding.
        columns[1] = DescribeJoystickAxis(axis.m_JoyNum, axis.m_Axis);
    }
    else
    {
        columns[1] = KeyCodeToDisplayName(negative ? axis.m_NegativeButton : axis.m_PositiveButton);
        columns[2] = KeyCodeToDisplayName(negative ? axis.m_AltNegativeButton : axis.m_AltPositiveButton);
    }
    return columns;
}

JoystickReadings ReadJoystickAxes(const InputState& state)
{
    // The braces zero the whole array, so the skipped row 0 holds 0 instead of garbage.
    JoystickReadings readings{};
    for (int row = 1; row < kJoystickRowCount; ++row)
    {
        for (int column = 0; column < kJoystickAxesPerJoystick; ++column)
            readings[row][column] = state.GetJoystickAxis(row, column);
    }
    return readings;
}

bool FindMovedJoystickAxis(const JoystickReadings& start, const JoystickReadings& now, MovedJoystickAxis& moved)
{
    float largest = 0.0f;
    bool found = false;
    for (int row = 1; row < kJoystickRowCount; ++row)
    {
        for (int column = 0; column < kJoystickAxesPerJoystick; ++column)
        {
            const float change = std::fabs(now[row][column] - start[row][column]);
            // An equal change does not replace the earlier find. With changes of 0.2, 0.5, 0.4 and
            // 0.5 in scan order, the first is under the threshold, the second is kept and the last
            // two are passed over.
            if (change < kJoystickMoveThreshold || (found && change <= largest))
                continue;
            largest = change;
            moved = {row, column};
            found = true;
        }
    }
    // When nothing moved far enough, the caller's result is left as it was.
    return found;
}

bool ApplyInputBinding(InputManager& input, const InputRow& row, bool secondary, const CapturedBinding& captured)
{
    std::vector<InputAxis>& axes = input.GetAxes();
    if (row.axis >= axes.size())
        return false;
    InputAxis& axis = axes[row.axis];
    if (axis.m_Type == kKeyOrMouseButton)
    {
        if (captured.key == kNoKey)
            return false;
        // A reference to one of the four key fields, so the assignment below changes the axis
        // itself: a secondary capture on a negative row lands in m_AltNegativeButton.
        KeyCode& field = secondary ? (row.negative ? axis.m_AltNegativeButton : axis.m_AltPositiveButton)
                                   : (row.negative ? axis.m_NegativeButton : axis.m_PositiveButton);
        field = captured.key;
        // Stored after the assignment, so the new key is among the four names. The entries are
        // told apart by axis name only, so axes sharing a name share them.
        PlayerPrefs::SetString("__Input Key Pos" + axis.m_Name, KeyCodeToName(axis.m_PositiveButton));
        PlayerPrefs::SetString("__Input Key Neg" + axis.m_Name, KeyCodeToName(axis.m_NegativeButton));
        PlayerPrefs::SetString("__Input Key Alt Pos" + axis.m_Name, KeyCodeToName(axis.m_AltPositiveButton));
        PlayerPrefs::SetString("__Input Key Alt Neg" + axis.m_Name, KeyCodeToName(axis.m_AltNegativeButton));
        return true;
    }
    // A joystick number of -1, the default of MovedJoystickAxis, means that no axis was captured.
    if (axis.m_Type != kJoystickAxis || secondary || captured.joystickAxis.joystick < 0)
        return false;
    // The row's direction plays no part here: an axis has one joystick and axis number for both
    // directions.
    axis.m_JoyNum = captured.joystickAxis.joystick;
    axis.m_Axis = captured.joystickAxis.axis;
    PlayerPrefs::SetString("__Input Joystick Number " + axis.m_Name, std::to_string(axis.m_JoyNum));
    PlayerPrefs::SetString("__Input Joystick Axis " + axis.m_Name, std::to_string(axis.m_Axis));
    return true;
}
