#pragma once

#include "Runtime/Gui/GUIEvent.h"

struct WindowMessage;
class InputState;

// Window messages as events of the immediate-mode GUI. Positions come from
// the input manager's mouse position, which mouse messages move to where
// they happened; keys are layout keys. Main thread only.

// The GUI event of one message: key downs and ups (shift gives no key code;
// keys that type nothing carry the function-key bit), typed characters
// (carriage return as line feed; other control characters but tab are
// ignored), mouse presses, releases, moves and drags with the movement since
// the last mouse event, and wheel scrolls of three lines per notch. A move
// that did not move, and every other message, is ignored. screenHeight turns
// the polled position's y, counted from the bottom, into the GUI's, counted
// from the top.
GUIEvent TranslateInputMessage(const WindowMessage& message, const InputState& input, int screenHeight);

// Moves the input manager's mouse position to a move's, press's or
// release's, then translates the message and queues the event with the GUI
// event dispatcher.
void QueueInputMessage(const WindowMessage& message);

// Forgets the last mouse position (tests).
void ResetInputMessageTranslation();
