/*
 * Holds input as three bit sets over key codes, beside axis readings, movement and typed text.
 * SetKeyState derives the went-down and went-up bits by comparing each report with the held bit,
 * and the queries read those bits until EndFrame clears them. A frame therefore has to run as
 * reports, then reads, then EndFrame.
 */
#include "Runtime/Input/InputState.h"

namespace
{
bool AnyBitSet(const DynamicBitSet& bits)
{
    // Whole words can be tested because SetKeyState sets no bit from kKeyCodeCount up.
    const uint32_t* words = bits.GetWords();
    for (size_t i = 0; i < bits.GetWordCount(); ++i)
    {
        if (words[i] != 0)
            return true;
    }
    return false;
}
} // namespace

InputState::InputState()
{
    m_Held.Init(kKeyCodeCount);
    m_WentDown.Init(kKeyCodeCount);
    m_WentUp.Init(kKeyCodeCount);
}

void InputState::SetKeyState(KeyCode key, bool down)
{
    // An axis with an empty key field asks for key 0; marking it would fire
    // every such axis.
    if (key == kNoKey || key >= kKeyCodeCount)
        return;
    // Read before Assign overwrites it, since both marks record a change of this bit.
    const bool held = m_Held.Test(key);
    if (down && !held)
        m_WentDown.Set(key);
    if (!down && held)
        m_WentUp.Set(key);
    m_Held.Assign(key, down);
}

bool InputState::AnyKeyHeld() const
{
    return AnyBitSet(m_Held) || AnyBitSet(m_WentDown);
}

bool InputState::GetAnyKeyDown() const
{
    return AnyBitSet(m_WentDown);
}

KeyCode InputState::GetFirstKeyDown() const
{
    for (KeyCode key = 0; key < kKeyCodeCount; ++key)
    {
        // Moves the loop variable itself from 330 to 350, so the test below already sees the
        // numbered code.
        if (key == kFirstJoystickButton)
            key = kFirstNumberedJoystickButton;
        if (m_WentDown.Test(key))
            return key;
    }
    return kNoKey;
}

void InputState::SetJoystickAxis(int row, int column, float value)
{
    if (column < 0 || column >= kJoystickAxesPerJoystick)
        return;
    if (row >= 0 && row < kJoystickRowCount)
        m_JoystickAxes[row][column] = value;
    // The latest report wins, not the largest: 0.5 from row 2 followed by 0 from row 3 leaves row
    // 0 at 0.
    m_JoystickAxes[0][column] = value;
}

float InputState::GetJoystickAxis(int row, int column) const
{
    if (row < 0 || row >= kJoystickRowCount || column < 0 || column >= kJoystickAxesPerJoystick)
        return 0.0f;
    return m_JoystickAxes[row][column];
}

void InputState::AddTypedCharacter(uint16_t character)
{
    const uint16_t normalized = NormalizeTypedCharacter(character);
    // The cast drops no bits, as a normalised character is at most 255.
    if (normalized != 0)
        m_InputString.push_back(static_cast<char>(normalized));
}

void InputState::EndFrame()
{
    m_WentDown.Init(kKeyCodeCount);
    m_WentUp.Init(kKeyCodeCount);
    m_MouseDelta = Vector3f{};
    m_WindowMovement = Vector2f{};
    m_InputString.clear();
}

void InputState::Reset()
{
    m_Held.Init(kKeyCodeCount);
    m_WentDown.Init(kKeyCodeCount);
    m_WentUp.Init(kKeyCodeCount);
    m_JoystickAxes = {};
    m_MouseDelta = Vector3f{};
    m_WindowMovement = Vector2f{};
}

uint16_t NormalizeTypedCharacter(uint16_t character)
{
    if (character > 255)
        return 0;
    if (character == 3 || character == 13)
        return 10;
    if (character == 127)
        return 8;
    return character;
}
