/*
 * Creates SDL windows for OpenGL and passes them around as untyped pointers. Creation starts the
 * video system itself and settles the sample count by trial, while the other functions ignore a
 * null window, so the result of a failed creation can be handed to them.
 */
#include "PlatformDependent/Window/SystemWindow.h"

#include "PlatformDependent/GLContext/GLContext.h"
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"

#include <SDL2/SDL.h>

void* CreateSystemWindow(int width, int height, int requestedSamples, int& chosenSamples)
{
    // Set before anything can fail, so a null result comes with a count of 0.
    chosenSamples = 0;
    if (!StartVideoSystem())
    {
        ReportPlatformError("Window: no video system: %s", SDL_GetError());
        return nullptr;
    }
    // The pixel format belongs to the window on every driver, so the sample
    // count is settled here: the request first, then fewer until one fits.
    for (int samples = requestedSamples > 0 ? requestedSamples : 0; samples >= 0; --samples)
    {
        // The format must be chosen before the window is created. A request of 4 tries 4, 3, 2, 1
        // and 0; a negative one tries just 0.
        SetWindowPixelFormat(samples);
        SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window != nullptr)
        {
            chosenSamples = samples;
            return window;
        }
        // A refused higher count is expected and stays quiet; only failure without multisampling
        // is reported.
        if (samples == 0)
            ReportPlatformError("Window: failed to create window: %s", SDL_GetError());
    }
    return nullptr;
}

void DestroySystemWindow(void* window)
{
    if (window != nullptr)
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

void SetSystemWindowTitle(void* window, const char* title)
{
    if (window != nullptr)
        SDL_SetWindowTitle(static_cast<SDL_Window*>(window), title);
}

void ShowSystemWindow(void* window)
{
    if (window != nullptr)
        SDL_ShowWindow(static_cast<SDL_Window*>(window));
}
