/*
 * Keeps the list of named axes, fills it with defaults, advances it once a frame and answers
 * queries by name. Names need not be unique: the defaults hold "Horizontal" once for keys and once
 * for a joystick, and a query combines the entries that match. Axis queries return what the last
 * Update computed from m_State, so the devices' reports have to arrive before it. Button queries
 * test the keys in m_State directly and do not depend on Update.
 */
#include "Runtime/Input/InputManager.h"

#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "Runtime/Serialize/SerializedClass.h"

#include <cmath>

KORVA_IMPLEMENT_CLASS(InputManager);

// Only the axis list is stored; m_State stays a run-time matter.
template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes", kFieldFlagSetting);
}
KORVA_IMPLEMENT_TRANSFER(InputManager);

namespace
{
// Four keys, slow to rise and fall, snapping back on reversal.
InputAxis KeyAxisPreset(const char* name, const char* positive, const char* negative, const char* altPositive,
                        const char* altNegative)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.m_PositiveButton = KeyNameToCode(positive);
    axis.m_NegativeButton = KeyNameToCode(negative);
    axis.m_AltPositiveButton = KeyNameToCode(altPositive);
    axis.m_AltNegativeButton = KeyNameToCode(altNegative);
    // At 3 units per second a held key takes a third of a second to go from 0 to 1, and as long to
    // fall back after release.
    axis.m_Gravity = 3.0f;
    axis.m_Sensitivity = 3.0f;
    axis.m_Snap = true;
    axis.m_Type = kKeyOrMouseButton;
    return axis;
}

// A button jumps to 1 and back to 0 within a frame.
InputAxis ButtonPreset(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.m_PositiveButton = KeyNameToCode(positive);
    axis.m_AltPositiveButton = KeyNameToCode(altPositive);
    // One frame of 1 ms or more covers the full range: 1000 * 0.016 is 16, which Update limits to
    // 1.
    axis.m_Gravity = 1000.0f;
    axis.m_Sensitivity = 1000.0f;
    axis.m_Snap = false;
    axis.m_Type = kKeyOrMouseButton;
    return axis;
}

InputAxis MovementPreset(const char* name, InputAxisType type, int32_t axisNumber)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.m_Type = type;
    axis.m_Axis = axisNumber;
    // Movement axes do not pass through the dead zone, so only the sensitivity shapes their value.
    axis.m_Dead = 0.0f;
    axis.m_Sensitivity = 0.1f;
    return axis;
}

InputAxis JoystickAxisPreset(const char* name, int32_t axisNumber, bool invert)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.m_Type = kJoystickAxis;
    axis.m_Axis = axisNumber;
    // m_JoyNum keeps its default of 0, so any joystick drives the axis. Readings within 0.19 of
    // the centre count as 0.
    axis.m_Dead = 0.19f;
    axis.m_Sensitivity = 1.0f;
    axis.m_Gravity = 0.0f;
    axis.m_Snap = false;
    axis.m_Invert = invert;
    return axis;
}

// An exact comparison, case included.
bool HasName(const InputAxis& axis, std::string_view name)
{
    return axis.m_Name == name;
}
} // namespace

InputManager::InputManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    // The key names come first, because the presets in Reset turn names into key codes.
    BuildKeyNameTable();
    Reset();
}

void InputManager::ResetToDefaults()
{
    // Reset appends, so without the clear the defaults would stand in the list twice.
    m_Axes.clear();
    Reset();
}

void InputManager::Reset()
{
    // 17 is the number of axes added below; keep it in step with them.
    m_Axes.reserve(m_Axes.size() + 17);
    m_Axes.push_back(KeyAxisPreset("Horizontal", "right", "left", "d", "a"));
    m_Axes.push_back(KeyAxisPreset("Vertical", "up", "down", "w", "s"));
    m_Axes.push_back(ButtonPreset("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(ButtonPreset("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(ButtonPreset("Fire3", "left cmd", "mouse 2"));
    m_Axes.push_back(ButtonPreset("Jump", "space", ""));
    m_Axes.push_back(MovementPreset("Mouse X", kMouseMovement, 0));
    m_Axes.push_back(MovementPreset("Mouse Y", kMouseMovement, 1));
    m_Axes.push_back(MovementPreset("Mouse ScrollWheel", kMouseMovement, 2));
    m_Axes.push_back(MovementPreset("Window Shake X", kWindowMovement, 0));
    m_Axes.push_back(MovementPreset("Window Shake Y", kWindowMovement, 1));
    // These share their names with the key axes above, so a player can use either device without a
    // setting.
    m_Axes.push_back(JoystickAxisPreset("Horizontal", 0, false));
    m_Axes.push_back(JoystickAxisPreset("Vertical", 1, true));
    m_Axes.push_back(ButtonPreset("Fire1", "joystick button 0", ""));
    m_Axes.push_back(ButtonPreset("Fire2", "joystick button 1", ""));
    m_Axes.push_back(ButtonPreset("Fire3", "joystick button 2", ""));
    m_Axes.push_back(ButtonPreset("Jump", "joystick button 3", ""));
}

float InputManager::GetAxis(std::string_view name) const
{
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        // Magnitudes are compared but the signed value is kept: 0.4 from the keys and -0.7 from a
        // joystick give -0.7.
        if (HasName(axis, name) && std::fabs(axis.m_Value) > std::fabs(best))
            best = axis.m_Value;
    }
    return best;
}

float InputManager::GetAxisRaw(std::string_view name) const
{
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        // A held key counts as a full 1 or -1 here, so it outweighs a joystick that is only partly
        // tilted.
        const float raw = axis.GetRawValue();
        if (HasName(axis, name) && std::fabs(raw) > std::fabs(best))
            best = raw;
    }
    return best;
}

// Stops at the first key that passes. Unset keys are handed to keyTest as kNoKey, so it has to
// answer false for that code.
template <class Predicate>
bool InputManager::AnyKeyOfAxes(std::string_view name, bool keyAxesOnly, Predicate keyTest) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (!HasName(axis, name) || (keyAxesOnly && axis.m_Type != kKeyOrMouseButton))
            continue;
        if (keyTest(axis.m_PositiveButton) || keyTest(axis.m_NegativeButton) || keyTest(axis.m_AltPositiveButton) ||
            keyTest(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

bool InputManager::GetButton(std::string_view name) const
{
    // Keys set on a mouse, window or joystick axis count here too, unlike in the two queries
    // below.
    return AnyKeyOfAxes(name, false, [this](KeyCode key) { return m_State.GetKey(key); });
}

bool InputManager::GetButtonDown(std::string_view name) const
{
    // Each key is tested on its own: pressing a second key of a button that is already held
    // reports down again.
    return AnyKeyOfAxes(name, true, [this](KeyCode key) { return m_State.GetKeyDown(key); });
}

bool InputManager::GetButtonUp(std::string_view name) const
{
    // Likewise, releasing one of two held keys reports up while GetButton still answers true.
    return AnyKeyOfAxes(name, true, [this](KeyCode key) { return m_State.GetKeyUp(key); });
}

void InputManager::Update(float deltaTime)
{
    for (InputAxis& axis : m_Axes)
        axis.Update(m_State, deltaTime);
}

void InputManager::ResetInputState()
{
    // Clearing the keys alone would not be enough: a key axis would glide back by its gravity, and
    // one without gravity would keep its value.
    for (InputAxis& axis : m_Axes)
    {
        axis.m_Value = 0.0f;
        axis.m_RawValue = 0.0f;
    }
    m_State.Reset();
}

InputManager* GetInputManager()
{
    // Looked up on each call, so the answer follows whatever manager the slot holds at the time.
    return ObjectCast<InputManager>(GetManager(kInputManagerSlot));
}
