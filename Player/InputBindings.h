#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"

#include <array>
#include <string>
#include <vector>

class InputManager;
class InputState;
struct InputAxis;

// The "Input" page of the start-up dialog: one row per direction of every
// key or joystick axis, and what rebinding a row changes. Main thread.

// Every axis of type key-or-button or joystick axis gives a row for its
// positive direction, followed by one for its negative direction when it has
// a negative key. Other axis types give none.
struct InputRow
{
    size_t axis = 0;
    bool negative = false;
};
std::vector<InputRow> GetInputRows(const InputManager& input);

// "Left Mouse", "Right Mouse", "Middle Mouse" for the first three mouse
// buttons, else the key's name (empty for no key).
std::string KeyCodeToDisplayName(KeyCode key);
// The row's three columns: its description, its primary and its secondary
// binding ("Joystick 2 axis 1" and nothing for a joystick axis).
std::array<std::string, 3> DescribeInputRow(const InputAxis& axis, bool negative);

// Every joystick axis reading of rows 1-9 (row 0, any joystick, is not kept).
using JoystickReadings = std::array<std::array<float, kJoystickAxesPerJoystick>, kJoystickRowCount>;
JoystickReadings ReadJoystickAxes(const InputState& state);

// The axis that moved most since the start, by at least 0.3; the first in
// joystick-then-axis order on a tie. Small drift on other axes is ignored.
struct MovedJoystickAxis
{
    int joystick = -1;
    int axis = -1;
};
bool FindMovedJoystickAxis(const JoystickReadings& start, const JoystickReadings& now, MovedJoystickAxis& moved);

// What a capture brought: a key, or a joystick axis, or nothing.
struct CapturedBinding
{
    KeyCode key = kNoKey;
    MovedJoystickAxis joystickAxis;
};

// Binds the row's axis to what was captured and stores the axis's bindings
// in the preferences: for a key axis all four key names, for a joystick
// axis its joystick and axis numbers (as decimal text). A joystick row's
// secondary column binds nothing; neither does an empty capture. Answers
// whether the axis changed. Other axes of the same name take the binding
// from the preferences at the next start.
bool ApplyInputBinding(InputManager& input, const InputRow& row, bool secondary, const CapturedBinding& captured);
