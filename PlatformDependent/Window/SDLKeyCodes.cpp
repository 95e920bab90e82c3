/*
 * Turns SDL's key and button numbers into the engine's own with three lookups that keep no state.
 * A key code meets the range tests first, then a switch for the keys that fit no range, and ends
 * as kNoKey when nothing matches. A key press can go through both key functions, once for the key
 * itself and once for the character it types.
 */
#include "PlatformDependent/Window/SDLKeyCodes.h"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_mouse.h>

KeyCode KeyCodeFromSDLKeycode(int32_t sdlKey)
{
    // Keys that type a character carry that character as their SDL code; the
    // engine's codes of those keys are the same characters.
    if (sdlKey >= SDLK_SPACE && sdlKey <= SDLK_DELETE && (sdlKey < 'A' || sdlKey > 'Z'))
        return static_cast<KeyCode>(sdlKey);
    // SDL numbers F1 to F12 in a row, so the distance from F1 carries over: F5 is 4 past F1 and
    // gives 286. F13 begins a separate run in SDL and needs its own range.
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return 282 + static_cast<KeyCode>(sdlKey - SDLK_F1);
    if (sdlKey >= SDLK_F13 && sdlKey <= SDLK_F15)
        return 294 + static_cast<KeyCode>(sdlKey - SDLK_F13);
    // Keypad 1 to 9 become 257 to 265. SDL puts keypad 0 after 9, so it can't join this range and
    // is matched in the switch as 256.
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9)
        return 257 + static_cast<KeyCode>(sdlKey - SDLK_KP_1);

    switch (sdlKey)
    {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_CLEAR:
        return 12;
    case SDLK_RETURN:
        return 13;
    case SDLK_PAUSE:
        return 19;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_KP_0:
        return 256;
    case SDLK_KP_PERIOD:
        return 266;
    case SDLK_KP_DIVIDE:
        return 267;
    case SDLK_KP_MULTIPLY:
        return 268;
    case SDLK_KP_MINUS:
        return 269;
    case SDLK_KP_PLUS:
        return 270;
    case SDLK_KP_ENTER:
        return 271;
    case SDLK_KP_EQUALS:
        return 272;
    case SDLK_UP:
        return 273;
    case SDLK_DOWN:
        return 274;
    case SDLK_RIGHT:
        return 275;
    case SDLK_LEFT:
        return 276;
    case SDLK_INSERT:
        return 277;
    case SDLK_HOME:
        return 278;
    case SDLK_END:
        return 279;
    case SDLK_PAGEUP:
        return 280;
    case SDLK_PAGEDOWN:
        return 281;
    case SDLK_NUMLOCKCLEAR:
        return 300;
    case SDLK_CAPSLOCK:
        return 301;
    case SDLK_SCROLLLOCK:
        return 302;
    case SDLK_RSHIFT:
        return 303;
    case SDLK_LSHIFT:
        return 304;
    case SDLK_RCTRL:
        return 305;
    case SDLK_LCTRL:
        return 306;
    case SDLK_RALT:
        return 307;
    case SDLK_LALT:
        return 308;
    case SDLK_RGUI:
        return 309;
    case SDLK_LGUI:
        return 310;
    case SDLK_MODE:
        return 313;
    case SDLK_HELP:
        return 315;
    case SDLK_PRINTSCREEN:
        return 316;
    case SDLK_SYSREQ:
        return 317;
    case SDLK_APPLICATION:
    case SDLK_MENU:
        return 319;
    case SDLK_POWER:
        return 320;
    case SDLK_UNDO:
        return 322;
    default:
        return kNoKey;
    }
}

// Delete has no case here, so pressing it gives a key but no character.
uint16_t ControlCharacterOfSDLKeycode(int32_t sdlKey)
{
    switch (sdlKey)
    {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_TAB:
        return 9;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

int MouseButtonOfSDLButton(uint8_t sdlButton)
{
    // SDL counts left, middle, right from 1, while the engine has right before middle; subtracting
    // one would swap the two. SDL's 3, the right button, becomes 1.
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}
