#pragma once

#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <gtest/gtest.h>

// A recording device reading the property sheets, and the shader globals (current sheet, global scopes,
// applied-state mask) empty before and after each test.
class ShaderTest : public testing::Test
{
protected:
    ShaderTest() { ResetGlobals(); }
    ~ShaderTest() override { ResetGlobals(); }

    static void ResetGlobals()
    {
        SetCurrentPropertySheet(nullptr);
        SetGlobalPropertySheet(0, nullptr);
        SetGlobalPropertySheet(1, nullptr);
        EnableAppliedStates(~0u);
    }

    ScopedRecordingDevice m_Device;
    ScopedPropertySheetScopes m_Scopes;
};
