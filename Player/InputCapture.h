#pragma once

#include "Player/InputBindings.h"

#include <string>

// The input capture window ("Input Configuration"): asks for a key, mouse
// button or joystick axis for one direction of an axis and waits for it.
// For a key axis the first key or button that goes down is the answer (so
// even Escape can be bound); for a joystick axis the axis that moves by 0.3
// or more, while Escape or the left mouse button cancels. Main thread.

// The prompt shown for the axis direction.
std::string GetInputCapturePrompt(const InputAxis& axis, bool negative);

// Runs the capture window until something was captured, it was cancelled,
// or the application asked to quit (the quit stays queued for the caller).
// Reads the input devices into the input manager (the loaded one, which
// `input` must be), making them for the window when none exist. False with nothing captured when cancelled or
// when no window could be made.
bool CaptureInputBinding(InputManager& input, const InputRow& row, CapturedBinding& captured);
