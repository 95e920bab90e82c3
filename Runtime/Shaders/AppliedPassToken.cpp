/*
 * Remembers which pass set-up was applied last and tells whether it still holds. Capture takes a
 * snapshot of the current state, and IsValid compares that snapshot with the state at the time of
 * the call.
 */
#include "Runtime/Shaders/AppliedPassToken.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderInputVersion.h"
#include "Runtime/Shaders/ShaderPass.h"

void AppliedPassToken::Capture()
{
    const ShaderPass* pass = GetCurrentShaderPass();
    if (pass == nullptr || pass->ReadsPerObjectValues() || !IsGfxDevice())
    {
        // A refused capture also drops the token from an earlier one.
        Invalidate();
        return;
    }
    m_Pass = pass;
    m_Sheet = GetCurrentPropertySheet();
    m_Shader = GetLastSetShader();
    m_SubShader = GetLastSetSubShaderIndex();
    m_Material = GetLastSetPass().material;
    m_InputVersion = GetShaderInputVersion();
    m_DeviceVersion = GetGfxDevice().GetPassStateVersion();
}

bool AppliedPassToken::IsValid() const
{
    // The null test comes first, so an invalidated token does not match when no pass is current.
    // IsGfxDevice has to precede GetGfxDevice.
    return m_Pass != nullptr && m_Pass == GetCurrentShaderPass() && m_Sheet == GetCurrentPropertySheet() &&
           m_Shader == GetLastSetShader() && m_SubShader == GetLastSetSubShaderIndex() &&
           m_Material == GetLastSetPass().material && m_InputVersion == GetShaderInputVersion() && IsGfxDevice() &&
           m_DeviceVersion == GetGfxDevice().GetPassStateVersion();
}
