#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputState.h"

#include <string_view>
#include <vector>

// The global manager of slot 1: the game's named axes and buttons ("Horizontal",
// "Fire1", ...) in stored order, and the raw input they read. Queries by
// name walk the list; a name that no axis has answers 0 or false and logs
// nothing. Main thread only.
class InputManager : public GlobalGameManager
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
    void ResetInputState();

private:
    template <class Predicate> bool AnyKeyOfAxes(std::string_view name, bool keyAxesOnly, Predicate keyTest) const;

    std::vector<InputAxis> m_Axes;
    InputState m_State;
};

// The loaded input manager, null before "mainData" provides one.
InputManager* GetInputManager();
