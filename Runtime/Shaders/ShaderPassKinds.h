#pragma once

#include "Runtime/Shaders/ShaderPass.h"

#include <string>

// The settings of the passes that render into a texture of their own. What
// they do while drawing comes with the render loop; the shader text fills
// these fields.
class TexturePass : public ShaderPass
{
public:
    using ShaderPass::ShaderPass;

    FloatOrProperty m_BorderScale;
    // 0: the size follows the target times m_TextureScale.
    int32_t m_TextureSize = 0;
    float m_TextureScale = 0.5f;
    FastPropertyName m_TextureName;
    int32_t m_TextureSlot = 0;

protected:
    void CopyTexturePassPart(const TexturePass& source);
};

// Copies what has been drawn so far into "_GrabTexture" (or its
// TextureName) for later passes.
class GrabPass : public TexturePass
{
public:
    GrabPass();
    explicit GrabPass(const ShaderState& state);
    ShaderPass* Clone() const override;
};

// Draws the object into its own texture and publishes it.
class OffscreenPass : public TexturePass
{
public:
    OffscreenPass();
    explicit OffscreenPass(const ShaderState& state);
    ShaderPass* Clone() const override;

    VectorOrProperty m_ClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_ClearColorSet = false;
    bool m_ClearDepth = false;
};

// A pass whose set-up a script class does.
class ScriptPass : public ShaderPass
{
public:
    using ShaderPass::ShaderPass;
    bool IsScriptPass() const override { return true; }
    ShaderPass* Clone() const override;

    std::string m_ScriptName;
};
