/*
 * Screens a float setting for NaN and infinity before it is stored or passed on.
 */
#include "Runtime/Audio/AudioSettingChecks.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

bool IsFiniteAudioSetting(float value, const char* setting, Object* owner)
{
    if (std::isfinite(value))
        return true;
    ErrorStringObject(FormatString("%s must be a finite number.", setting), owner);
    return false;
}
