/*
 * Decides from environment variables alone, without starting SDL: the drivers "offscreen" and
 * "dummy" win over a named display, and an empty display name counts as none.
 */
#include "PlatformDependent/Window/DisplayAvailability.h"

#include <cstdlib>
#include <cstring>

bool IsDisplayAvailable()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}
