#pragma once

#include <array>
#include <cstdint>
#include <string>

// One event of the immediate-mode GUI, as the scripts' Event sees it.
struct GUIEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11,
        kUsed = 12,
    };
    // Modifier bits, each set while its key is held.
    enum Modifiers : int32_t
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kCapsLock = 0x20,
        // Key events of keys that type nothing (function, navigation, ...).
        kFunctionKey = 0x40,
    };

    int32_t type = kIgnore;
    // Pixels from the left and top edges of the window.
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    // Mouse movement since the previous mouse event, or the scroll.
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    std::array<float, 12> reserved{};
    // 0 left, 1 right, 2 middle; a drag with the middle button ORs in 2.
    int32_t button = 0;
    int32_t modifiers = 0;
    // 1 for mouse events, 0 otherwise.
    float pressure = 0.0f;
    int32_t clickCount = 0;
    int32_t reservedWord = 0;
    // A typed UTF-16 unit, or 0.
    uint16_t character = 0;
    // The key code of a key event, or 0.
    uint16_t keyCode = 0;
    std::string attachedString;
};
