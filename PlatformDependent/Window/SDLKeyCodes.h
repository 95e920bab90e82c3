#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"

#include <cstdint>

// The engine's key code of an SDL layout key (SDL_Keycode): printable keys by
// their lower-case character, the rest by name. kNoKey for keys the engine has
// no code for.
KeyCode KeyCodeFromSDLKeycode(int32_t sdlKey);

// The character a key types that SDL sends no text for: carriage return for
// Enter (either), tab, backspace and escape; 0 for every other key.
uint16_t ControlCharacterOfSDLKeycode(int32_t sdlKey);

// The engine's mouse button of an SDL button: 0 left, 1 right, 2 middle, 3
// the first side button; -1 for the others.
int MouseButtonOfSDLButton(uint8_t sdlButton);
