#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"
#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

#include <cstdint>
#include <string>

class InputState;

// What an axis reads.
enum InputAxisType : int32_t
{
    // The four key fields: keyboard keys, mouse and joystick buttons.
    kKeyOrMouseButton = 0,
    // The mouse delta: "axis" 0 x, 1 y, anything else the wheel.
    kMouseMovement = 1,
    // The joystick reading at ("joyNum", "axis").
    kJoystickAxis = 2,
    // The window movement: "axis" 0 x, anything else y.
    kWindowMovement = 3,
};

// One named virtual axis or button of the input manager. Several axes may
// share a name; queries by name combine them. Stored with its keys as key
// names; value and rawValue live only at run time. A plain value, copied
// with its strings.
struct InputAxis
{
    std::string m_Name;
    // Shown for the positive and negative directions in the start-up
    // dialog's input list.
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    KeyCode m_PositiveButton = kNoKey;
    KeyCode m_NegativeButton = kNoKey;
    KeyCode m_AltPositiveButton = kNoKey;
    KeyCode m_AltNegativeButton = kNoKey;
    // Joystick row read by a joystick axis: 0 any joystick, 1-9 that one.
    int32_t m_JoyNum = 0;
    // An InputAxisType as stored; an unknown value leaves the axis idle.
    int32_t m_Type = kKeyOrMouseButton;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    // Which movement or joystick axis is read.
    int32_t m_Axis = 0;
    // Units per second at which a key axis returns to 0 with no key held.
    float m_Gravity = 0.0f;
    // Dead zone of a joystick axis.
    float m_Dead = 0.001f;
    // Units per second for keys; a scale factor for movement and joysticks.
    float m_Sensitivity = 0.1f;
    // A key axis jumps to 0 first when the opposite key is pressed.
    bool m_Snap = false;
    // The axis reports negated values.
    bool m_Invert = false;

    static const char* GetTypeString() { return "InputAxis"; }
    // Strings, floats, bools and ints of one stored axis with empty names.
    static constexpr int kMinimumStreamSize = 7 * 4 + 3 * 4 + 4 + 3 * 4;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Moves value and rawValue on by one frame of deltaTime seconds.
    void Update(const InputState& state, float deltaTime);
    // Key axes return to 0 at "gravity" units per second, never past it.
    void ApplyGravity(float deltaTime);
    // The unsmoothed reading of a key axis; every other type reports its
    // value (already scaled and, for joysticks, dead-zoned).
    float GetRawValue() const { return m_Type == kKeyOrMouseButton ? m_RawValue : m_Value; }

    bool HasNegativeKey() const { return m_NegativeButton != kNoKey || m_AltNegativeButton != kNoKey; }
    // The text shown for one direction in the start-up dialog.
    std::string GetDescription(bool negative) const;
};

// Keys are stored by name. The name starts from the current key, so a reader
// by field name that finds no such field keeps the key; a stored name that
// is not a key reads as no key.
template <class TransferFunction>
void TransferKeyAsName(TransferFunction& transfer, KeyCode& key, const char* name, FieldMetaFlags flags)
{
    std::string keyName = KeyCodeToName(key);
    transfer.Transfer(keyName, name, flags);
    if constexpr (TransferFunction::IsReading())
        key = KeyNameToCode(keyName);
}

// Defined here so every transfer kind, present and future, instantiates it
// through the manager's routine.
template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.DeclareVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyAsName(transfer, m_NegativeButton, "negativeButton", kFieldFlagSetting);
    TransferKeyAsName(transfer, m_PositiveButton, "positiveButton", kFieldFlagSetting);
    TransferKeyAsName(transfer, m_AltNegativeButton, "altNegativeButton", kFieldFlagsNone);
    TransferKeyAsName(transfer, m_AltPositiveButton, "altPositiveButton", kFieldFlagsNone);
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", kFieldFlagSetting);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.AlignTo4();
    // Stored as "int" rather than the usual "SInt32".
    transfer.TransferWithTypeName(m_Type, "type", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_Axis, "axis", "int");
    transfer.TransferWithTypeName(m_JoyNum, "joyNum", "int");
}
