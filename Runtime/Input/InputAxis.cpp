/*
 * Turns one frame of raw input into the value an axis reports. Update picks the source by type:
 * held keys push a value that builds up from frame to frame, while mouse, window and joystick
 * readings replace it outright. ApplyGravity pulls a key value back towards 0, and DeadZoned
 * shapes a joystick reading. m_Value carries over between calls with inversion already applied, so
 * Update takes it off first and puts it back last.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputState.h"

#include <algorithm>

namespace
{
float DeadZoned(float v, float dead)
{
    if (v > 1.0f)
        return 1.0f;
    if (v < -1.0f)
        return -1.0f;
    if (-dead < v && v < dead)
        return 0.0f;
    // The part beyond the dead zone is stretched to start at 0 and still reach 1: with dead 0.2,
    // 0.6 gives 0.4 / 0.8 = 0.5.
    const float range = 1.0f - dead;
    // A dead zone of 1 leaves only full deflection, which 0 / 0 would
    // turn into NaN.
    if (range <= 0.0f)
        return v > 0.0f ? 1.0f : -1.0f;
    if (v > 0.0f)
        return (v - dead) / range;
    return -((-v - dead) / range);
}
} // namespace

void InputAxis::Update(const InputState& state, float deltaTime)
{
    // The stored value is the reported one; work on the unturned value.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kKeyOrMouseButton:
    {
        const bool positive = state.GetKey(m_PositiveButton) || state.GetKey(m_AltPositiveButton);
        const bool negative = state.GetKey(m_NegativeButton) || state.GetKey(m_AltNegativeButton);
        m_RawValue = 0.0f;
        // Opposite keys held together freeze the value where it is; gravity does not act either.
        if (positive && negative)
            break;
        // Without snap, -0.5 with both rates at 3 and a 0.1 s frame goes to -0.2, then to 0.1.
        if (positive)
        {
            // With snap, the frame that reverses only jumps to 0.
            if (m_Snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
                m_Value += m_Sensitivity * deltaTime;
            // Gravity speeds the crossing back through 0.
            if (m_Value < 0.0f)
                m_Value += m_Gravity * deltaTime;
            m_Value = std::min(m_Value, 1.0f);
            m_RawValue = 1.0f;
        }
        else if (negative)
        {
            if (m_Snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
                m_Value -= m_Sensitivity * deltaTime;
            if (m_Value > 0.0f)
                m_Value -= m_Gravity * deltaTime;
            m_Value = std::max(m_Value, -1.0f);
            m_RawValue = -1.0f;
        }
        else
        {
            ApplyGravity(deltaTime);
        }
        break;
    }
    case kMouseMovement:
    {
        const Vector3f& delta = state.GetMouseDelta();
        m_RawValue = m_Axis == 0 ? delta.x : m_Axis == 1 ? delta.y : delta.z;
        // A movement is already one frame's amount, so deltaTime does not scale it and nothing
        // limits it to 1.
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
        m_RawValue = state.GetJoystickAxis(m_JoyNum, m_Axis);
        m_Value = DeadZoned(m_RawValue * m_Sensitivity, m_Dead);
        break;
    case kWindowMovement:
    {
        const Vector2f& movement = state.GetWindowMovement();
        m_RawValue = m_Axis == 0 ? movement.x : movement.y;
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    default:
        break;
    }

    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

void InputAxis::ApplyGravity(float deltaTime)
{
    if (m_Gravity == 0.0f)
        return;
    if (m_Value > 0.0f)
    {
        m_Value -= m_Gravity * deltaTime;
        // Stops a large step at 0: 1 - 1000 * 0.02 would land on -19.
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += m_Gravity * deltaTime;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

std::string InputAxis::GetDescription(bool negative) const
{
    if (negative)
    {
        if (!m_DescriptiveNegativeName.empty())
            return m_DescriptiveNegativeName;
        return (m_DescriptiveName.empty() ? m_Name : m_DescriptiveName) + " (-)";
    }
    if (m_DescriptiveName.empty())
        return HasNegativeKey() ? m_Name + " (+)" : m_Name;
    // The sign is left off when the negative direction has its own name to tell the two apart.
    return HasNegativeKey() && m_DescriptiveNegativeName.empty() ? m_DescriptiveName + " (+)" : m_DescriptiveName;
}
