#pragma once

#include "PlatformDependent/InputDevices/InputSink.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputState.h"

#include <string_view>
#include <vector>

// The global manager of slot 1: the game's named axes and buttons ("Horizontal",
// "Fire1", ...) in stored order, and the raw input they read. Queries by
// name walk the list; a name that no axis has answers 0 or false and logs
// nothing. The input devices write the raw input through its sink. Main
// thread only.
class InputManager : public GlobalGameManager, public InputSink
{
    KORVA_SERIALIZED_CLASS(InputManager, GlobalGameManager)
public:
    // Starts with the default axes and a clear input state.
    explicit InputManager(ObjectCreationMode mode);
    ~InputManager() override = default;

    // Back to the default axes.
    void ResetToDefaults() override;
    // Appends the default axes; the list is expected to be empty.
    void Reset();

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    InputState& GetState() { return m_State; }
    const InputState& GetState() const { return m_State; }

    // Of the axes with this name, the value of largest magnitude; the
    // earlier axis wins a tie.
    float GetAxis(std::string_view name) const;
    // The same over the raw values.
    float GetAxisRaw(std::string_view name) const;
    // Any key of any axis with this name is held.
    bool GetButton(std::string_view name) const;
    // Any key of a key axis with this name went down (up) this frame.
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // The input step of a frame: every axis in list order moves on by
    // deltaTime seconds.
    void Update(float deltaTime);
    // The last step of a frame, after present.
    void EndFrame() { m_State.EndFrame(); }
    // Every axis back to 0 and every key, joystick and movement cleared
    // (pause, level loads, a script's reset of the axes).
    void ResetInputState() override;

    // The devices' reports, into this frame's state.
    void SetKeyState(KeyCode key, bool down) override { m_State.SetKeyState(key, down); }
    void AddTypedCharacter(uint16_t character) override { m_State.AddTypedCharacter(character); }
    void SetMousePosition(float x, float y) override { m_State.SetMousePosition({x, y}); }
    void SetMouseDelta(float x, float y, float wheel) override { m_State.SetMouseDelta({x, y, wheel}); }
    void SetJoystickAxis(int row, int column, float value) override { m_State.SetJoystickAxis(row, column, value); }

private:
    template <class Predicate> bool AnyKeyOfAxes(std::string_view name, bool keyAxesOnly, Predicate keyTest) const;

    std::vector<InputAxis> m_Axes;
    InputState m_State;
};

// The loaded input manager, null before "mainData" provides one.
InputManager* GetInputManager();
