// The program that tells the person at the screen that the player crashed:
// the dying player cannot draw anything itself, so its crash reporter starts
// this one with the box's title and message and ends. Without a display the
// message goes to standard error instead, so no run without a person waits
// on a box.
#include "PlatformDependent/Window/DisplayAvailability.h"

#include <SDL2/SDL.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* title = argv[1];
    const char* message = argv[2];
    if (IsDisplayAvailable() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr) == 0)
        return 0;
    std::fprintf(stderr, "%s\n%s\n", title, message);
    return 0;
}
