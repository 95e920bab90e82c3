#pragma once

#include <cstdint>

// Every key, mouse button and joystick button is one number below
// kKeyCodeCount:
//   0          no key
//   1-322      keyboard keys (named by the key-name table)
//   323-329    mouse buttons 0-6 (0 left, 1 right, 2 middle)
//   330-349    buttons 0-19 of any joystick
//   350-529    button B of joystick J (1-9): 330 + 20 x J + B
using KeyCode = uint32_t;

constexpr KeyCode kNoKey = 0;
constexpr KeyCode kFirstMouseButton = 323;
constexpr int kMouseButtonCount = 7;
constexpr KeyCode kFirstJoystickButton = 330;
constexpr int kJoystickButtonsPerJoystick = 20;
// Row 0 stands for any joystick, rows 1-9 for the joysticks themselves.
constexpr int kJoystickRowCount = 10;
constexpr int kJoystickAxesPerJoystick = 20;
constexpr KeyCode kFirstNumberedJoystickButton = kFirstJoystickButton + kJoystickButtonsPerJoystick;
constexpr KeyCode kKeyCodeCount = 530;

constexpr KeyCode MouseButtonKeyCode(int button)
{
    return kFirstMouseButton + static_cast<KeyCode>(button);
}

// joystick 0 is any joystick.
constexpr KeyCode JoystickButtonKeyCode(int joystick, int button)
{
    return kFirstJoystickButton + static_cast<KeyCode>(kJoystickButtonsPerJoystick * joystick + button);
}
