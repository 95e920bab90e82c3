/*
 * Answers the device's property lookups from maps that a test fills, and appends each texture
 * request to a list that the test reads back. Construction installs the object as the current
 * reader and destruction reinstates the one it found, so nested instances must end in the reverse
 * order of their creation.
 */
#pragma once

#include "Runtime/GfxDevice/ShaderPropertyScopes.h"

#include <map>
#include <vector>

// A property-scope reader with values a test sets, which records the
// textures the device asks it to bind. It is the device's reader while it
// lives; the one before comes back after.
class FakeShaderPropertyScopes final : public ShaderPropertyScopes
{
public:
    struct AppliedTexture
    {
        FastPropertyName texture;
        FastPropertyName matrix;
        int unit;
        bool operator==(const AppliedTexture&) const = default;
    };

    // The current reader is taken in the initialiser list, before the body replaces it; the other
    // way round the object would remember itself.
    FakeShaderPropertyScopes()
        : m_Previous(GetShaderPropertyScopes())
    {
        SetShaderPropertyScopes(this);
    }
    ~FakeShaderPropertyScopes() override { SetShaderPropertyScopes(&m_Previous); }
    FakeShaderPropertyScopes(const FakeShaderPropertyScopes&) = delete;
    FakeShaderPropertyScopes& operator=(const FakeShaderPropertyScopes&) = delete;

    bool HasCurrentSheet() const override { return currentSheet; }
    float FindFloat(FastPropertyName name) const override
    {
        const auto found = floats.find(name);
        return found != floats.end() ? found->second : 0.0f;
    }
    Vector4f FindVector(FastPropertyName name) const override
    {
        const auto found = vectors.find(name);
        return found != vectors.end() ? found->second : Vector4f{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const Matrix4x4f& FindMatrix(FastPropertyName) const override { return kIdentityMatrix4x4f; }
    void ApplyTexture(FastPropertyName texture, FastPropertyName matrix, int unit) const override
    {
        applied.push_back({texture, matrix, unit});
    }
    TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName) const override { return textureInfo; }

    bool currentSheet = true;
    std::map<FastPropertyName, float> floats;
    std::map<FastPropertyName, Vector4f> vectors;
    TexturePropertyInfo textureInfo{kTexDim2D, kTexGenNone};
    // Mutable because ApplyTexture is const in the interface yet has to record its call.
    mutable std::vector<AppliedTexture> applied;

private:
    // A reference, not a copy, so the earlier reader must outlive this object.
    const ShaderPropertyScopes& m_Previous;
};
