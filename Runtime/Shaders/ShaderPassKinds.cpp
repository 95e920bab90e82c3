#include "Runtime/Shaders/ShaderPassKinds.h"

namespace
{
FastPropertyName GrabTextureName()
{
    return FastPropertyName("_GrabTexture");
}
} // namespace

void TexturePass::CopyTexturePassPart(const TexturePass& source)
{
    CopyPassPart(source);
    m_BorderScale = source.m_BorderScale;
    m_TextureSize = source.m_TextureSize;
    m_TextureScale = source.m_TextureScale;
    m_TextureName = source.m_TextureName;
    m_TextureSlot = source.m_TextureSlot;
}

GrabPass::GrabPass()
{
    m_TextureName = GrabTextureName();
}

GrabPass::GrabPass(const ShaderState& state)
    : TexturePass(state)
{
    m_TextureName = GrabTextureName();
}

ShaderPass* GrabPass::Clone() const
{
    GrabPass* pass = new GrabPass(*static_cast<const ShaderState*>(this));
    pass->CopyTexturePassPart(*this);
    return pass;
}

OffscreenPass::OffscreenPass()
{
    m_TextureSlot = 1;
}

OffscreenPass::OffscreenPass(const ShaderState& state)
    : TexturePass(state)
{
    m_TextureSlot = 1;
}

ShaderPass* OffscreenPass::Clone() const
{
    OffscreenPass* pass = new OffscreenPass(*static_cast<const ShaderState*>(this));
    pass->CopyTexturePassPart(*this);
    pass->m_ClearColor = m_ClearColor;
    pass->m_ClearColorSet = m_ClearColorSet;
    pass->m_ClearDepth = m_ClearDepth;
    return pass;
}

ShaderPass* ScriptPass::Clone() const
{
    ScriptPass* pass = new ScriptPass(*static_cast<const ShaderState*>(this));
    pass->CopyPassPart(*this);
    pass->m_ScriptName = m_ScriptName;
    return pass;
}
