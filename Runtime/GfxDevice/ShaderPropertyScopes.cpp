/*
 * Keeps one pointer to the reader that answers property lookups, with a built-in reader of fixed
 * empty answers behind it. The pointer is never null, so the returned reference needs no check.
 */
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"

namespace
{
class NoShaderPropertyScopes final : public ShaderPropertyScopes
{
public:
    constexpr NoShaderPropertyScopes() = default;

    bool HasCurrentSheet() const override { return false; }
    float FindFloat(FastPropertyName) const override { return 0.0f; }
    Vector4f FindVector(FastPropertyName) const override { return Vector4f{0.0f, 0.0f, 0.0f, 0.0f}; }
    const Matrix4x4f& FindMatrix(FastPropertyName) const override { return kIdentityMatrix4x4f; }
    void ApplyTexture(FastPropertyName, FastPropertyName, int) const override {}
    TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName) const override { return {}; }
};

// Both are initialized at compile time, so they are ready before constructors of static objects
// run.
constinit const NoShaderPropertyScopes s_NoScopes;
constinit const ShaderPropertyScopes* s_Scopes = &s_NoScopes;
} // namespace

void SetShaderPropertyScopes(const ShaderPropertyScopes* scopes)
{
    // Only the address is kept, so an installed reader must outlive its use here.
    s_Scopes = scopes != nullptr ? scopes : &s_NoScopes;
}

const ShaderPropertyScopes& GetShaderPropertyScopes()
{
    return *s_Scopes;
}
