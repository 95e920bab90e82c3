/*
 * Copies rebound buttons and joystick numbers from the player preferences into the axes the
 * manager hands out. The axis type decides which preferences are read, and the helpers write
 * through references straight into the axis fields.
 */
#include "Runtime/Input/InputOverrides.h"

#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/AsciiStrings.h"

#include <string>

namespace
{
void ApplyKeyOverride(const std::string& preference, KeyCode& key)
{
    const KeyCode stored = KeyNameToCode(PlayerPrefs::GetString(preference));
    // kNoKey leaves the button alone, so a stored text can replace a button but cannot clear one.
    if (stored != kNoKey)
        key = stored;
}

void ApplyNumberOverride(const std::string& preference, int32_t& field)
{
    const std::string stored = PlayerPrefs::GetString(preference);
    if (IsNumberString(stored))
        field = StringToInt(stored);
}
} // namespace

void ApplyStoredInputOverrides(InputManager& manager)
{
    for (InputAxis& axis : manager.GetAxes())
    {
        if (axis.m_Type == kKeyOrMouseButton)
        {
            // These texts join the axis name without a space, unlike the joystick ones: an axis
            // Fire reads "__Input Key PosFire" but "__Input Joystick Number Fire". Changing either
            // form would lose bindings already stored.
            ApplyKeyOverride("__Input Key Pos" + axis.m_Name, axis.m_PositiveButton);
            ApplyKeyOverride("__Input Key Neg" + axis.m_Name, axis.m_NegativeButton);
            ApplyKeyOverride("__Input Key Alt Pos" + axis.m_Name, axis.m_AltPositiveButton);
            ApplyKeyOverride("__Input Key Alt Neg" + axis.m_Name, axis.m_AltNegativeButton);
        }
        else if (axis.m_Type == kJoystickAxis)
        {
            ApplyNumberOverride("__Input Joystick Number " + axis.m_Name, axis.m_JoyNum);
            ApplyNumberOverride("__Input Joystick Axis " + axis.m_Name, axis.m_Axis);
        }
    }
}
