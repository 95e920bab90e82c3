/*
 * Passes clipboard text between std::string and SDL's C strings.
 */
#include "PlatformDependent/Window/SDLClipboard.h"

#include <SDL2/SDL.h>

bool SDLClipboard::SetText(std::string_view text)
{
    // SDL reads up to a terminating zero, which a string_view need not have.
    const std::string terminated(text);
    return SDL_SetClipboardText(terminated.c_str()) == 0;
}

std::string SDLClipboard::GetText()
{
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return std::string();
    std::string result(text);
    // SDL allocated the text, so SDL must free it.
    SDL_free(text);
    return result;
}
