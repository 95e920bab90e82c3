/*
 * Remembers the state a pass was set up with, so that a later caller can ask whether it is still
 * current. Take copies the pass, sheet, shader, material and version counts; Holds compares them
 * with the present ones, and one difference makes it false.
 */
#include "Runtime/Shaders/PassSetupNote.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderInputVersion.h"
#include "Runtime/Shaders/ShaderPass.h"

void PassSetupNote::Take()
{
    const ShaderPass* pass = GetCurrentShaderPass();
    // SetMatrixRows writes per-object values without counting a change, so the version compare
    // could not notice them.
    if (pass == nullptr || pass->ReadsPerObjectValues() || !IsGfxDevice())
    {
        Forget();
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

bool PassSetupNote::Holds() const
{
    // The null test comes first because an empty note would otherwise match when no pass is
    // current.
    return m_Pass != nullptr && m_Pass == GetCurrentShaderPass() && m_Sheet == GetCurrentPropertySheet() &&
           m_Shader == GetLastSetShader() && m_SubShader == GetLastSetSubShaderIndex() &&
           m_Material == GetLastSetPass().material && m_InputVersion == GetShaderInputVersion() && IsGfxDevice() &&
           m_DeviceVersion == GetGfxDevice().GetPassStateVersion();
}
