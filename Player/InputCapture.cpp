/*
 * Runs a small modal window that polls the input devices until one binding is captured or the wait
 * ends. CaptureInputBinding acquires the devices, notes where the joystick axes rest, then draws
 * and polls frame by frame, leaving the result in the captured binding. It only reports what was
 * captured; changing the axis is left to ApplyInputBinding.
 */
#include "Player/InputCapture.h"

#include "PlatformDependent/Dialogs/DialogWindow.h"
#include "PlatformDependent/InputDevices/InputDevices.h"
#include "Player/PlayerState.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ScreenManager/ScreenManager.h"

#include <SDL2/SDL.h>

namespace
{
constexpr KeyCode kEscapeKey = 27;
constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 110;
} // namespace

std::string GetInputCapturePrompt(const InputAxis& axis, bool negative)
{
    if (axis.m_Type == kJoystickAxis)
        return "Move the joystick axis for:\r\n" + axis.GetDescription(negative) + " or press escape";
    return "Press a button or key for:\r\n" + axis.GetDescription(negative);
}

bool CaptureInputBinding(InputManager& input, const InputRow& row, CapturedBinding& captured)
{
    captured = CapturedBinding();
    if (row.axis >= input.GetAxes().size())
        return false;
    const InputAxis& axis = input.GetAxes()[row.axis];
    const bool joystickMode = axis.m_Type == kJoystickAxis;
    const std::string prompt = GetInputCapturePrompt(axis, row.negative);

    DialogWindow window("Input Configuration", kWindowWidth, kWindowHeight);
    // Leaves before the devices are touched, so there is nothing to release.
    if (!window.IsOpen())
        return false;
    // Remembered so that the end shuts down only devices made here; ones that already existed are
    // merely unacquired.
    const bool ownDevices = !AreInputDevicesCreated();
    if (ownDevices)
        InitInputDevices(window.GetSystemWindow());
    window.SetEventObserver(&BufferSDLInputEvent);
    AcquireInputDevices(&input);

    // What is already waiting or held does not count.
    ProcessInputDeviceEvents(false, &input);
    input.EndFrame();
    // Movement is measured from here, not from zero: a trigger resting at 0.5 that drifts to 0.7
    // has changed by 0.2 and does not count.
    const JoystickReadings start = ReadJoystickAxes(input.GetState());

    bool result = false;
    for (;;)
    {
        if (!window.BeginFrame())
        {
            // The loop took the quit request out of the queue, so it is pushed back. A window
            // closed without one just ends the capture with false.
            if (window.IsQuitRequested())
            {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            break;
        }
        window.Label({16, 16, kWindowWidth - 32, kWindowHeight - 32}, prompt);
        window.EndFrame();

        PollInputDevices(IsPlayerPaused(), GetScreenManager().GetHeight(), &input);
        const InputState& state = input.GetState();
        if (joystickMode)
        {
            // Tested before the cancel keys, so a movement seen in the same frame as Escape wins.
            if (FindMovedJoystickAxis(start, ReadJoystickAxes(state), captured.joystickAxis))
            {
                result = true;
                break;
            }
            if (state.GetKeyDown(kEscapeKey) || state.GetKeyDown(MouseButtonKeyCode(0)))
            {
                captured = CapturedBinding();
                break;
            }
        }
        else if (const KeyCode key = state.GetFirstKeyDown(); key != kNoKey)
        {
            captured.key = key;
            result = true;
            break;
        }
    }

    // Each way out of the loop passes through here. The window lives until the return, so devices
    // made on its handle are shut down before it goes.
    input.EndFrame();
    UnacquireInputDevices();
    if (ownDevices)
        ShutdownInputDevices();
    return result;
}
