#pragma once

#include <cstdint>

class Material;
class PropertySheet;
class Shader;
class ShaderPass;

// A cache-validity token for the pass set up last: a caller about to set the
// same pass up with the same sheet again can skip it while the token is
// valid. Captured right after a pass was applied, it stays valid while that
// pass and sheet (and the shader, sub-shader and material last set) are still
// current, no value a pass may read changed since (GetShaderInputVersion) and
// nothing touched the device state a pass sets
// (GfxDevice::GetPassStateVersion). A pass that reads per-object values never
// gives a valid token: those change between objects without anyone saying so.
// Main thread only.
class AppliedPassToken
{
public:
    // Records the current pass and sheet as set up now.
    void Capture();
    void Invalidate() { m_Pass = nullptr; }
    bool IsValid() const;

private:
    const ShaderPass* m_Pass = nullptr;
    const PropertySheet* m_Sheet = nullptr;
    // What the pass's drawing code reads of the set-up besides the pass.
    const Shader* m_Shader = nullptr;
    int m_SubShader = 0;
    const Material* m_Material = nullptr;
    uint64_t m_InputVersion = 0;
    uint64_t m_DeviceVersion = 0;
};
