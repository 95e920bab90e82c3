#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

// What the device reads from the shader property scopes while it sets a pass
// up: values by interned name, resolved through the current sheet and the
// global scopes, and the textures they name. The property sheets live above
// the device (they hold textures), so they answer through this reader; the
// shader side installs its own when the engine's libraries are linked in.
// Main thread only.
class ShaderPropertyScopes
{
public:
    virtual ~ShaderPropertyScopes() = default;

    // False while no shader is current: property-backed numbers are 0 then.
    virtual bool HasCurrentSheet() const = 0;
    // Found nowhere: 0, (0, 0, 0, 0) and the identity.
    virtual float FindFloat(FastPropertyName name) const = 0;
    virtual Vector4f FindVector(FastPropertyName name) const = 0;
    virtual const Matrix4x4f& FindMatrix(FastPropertyName name) const = 0;
    // Binds what the texture property resolves to on the unit; a valid matrix
    // property replaces the texture's own matrix from now on.
    virtual void ApplyTexture(FastPropertyName texture, FastPropertyName matrix, int unit) const = 0;
    virtual TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName name) const = 0;
};

// Null puts back the reader that finds nothing and binds nothing, which is
// what a device used without shaders sees.
void SetShaderPropertyScopes(const ShaderPropertyScopes* scopes);
const ShaderPropertyScopes& GetShaderPropertyScopes();
