#pragma once

#include <SDL2/SDL.h>

// SDL events as the system would report them, for tests that translate,
// buffer or push them.

inline SDL_Event SDLKeyEvent(uint32_t type, SDL_Scancode position, SDL_Keycode layoutKey, uint16_t modifiers = 0,
                             uint8_t repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = position;
    event.key.keysym.sym = layoutKey;
    event.key.keysym.mod = modifiers;
    event.key.repeat = repeat;
    return event;
}

inline SDL_Event SDLTextEvent(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    return event;
}

// A press or release at (x, y) of the window.
inline SDL_Event SDLButtonEvent(uint32_t type, uint8_t button, uint8_t clicks = 1, int x = 0, int y = 0)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// Relative movement in counts and the buttons held (SDL_BUTTON_LMASK, ...).
inline SDL_Event SDLMotionEvent(int x, int y, uint32_t heldButtons = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = x;
    event.motion.yrel = y;
    event.motion.state = heldButtons;
    return event;
}

// The pointer moved to (x, y) of the window, by (relX, relY).
inline SDL_Event SDLMoveToEvent(int x, int y, int relX = 0, int relY = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = relX;
    event.motion.yrel = relY;
    return event;
}

// Notches: y positive away from the user, x positive to the right.
inline SDL_Event SDLWheelEvent(float x, float y, uint32_t direction = SDL_MOUSEWHEEL_NORMAL)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = static_cast<int>(x);
    event.wheel.y = static_cast<int>(y);
    event.wheel.preciseX = x;
    event.wheel.preciseY = y;
    event.wheel.direction = direction;
    return event;
}

inline SDL_Event SDLWindowEvent(uint8_t what, uint32_t windowID = 0, int width = 0, int height = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = windowID;
    event.window.data1 = width;
    event.window.data2 = height;
    return event;
}
