#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicBitSet.h"

#include <array>
#include <cstdint>
#include <string>

// The raw input of the current frame: keys, mouse and joystick buttons by
// key code, mouse movement and position, joystick axis readings, the
// characters typed this frame and the quit request. The device layers write
// it before the frame, axes and scripts read it during the frame, and
// EndFrame clears what belongs to one frame only. Main thread only.
class InputState
{
public:
    InputState();

    // Records a device report for one key. Key 0 is no key and codes from
    // kKeyCodeCount up have no bit: both are ignored. A repeated down
    // report of a held key marks nothing new; a down and an up report in one
    // frame leave the key went-down and went-up but not held.
    void SetKeyState(KeyCode key, bool down);

    // Held, or went down this frame (a tap inside one frame still counts
    // as held for that frame). False for key 0 and codes out of range.
    bool GetKey(KeyCode key) const { return TestBit(m_Held, key) || TestBit(m_WentDown, key); }
    bool GetKeyDown(KeyCode key) const { return TestBit(m_WentDown, key); }
    bool GetKeyUp(KeyCode key) const { return TestBit(m_WentUp, key); }
    bool AnyKeyHeld() const;
    bool GetAnyKeyDown() const;
    // The lowest code that went down this frame, skipping the any-joystick
    // codes 330-349 so a joystick button is reported with its joystick's
    // own code; kNoKey when none did.
    KeyCode GetFirstKeyDown() const;

    // Row 0 is any joystick, rows 1-9 the joysticks; a reading written for
    // any row is also stored in row 0, so row 0 holds the last reading of
    // that axis number from any joystick. Out-of-range cells are not
    // written and read 0.
    void SetJoystickAxis(int row, int column, float value);
    float GetJoystickAxis(int row, int column) const;

    // x and y movement of this frame and the wheel movement in z.
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    // In pixels from the left and bottom edges of the player area; z is 0.
    Vector3f GetMousePosition() const { return {m_MousePosition.x, m_MousePosition.y, 0.0f}; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    // Nothing measures window motion here; axes read it as zero.
    const Vector2f& GetWindowMovement() const { return m_WindowMovement; }
    void SetWindowMovement(const Vector2f& movement) { m_WindowMovement = movement; }

    // Appends one typed character after NormalizeTypedCharacter; a result
    // of 0 appends nothing.
    void AddTypedCharacter(uint16_t character);
    const std::string& GetInputString() const { return m_InputString; }

    bool IsQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }

    // The end of a frame: went-down and went-up bits, mouse delta, window
    // movement and typed characters clear; held keys stay.
    void EndFrame();
    // Every key released without a report, joysticks centred, no movement.
    // The mouse position and this frame's typed characters stay.
    void Reset();

private:
    static bool TestBit(const DynamicBitSet& bits, KeyCode key) { return key < kKeyCodeCount && bits.Test(key); }

    DynamicBitSet m_Held;
    DynamicBitSet m_WentDown;
    DynamicBitSet m_WentUp;
    Vector3f m_MouseDelta{};
    Vector2f m_MousePosition{};
    Vector2f m_WindowMovement{};
    std::array<std::array<float, kJoystickAxesPerJoystick>, kJoystickRowCount> m_JoystickAxes{};
    std::string m_InputString;
    bool m_QuitRequested = false;
};

// The byte a typed character adds to the input string: Enter (13) and
// Ctrl+C (3) become a line feed, Delete (127) a backspace, and a code above
// 255 gives 0 (nothing is added).
uint16_t NormalizeTypedCharacter(uint16_t character);
