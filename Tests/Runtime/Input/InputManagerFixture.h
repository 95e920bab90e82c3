#pragma once

#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh input manager with the default axes, outside the manager table.
class InputManagerTest : public testing::Test
{
protected:
    InputManagerTest()
        : m_Manager(std::make_unique<InputManager>(kCreateObjectUnregistered))
    {
    }

    InputManager& Manager() { return *m_Manager; }
    InputState& State() { return m_Manager->GetState(); }
    // The axis at a position of the list.
    InputAxis& Axis(size_t index) { return m_Manager->GetAxes().at(index); }

private:
    std::unique_ptr<InputManager> m_Manager;
};
