/*
 * Carries SDL events to an InputSink in two stages. BufferSDLInputEvent, installed as SDL's event
 * observer, queues each report in its device's buffer and also keeps the held keys, mouse buttons
 * and cursor up to date. PollInputDevices later runs ProcessInputDeviceEvents, which replays a
 * buffer into the sink, or reads the device's whole state when events were lost or a reread was
 * asked for, and then sends the cursor, movement and joystick axes. Everything lives in g_Devices,
 * which InitInputDevices fills and ShutdownInputDevices resets.
 */
#include "PlatformDependent/InputDevices/InputDevices.h"

#include "PlatformDependent/InputDevices/InputSink.h"
#include "PlatformDependent/InputDevices/ScanCodes.h"
#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "PlatformDependent/Window/SDLKeyCodes.h"
#include "PlatformDependent/Window/SDLWindowMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

#include <SDL2/SDL.h>

#include <array>
#include <bitset>
#include <cmath>
#include <vector>

namespace
{
constexpr int kMouseButtons = 4;
constexpr int kMaxJoystickAxes = 8;
constexpr int kMaxJoystickHats = 4;
constexpr int kMaxJoystickButtons = 20;
// Axes are kept as whole numbers from -1000 to 1000 and divided by this again when they go to the
// sink.
constexpr int kAxisRange = 1000;

// One event source with its queue. The position in g_Devices.devices is the device number that
// QueueInputDeviceEvent takes.
struct Device
{
    enum Kind
    {
        kKeyboard,
        kMouse,
        kJoystick
    } kind = kKeyboard;
    std::vector<InputDeviceEvent> buffer;
    // Set when an event found the buffer full. What is queued is then incomplete, so it is
    // discarded and the whole state read instead.
    bool overflowed = false;
    // Asks the next ProcessInputDeviceEvents to send the complete state, whether or not events are
    // queued.
    bool readWholeState = false;
    // Index into g_Devices.joysticks; -1 for the keyboard and the mouse.
    int joystick = -1;
};

// An opened joystick and its last known state. The counts are cut to the array sizes, so an index
// below its count fits its array.
struct Joystick
{
    SDL_Joystick* handle = nullptr;
    // SDL's events name a joystick by this id, not by the index it was opened with.
    SDL_JoystickID instance = -1;
    int axisCount = 0;
    int hatCount = 0;
    int buttonCount = 0;
    std::array<int32_t, kMaxJoystickAxes> axes{};
    std::array<int32_t, kMaxJoystickHats> hats{};
    std::array<KeyCode, kMaxJoystickButtons> buttonCodes{};
    std::array<bool, kMaxJoystickButtons> buttons{};
};

struct Devices
{
    bool created = false;
    bool startedJoysticks = false;
    void* window = nullptr;
    bool fullscreen = false;
    bool swapMouseButtons = false;
    std::vector<Device> devices;
    std::vector<Joystick> joysticks;
    // Keys that stand for a button on whichever joystick, set alongside the joystick's own key.
    std::array<KeyCode, kMaxJoystickButtons> anyJoystickButtons{};

    // The devices' own state, kept from every report, lost ones included.
    std::bitset<SDL_NUM_SCANCODES> keysDown;
    // Indexed by physical button; the left and right swap is applied only when a state is sent to
    // the sink.
    std::array<bool, kMouseButtons> mouseButtons{};
    // The last key report was an automatic repeat: its text is no new key.
    bool lastKeyRepeated = false;

    // Where the last motion or button event put the cursor, in the
    // window's pixels; until the first, SDL's own record.
    bool cursorReported = false;
    int cursorX = -1;
    int cursorY = -1;
    // Movement and wheel steps of the current pass only: ProcessInputDeviceEvents clears them
    // before it replays events.
    int moveX = 0;
    int moveY = 0;
    int wheel = 0;
};
Devices g_Devices;

void AddDevice(Device::Kind kind, int joystick = -1)
{
    Device device;
    device.kind = kind;
    // Reserves the full limit up front, so queueing an event does not reallocate.
    device.buffer.reserve(kInputDeviceBufferSize);
    device.joystick = joystick;
    g_Devices.devices.push_back(std::move(device));
}

// The system's mouse button number: the physical left button is button 1
// when the buttons are swapped.
int MouseKeyButton(int button)
{
    // With the swap on, 0 becomes 1 and 1 becomes 0, while 2 and 3 keep their numbers.
    if (g_Devices.swapMouseButtons && button < 2)
        return 1 - button;
    return button;
}

// Filters out scan codes and buttons that have no key code, so callers can pass a lookup result
// straight on.
void SetKey(InputSink& input, KeyCode key, bool down)
{
    if (key != kNoKey)
        input.SetKeyState(key, down);
}

// Whole-state readers ---------------------------------------------------------

void ReadKeyboardState(Device& device, InputSink* input)
{
    if (input != nullptr)
    {
        // Sends the keys that are up as well as those that are down, so a key whose release was
        // lost does not stay pressed in the sink.
        for (int scanCode = 0; scanCode < SDL_NUM_SCANCODES; ++scanCode)
            SetKey(*input, KeyCodeFromScanCode(scanCode), g_Devices.keysDown.test(scanCode));
    }
    device.readWholeState = false;
}

void ReadMouseState(Device& device, InputSink* input)
{
    if (input != nullptr)
    {
        for (int button = kMouseButtons - 1; button >= 0; --button)
            SetKey(*input, MouseButtonKeyCode(MouseKeyButton(button)), g_Devices.mouseButtons[button]);
    }
    // Movement has no state to reread, so whatever was summed before this point is dropped.
    g_Devices.moveX = g_Devices.moveY = g_Devices.wheel = 0;
    device.readWholeState = false;
}

// Direction in hundredths of a degree, clockwise from up: right is 9000, down 18000. Combinations
// not listed count as centred.
int32_t HatHundredths(uint8_t hat)
{
    switch (hat)
    {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kHatCentred;
    }
}

int32_t AxisValue(int16_t sdlValue)
{
    // Scales SDL's 16-bit range: 32767 gives 1000, 16384 gives 500 and -32768 gives -1000, the
    // fraction being cut off.
    return std::max(-kAxisRange, static_cast<int32_t>(sdlValue) * kAxisRange / 32767);
}

// Reports one button under two key codes, that of this joystick and that of any joystick, so
// scripts can ask for either.
void SetJoystickButton(InputSink& input, Joystick& joystick, int button, bool down)
{
    joystick.buttons[button] = down;
    SetKey(input, joystick.buttonCodes[button], down);
    SetKey(input, g_Devices.anyJoystickButtons[button], down);
}

void ReadJoystickState(Device& device, InputSink* input)
{
    if (device.joystick < 0 || device.joystick >= static_cast<int>(g_Devices.joysticks.size()))
        return;
    Joystick& joystick = g_Devices.joysticks[device.joystick];
    // Neutral values first, so a joystick without a handle reads as centred. Hats need kHatCentred
    // because 0 means up.
    joystick.axes.fill(0);
    joystick.hats.fill(kHatCentred);
    if (joystick.handle != nullptr)
    {
        // The getters below return SDL's stored values; this refreshes them first.
        SDL_JoystickUpdate();
        for (int axis = 0; axis < joystick.axisCount; ++axis)
            joystick.axes[axis] = AxisValue(SDL_JoystickGetAxis(joystick.handle, axis));
        for (int hat = 0; hat < joystick.hatCount; ++hat)
            joystick.hats[hat] = HatHundredths(SDL_JoystickGetHat(joystick.handle, hat));
        for (int button = 0; button < joystick.buttonCount; ++button)
            joystick.buttons[button] = SDL_JoystickGetButton(joystick.handle, button) != 0;
    }
    // Only buttons go to the sink here. Axes and hats stay in the joystick until PollInputDevices
    // sends them.
    if (input != nullptr)
    {
        for (int button = 0; button < joystick.buttonCount; ++button)
            SetJoystickButton(*input, joystick, button, joystick.buttons[button]);
    }
    device.readWholeState = false;
}

void ReadWholeState(Device& device, InputSink* input)
{
    switch (device.kind)
    {
    case Device::kKeyboard:
        ReadKeyboardState(device, input);
        break;
    case Device::kMouse:
        ReadMouseState(device, input);
        break;
    case Device::kJoystick:
        ReadJoystickState(device, input);
        break;
    }
}

// Event handlers ----------------------------------------------------------------

void ApplyKeyboardEvents(const std::vector<InputDeviceEvent>& events, InputSink& input)
{
    // Replayed in the order of arrival, so a press and release within one pass both reach the
    // sink, in that order.
    for (const InputDeviceEvent& event : events)
    {
        if (event.kind == InputDeviceEvent::kKey)
            SetKey(input, KeyCodeFromScanCode(event.index), event.value != 0);
        else if (event.kind == InputDeviceEvent::kCharacter)
            input.AddTypedCharacter(static_cast<uint16_t>(event.value));
    }
}

void ApplyMouseEvents(const std::vector<InputDeviceEvent>& events, InputSink& input)
{
    for (const InputDeviceEvent& event : events)
    {
        switch (event.kind)
        {
        case InputDeviceEvent::kMoveX:
            g_Devices.moveX += event.value;
            break;
        case InputDeviceEvent::kMoveY:
            g_Devices.moveY += event.value;
            break;
        case InputDeviceEvent::kWheel:
            // Counts direction, not size: a value of 3 adds 1 and a value of -2 takes 1 away.
            g_Devices.wheel += (event.value > 0) - (event.value < 0);
            break;
        case InputDeviceEvent::kButton:
            // QueueInputDeviceEvent does not check the index inside an event, so it is checked
            // here.
            if (event.index >= 0 && event.index < kMouseButtons)
                SetKey(input, MouseButtonKeyCode(MouseKeyButton(event.index)), event.value != 0);
            break;
        default:
            break;
        }
    }
}

// Axis and hat values were already scaled by BufferSDLInputEvent and are stored as they are; only
// buttons reach the sink from here.
void ApplyJoystickEvents(const Device& device, const std::vector<InputDeviceEvent>& events, InputSink& input)
{
    if (device.joystick < 0 || device.joystick >= static_cast<int>(g_Devices.joysticks.size()))
        return;
    Joystick& joystick = g_Devices.joysticks[device.joystick];
    for (const InputDeviceEvent& event : events)
    {
        if (event.kind == InputDeviceEvent::kAxis && event.index >= 0 && event.index < joystick.axisCount)
            joystick.axes[event.index] = event.value;
        else if (event.kind == InputDeviceEvent::kHat && event.index >= 0 && event.index < joystick.hatCount)
            joystick.hats[event.index] = event.value;
        else if (event.kind == InputDeviceEvent::kButton && event.index >= 0 && event.index < kMaxJoystickButtons)
            SetJoystickButton(input, joystick, event.index, event.value != 0);
    }
}

void ApplyEvents(Device& device, const std::vector<InputDeviceEvent>& events, InputSink& input)
{
    // The whole state replaces the events: replaying them after it could bring back older
    // positions.
    if (device.readWholeState)
    {
        ReadWholeState(device, &input);
        return;
    }
    switch (device.kind)
    {
    case Device::kKeyboard:
        ApplyKeyboardEvents(events, input);
        break;
    case Device::kMouse:
        ApplyMouseEvents(events, input);
        break;
    case Device::kJoystick:
        ApplyJoystickEvents(device, events, input);
        break;
    }
}

// The cursor is where the events say, each in its turn: a query of the
// system's pointer may not have seen the last move yet, or may have seen the
// next one already.
void ReportCursor(int x, int y)
{
    g_Devices.cursorReported = true;
    g_Devices.cursorX = x;
    g_Devices.cursorY = y;
}

void UpdateCursorPosition()
{
    // A fallback for the time before the first mouse event. Once ReportCursor has run, SDL is not
    // asked again until the devices are created anew.
    if (g_Devices.cursorReported || g_Devices.window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    SDL_GetMouseState(&g_Devices.cursorX, &g_Devices.cursorY);
}

// The system's events into the device buffers ---------------------------------

int JoystickDeviceOf(SDL_JoystickID instance)
{
    // Returns the number of the device, not of the joystick. Joysticks are opened only by
    // InitInputDevices, so one plugged in later is not found and gives -1.
    for (size_t i = 0; i < g_Devices.devices.size(); ++i)
    {
        const Device& device = g_Devices.devices[i];
        if (device.kind == Device::kJoystick && g_Devices.joysticks[device.joystick].instance == instance)
            return static_cast<int>(i);
    }
    return -1;
}

void BufferKeyEvent(const SDL_KeyboardEvent& event)
{
    const bool down = event.type == SDL_KEYDOWN;
    // Recorded before the repeat test and apart from the queue, so keysDown is right even when the
    // buffer is full. The range test keeps the index inside the bitset.
    if (event.keysym.scancode >= 0 && event.keysym.scancode < SDL_NUM_SCANCODES)
        g_Devices.keysDown.set(event.keysym.scancode, down);
    // A held key reports once: its repeats and their text are no news.
    g_Devices.lastKeyRepeated = down && event.repeat != 0;
    if (g_Devices.lastKeyRepeated)
        return;
    QueueInputDeviceEvent(kKeyboardDevice, {InputDeviceEvent::kKey, event.keysym.scancode, down ? 1 : 0});
    // SDL's text events carry no control characters, so these are taken from the key press itself
    // and queued right after it; 0 means the key has none.
    if (const uint16_t character = down ? ControlCharacterOfSDLKeycode(event.keysym.sym) : 0)
        QueueInputDeviceEvent(kKeyboardDevice, {InputDeviceEvent::kCharacter, 0, character});
}

void BufferTextEvent(const SDL_TextInputEvent& event)
{
    // SDL sends a key's text after its key event, so the flag set by BufferKeyEvent still
    // describes the key this text came from.
    if (g_Devices.lastKeyRepeated)
        return;
    std::vector<uint16_t> units;
    ConvertUTF8ToUTF16(event.text, units);
    // One event per UTF-16 unit: a character above U+FFFF arrives as two events, high surrogate
    // first.
    for (uint16_t unit : units)
        QueueInputDeviceEvent(kKeyboardDevice, {InputDeviceEvent::kCharacter, 0, unit});
}

} // namespace

void BufferSDLInputEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        BufferKeyEvent(event.key);
        break;
    case SDL_TEXTINPUT:
        BufferTextEvent(event.text);
        break;
    case SDL_MOUSEMOTION:
        // The absolute position is kept at once, while the relative motion is queued and counts
        // only when the mouse buffer is replayed.
        ReportCursor(event.motion.x, event.motion.y);
        if (event.motion.xrel != 0)
            QueueInputDeviceEvent(kMouseDevice, {InputDeviceEvent::kMoveX, 0, event.motion.xrel});
        if (event.motion.yrel != 0)
            QueueInputDeviceEvent(kMouseDevice, {InputDeviceEvent::kMoveY, 0, event.motion.yrel});
        break;
    case SDL_MOUSEWHEEL:
    {
        // SDL marks scrolling that the system has reversed; multiplying by -1 undoes it, so a
        // flipped 2 is queued as -2.
        const int direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        if (event.wheel.y != 0)
            QueueInputDeviceEvent(kMouseDevice, {InputDeviceEvent::kWheel, 0, event.wheel.y * direction});
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        ReportCursor(event.button.x, event.button.y);
        const int button = MouseButtonOfSDLButton(event.button.button);
        // A button with no number here is ignored, though its event has already updated the
        // cursor.
        if (button < 0)
            break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // Kept even when the queue drops the event, so ReadMouseState can recover it.
        g_Devices.mouseButtons[button] = down;
        QueueInputDeviceEvent(kMouseDevice, {InputDeviceEvent::kButton, button, down ? 1 : 0});
        break;
    }
    case SDL_JOYAXISMOTION:
        // Events from a joystick that was not opened give -1 and are dropped.
        if (const int device = JoystickDeviceOf(event.jaxis.which); device >= 0)
            QueueInputDeviceEvent(device, {InputDeviceEvent::kAxis, event.jaxis.axis, AxisValue(event.jaxis.value)});
        break;
    case SDL_JOYHATMOTION:
        if (const int device = JoystickDeviceOf(event.jhat.which); device >= 0)
            QueueInputDeviceEvent(device, {InputDeviceEvent::kHat, event.jhat.hat, HatHundredths(event.jhat.value)});
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (const int device = JoystickDeviceOf(event.jbutton.which); device >= 0)
            QueueInputDeviceEvent(
                device, {InputDeviceEvent::kButton, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN ? 1 : 0});
        break;
    default:
        break;
    }
}

namespace
{
void OpenJoysticks()
{
    // A failure leaves the keyboard and mouse working, only without joysticks.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    {
        PrintToConsole("Input: %s: %s\n", "SDL_InitSubSystem(joystick)", SDL_GetError());
        return;
    }
    // Tells ShutdownInputDevices that it has a subsystem reference to give back.
    g_Devices.startedJoysticks = true;
    const int count = SDL_NumJoysticks();
    // The limit counts the keyboard and mouse too, as both are already in the list.
    for (int index = 0; index < count && static_cast<int>(g_Devices.devices.size()) < kMaxInputDevices; ++index)
    {
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        if (handle == nullptr)
        {
            PrintToConsole("Input: %s: %s\n", "SDL_JoystickOpen", SDL_GetError());
            continue;
        }
        Joystick joystick;
        joystick.handle = handle;
        joystick.instance = SDL_JoystickInstanceID(handle);
        joystick.axisCount = std::min(SDL_JoystickNumAxes(handle), kMaxJoystickAxes);
        joystick.hatCount = std::min(SDL_JoystickNumHats(handle), kMaxJoystickHats);
        joystick.buttonCount = std::min(SDL_JoystickNumButtons(handle), kMaxJoystickButtons);
        joystick.hats.fill(kHatCentred);
        // Counts opened joysticks, not SDL's indices: if the first of two fails to open, the
        // second becomes joystick 1.
        const int number = static_cast<int>(g_Devices.joysticks.size()) + 1;
        for (int button = 0; button < kMaxJoystickButtons; ++button)
            joystick.buttonCodes[button] = KeyNameToCode(FormatString("joystick %d button %d", number, button));
        // The size before push_back is the index the joystick is about to get, so this line has to
        // come first.
        AddDevice(Device::kJoystick, static_cast<int>(g_Devices.joysticks.size()));
        g_Devices.joysticks.push_back(joystick);
    }
}
} // namespace

void InitInputDevices(void* window, const InputDeviceOptions& options)
{
    // A second call without a shutdown is refused and leaves the existing devices as they are.
    if (g_Devices.created)
    {
        ErrorString("diInstance != NULL");
        return;
    }
    g_Devices = Devices();
    g_Devices.created = true;
    g_Devices.window = window;
    g_Devices.swapMouseButtons = options.swapMouseButtons;
    // The order matters: events are queued by device number, with the keyboard and mouse first and
    // the joysticks after them.
    AddDevice(Device::kKeyboard);
    AddDevice(Device::kMouse);
    for (int button = 0; button < kMaxJoystickButtons; ++button)
        g_Devices.anyJoystickButtons[button] = KeyNameToCode(FormatString("joystick button %d", button));
    OpenJoysticks();
    // Installed last, so no event arrives before the devices it would be queued for.
    SetSDLEventObserver(&BufferSDLInputEvent);
}

bool AreInputDevicesCreated()
{
    return g_Devices.created;
}

void ShutdownInputDevices()
{
    if (!g_Devices.created)
        return;
    // The reverse of start-up: events stop first, then the handles close, then the subsystem they
    // belong to is released.
    SetSDLEventObserver(nullptr);
    for (Joystick& joystick : g_Devices.joysticks)
        SDL_JoystickClose(joystick.handle);
    if (g_Devices.startedJoysticks)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    g_Devices = Devices();
}

int GetInputDeviceCount()
{
    return static_cast<int>(g_Devices.devices.size());
}

// An unknown device number is ignored without a message. A full buffer keeps its old events, drops
// the new one and marks the overflow.
void QueueInputDeviceEvent(int device, const InputDeviceEvent& event)
{
    if (device < 0 || device >= static_cast<int>(g_Devices.devices.size()))
        return;
    Device& target = g_Devices.devices[device];
    if (target.buffer.size() >= kInputDeviceBufferSize)
    {
        target.overflowed = true;
        return;
    }
    target.buffer.push_back(event);
}

void SetInputDevicesFullscreen(bool fullscreen, void* window, InputSink* input)
{
    g_Devices.fullscreen = fullscreen;
    g_Devices.window = window;
    for (Device& device : g_Devices.devices)
        device.readWholeState = true;
    // With dispatch off, the states are reread at once and the events queued for the first waiting
    // device are thrown away instead of replayed.
    ProcessInputDeviceEvents(false, input);
}

// Sends the state of all devices at once. Queued events stay in their buffers and are replayed
// later.
void AcquireInputDevices(InputSink* input)
{
    for (Device& device : g_Devices.devices)
        ReadWholeState(device, input);
}

// Only marks the devices. Events are still buffered, and the next ProcessInputDeviceEvents rereads
// each device before replaying anything.
void UnacquireInputDevices()
{
    for (Device& device : g_Devices.devices)
        device.readWholeState = true;
}

// Rereads all marked devices first, then empties the buffer of the first device that has one
// waiting. With dispatch false or no sink, those events are taken out and lost.
void ProcessInputDeviceEvents(bool dispatch, InputSink* input)
{
    UpdateCursorPosition();
    g_Devices.moveX = g_Devices.moveY = g_Devices.wheel = 0;
    for (Device& device : g_Devices.devices)
    {
        if (device.readWholeState)
            ReadWholeState(device, input);
    }

    for (Device& device : g_Devices.devices)
    {
        if (device.buffer.empty() && !device.overflowed)
            continue;
        std::vector<InputDeviceEvent> events;
        // Takes the events out in one step, leaving the buffer empty for new ones; the swap also
        // takes its storage, hence the reserve.
        events.swap(device.buffer);
        device.buffer.reserve(kInputDeviceBufferSize);
        if (device.overflowed)
        {
            // Events were lost: only the whole state tells where things stand.
            device.overflowed = false;
            // The reader clears this mark again once it has read the state. This happens even when
            // dispatch is false.
            device.readWholeState = true;
            ReadWholeState(device, input);
        }
        else if (dispatch && input != nullptr)
            ApplyEvents(device, events, *input);
        // One device per pass; the others keep their events for the next.
        break;
    }
}

void PollInputDevices(bool playerPaused, int screenHeight, InputSink* input)
{
    ProcessInputDeviceEvents(true, input);
    // Keys, buttons and text have already gone to the sink by now; while paused, only the pointer
    // and the axes are held back.
    if (input == nullptr || playerPaused)
        return;

    InputSink& state = *input;
    const float height = static_cast<float>(screenHeight);
    // SDL counts y from the top and the sink from the bottom: at a height of 600, a cursor y of
    // 100 becomes 500.
    state.SetMousePosition(static_cast<float>(g_Devices.cursorX), height - static_cast<float>(g_Devices.cursorY));
    // Halved, with y turned to point up: a move of 10 right and 4 down becomes 5 and -2. The wheel
    // is passed on unscaled.
    state.SetMouseDelta(static_cast<float>(g_Devices.moveX) * 0.5f, -static_cast<float>(g_Devices.moveY) * 0.5f,
                        static_cast<float>(g_Devices.wheel));

    for (size_t j = 0; j < g_Devices.joysticks.size(); ++j)
    {
        const Joystick& joystick = g_Devices.joysticks[j];
        // Rows start at 1, matching the joystick numbers in the key names.
        const int row = static_cast<int>(j) + 1;
        for (int axis = 0; axis < joystick.axisCount; ++axis)
            state.SetJoystickAxis(row, axis, static_cast<float>(joystick.axes[axis]) / float(kAxisRange));
        for (int hat = 0; hat < joystick.hatCount; ++hat)
        {
            // Each hat becomes two extra axes after the real ones: with 2 axes, hat 0 uses columns
            // 2 and 3, and hat 1 uses 4 and 5.
            const int column = joystick.axisCount + 2 * hat;
            const int32_t value = joystick.hats[hat];
            if (value == kHatCentred)
            {
                state.SetJoystickAxis(row, column, 0.0f);
                state.SetJoystickAxis(row, column + 1, 0.0f);
                continue;
            }
            // Hundredths of a degree clockwise from ahead, as an angle from the right.
            const float angle = (90.0f - static_cast<float>(value) / 100.0f) / 360.0f * 2.0f * 3.1415927f;
            // Right (9000) gives an angle of 0 and so 1 and 0; up (0) gives 90 degrees, about 0
            // and 1; a diagonal gives about 0.71 on both.
            state.SetJoystickAxis(row, column, std::cos(angle));
            state.SetJoystickAxis(row, column + 1, std::sin(angle));
        }
    }
}

// The reread comes before the reset, so keys it reports as held are cleared from the sink as well.
void ResetInput(InputSink* input)
{
    ProcessInputDeviceEvents(false, input);
    ClearInputOnResume(input);
}

void ClearInputOnResume(InputSink* input)
{
    // Only movement and the sink are reset. The held keys and buttons stay recorded here, so a
    // later whole-state read reports them again.
    g_Devices.moveX = g_Devices.moveY = g_Devices.wheel = 0;
    if (input != nullptr)
        input->ResetInputState();
}
