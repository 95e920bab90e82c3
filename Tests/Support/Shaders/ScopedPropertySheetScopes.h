#pragma once

#include "Runtime/Shaders/PropertySheetScopes.h"

// Links the property sheets to the device while it lives, as the player's
// wiring does at start-up, and puts back the reader that was there before.
class ScopedPropertySheetScopes
{
public:
    ScopedPropertySheetScopes()
        : m_Previous(GetShaderPropertyScopes())
    {
        SetShaderPropertyScopes(&GetPropertySheetScopes());
    }
    ~ScopedPropertySheetScopes() { SetShaderPropertyScopes(&m_Previous); }
    ScopedPropertySheetScopes(const ScopedPropertySheetScopes&) = delete;
    ScopedPropertySheetScopes& operator=(const ScopedPropertySheetScopes&) = delete;

private:
    const ShaderPropertyScopes& m_Previous;
};
