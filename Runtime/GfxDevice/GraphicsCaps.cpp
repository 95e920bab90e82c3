/*
 * Holds the capability record, built with its defaults on first use, and reads the workaround
 * switch; an unset variable leaves workarounds on.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Utilities/AsciiStrings.h"

#include <cstdlib>

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

bool AreGraphicsDriverWorkaroundsDisabled()
{
    const char* value = std::getenv("KORVA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    return value != nullptr && StrICmp(value, "yes") == 0;
}
