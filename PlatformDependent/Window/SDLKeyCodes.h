#pragma once

#include "Runtime/Input/KeyCodes.h"

#include <cstdint>

// The engine's key code of an SDL layout key (SDL_Keycode): printable keys by
// their lower-case character, the rest by name. kNoKey for keys the engine has
// no code for.
KeyCode KeyCodeFromSDLKeycode(int32_t sdlKey);
