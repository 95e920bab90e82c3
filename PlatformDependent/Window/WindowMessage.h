#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"

#include <cstdint>

// What the system tells the player window, in the engine's terms. The window
// layer turns SDL's events into these; the window procedure handles them and
// the GUI turns the input ones into its events.
enum class WindowMessageType : uint8_t
{
    kNone,
    // The window got (kActivate) or lost (kDeactivate) the keyboard focus.
    kActivate,
    kDeactivate,
    // Part of the window was uncovered and must be drawn again.
    kPaint,
    // The client area has a new size (x, y).
    kSize,
    // The close button, SIGTERM or SIGINT: the player is asked to quit.
    kClose,
    // The window is being destroyed.
    kDestroy,
    // Ends the message loop with exitCode.
    kQuit,
    kKeyDown,
    kKeyUp,
    // One typed UTF-16 unit.
    kChar,
    kMouseMove,
    kMouseDown,
    kMouseUp,
    kMouseWheel,
};

// Modifier keys held when the message was made.
enum WindowMessageModifiers : uint32_t
{
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
    kModifierCommand = 8,
    kModifierCapsLockHeld = 0x20,
};

// Mouse buttons: 0 left, 1 right, 2 middle.
constexpr int kWindowMouseButtonCount = 3;

struct WindowMessage
{
    WindowMessageType type = WindowMessageType::kNone;
    // The platform's window the message is for; null for kQuit.
    void* window = nullptr;
    // Keys: the layout key (the key the keyboard layout puts there), 0 for
    // keys the engine has no code for. Left and right modifiers differ.
    KeyCode key = kNoKey;
    // kKeyDown: an automatic repeat of a held key.
    bool repeat = false;
    // kChar: one UTF-16 unit.
    uint16_t character = 0;
    uint32_t modifiers = 0;
    // kMouseDown, kMouseUp: the button; kMouseDown: 2 for a double click.
    int button = 0;
    int clickCount = 0;
    // kMouseMove: bit b set while button b is held.
    uint32_t heldButtons = 0;
    // kMouseWheel: notches, y positive away from the user, x positive right.
    float wheelX = 0.0f;
    float wheelY = 0.0f;
    // kSize: the client size; mouse messages: the position in the window.
    int x = 0;
    int y = 0;
    int exitCode = 0;
};
