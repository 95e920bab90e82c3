#pragma once

#include <cstdint>

class InputSink;
union SDL_Event;

// The keyboard, the mouse and the joysticks that feed the input manager's
// state. Each device buffers its events (up to 512) as the system reports
// them; before each frame one event pass applies the buffered events of the
// lowest-numbered device that has any, and the mouse and joystick readings
// are written. A device whose buffer overflowed, or that was away (no focus,
// a switch of full screen), reads its whole state instead of its events, so
// no key released in lost events stays held. Main thread only.

// Device slots: the keyboard, the mouse, then one per joystick, at most 32.
constexpr int kKeyboardDevice = 0;
constexpr int kMouseDevice = 1;
constexpr int kMaxInputDevices = 32;
constexpr int kInputDeviceBufferSize = 512;

// One buffered report of a device.
struct InputDeviceEvent
{
    enum Kind : uint8_t
    {
        // Keyboard: index is the key's position (SDL scancode), value 1 down, 0 up.
        kKey,
        // Keyboard: value is one typed UTF-16 unit.
        kCharacter,
        // Mouse: value is movement in counts (y grows downwards) or a wheel
        // report (+1 away from the user, -1 towards).
        kMoveX,
        kMoveY,
        kWheel,
        // Mouse and joystick: index is the button, value 1 down, 0 up.
        kButton,
        // Joystick: index is the axis, value -1000 to 1000.
        kAxis,
        // Joystick: index is the hat, value hundredths of a degree clockwise
        // from straight ahead, or kHatCentred.
        kHat,
    };
    Kind kind;
    int index;
    int32_t value;
};
constexpr int32_t kHatCentred = -1;

struct InputDeviceOptions
{
    // The system swaps the left and right mouse buttons (for left hands).
    bool swapMouseButtons = false;
};

// Creates the keyboard, the mouse and a device for each joystick attached now
// (joysticks attached later are not seen), and starts buffering the system's
// events. Once per process while not created.
void InitInputDevices(void* window, const InputDeviceOptions& options = InputDeviceOptions());
bool AreInputDevicesCreated();
// Closes every device and stops buffering.
void ShutdownInputDevices();
int GetInputDeviceCount();

// Appends a report to a device's buffer; a full buffer drops it and marks the
// device overflowed. The system's events arrive here, and tests inject theirs.
void QueueInputDeviceEvent(int device, const InputDeviceEvent& event);

// Buffers what an SDL event reports to the devices: non-repeated keys by
// position with their typed text, mouse movement, buttons and wheel,
// joystick axes, hats and buttons. Installed as the window's SDL event
// observer while the devices exist; tests call it with their own events.
void BufferSDLInputEvent(const SDL_Event& event);

// The functions below that take an input sink write the engine's input state
// through it (the loaded input manager); with null the devices keep their own
// state and write nothing.

// Full screen changed: every device reads its whole state at the next pass;
// one pass without dispatch follows.
void SetInputDevicesFullscreen(bool fullscreen, void* window, InputSink* input);
// The window got the focus: every device reads its whole state now.
void AcquireInputDevices(InputSink* input);
// The window lost it: every device reads its whole state when it is back.
void UnacquireInputDevices();

// Before each frame: one event pass into the input sink, then, unless
// playerPaused, the mouse position (where the last motion or button event
// put it, from the bottom edge of a screen screenHeight pixels high), the
// mouse movement (counts x 0.5, y upwards, wheel reports) and the joystick
// axes and hats.
void PollInputDevices(bool playerPaused, int screenHeight, InputSink* input);
// The event pass: the cursor position, cleared movement, whole-state reads
// where due, and the buffered events of the lowest-numbered device that has
// any, applied when dispatch is set and input is not null. Never blocks.
void ProcessInputDeviceEvents(bool dispatch, InputSink* input);

// One pass without dispatch, no movement, and the input sink's state reset
// (a script's reset of the axes, every level load).
void ResetInput(InputSink* input);
// No movement and the input sink's state reset (the player resumes).
void ClearInputOnResume(InputSink* input);
