#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"

#include <cstdint>

// Where the input devices write what they read: the raw input of the frame.
// The engine's input manager implements it, so the devices reach no more of
// the engine than this. Main thread only.
class InputSink
{
public:
    // A device report for one key, mouse button or joystick button.
    virtual void SetKeyState(KeyCode key, bool down) = 0;
    // One typed UTF-16 unit.
    virtual void AddTypedCharacter(uint16_t character) = 0;
    // In pixels from the left and bottom edges of the player area.
    virtual void SetMousePosition(float x, float y) = 0;
    // This frame's movement, y upwards, and the wheel reports.
    virtual void SetMouseDelta(float x, float y, float wheel) = 0;
    // Row 0 is any joystick, rows 1-9 the joysticks.
    virtual void SetJoystickAxis(int row, int column, float value) = 0;
    // Every key released, joysticks centred, no movement.
    virtual void ResetInputState() = 0;

protected:
    ~InputSink() = default;
};
