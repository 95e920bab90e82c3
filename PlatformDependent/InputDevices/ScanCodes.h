#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"

// The engine's key code of a physical key position (an SDL scancode): the key
// a US keyboard has there, whatever the layout. Polled input reads keys by
// position, so "w" stays the key above "s" on every keyboard. kNoKey for
// positions the engine has no code for.
KeyCode KeyCodeFromScanCode(int scanCode);
