#pragma once

#include "Runtime/Shaders/ShaderPass.h"

#include <string>

// "UsePass "Shader/PASSNAME"": stands in a sub-shader until the shader's
// sub-shaders are completed, then gives way to references to the named
// passes of the other shader. One that resolves to nothing draws nothing and
// counts as unsupported, which drops its sub-shader.
class UsePassEntry : public ShaderPass
{
public:
    explicit UsePassEntry(std::string text)
        : m_Text(std::move(text))
    {
    }

    bool ApplyPass() override { return false; }
    bool IsPassSupported() override { return false; }
    // Splits at the last "/": the shader is found (and parsed when pending)
    // by name, and every pass of its first sub-shader whose stored name
    // equals the rest is referenced. Pass names are stored in upper case,
    // so only an upper-case name can match.
    bool ResolveUsePass(std::vector<ShaderPass*>& outPasses, std::vector<InstanceID>& dependencies) override;
    ShaderPass* Clone() const override { return new UsePassEntry(m_Text); }

    const std::string& GetText() const { return m_Text; }

private:
    std::string m_Text;
};

// A counted reference to a pass of another shader, answering for it.
class PassReference : public ShaderPass
{
public:
    // Takes a new reference on pass.
    explicit PassReference(ShaderPass& pass);

    const ShaderTagMap& GetTags() const override { return m_Pass.GetTags(); }
    void CollectChannelBindings(ChannelBinding& target, bool flag) override
    {
        m_Pass.CollectChannelBindings(target, flag);
    }
    const ChannelBinding& GetChannels() const override { return m_Pass.GetChannels(); }
    int GetShadowVariantFlags() const override { return m_Pass.GetShadowVariantFlags(); }
    bool ApplyPass() override { return m_Pass.ApplyPass(); }
    bool ReadsPerObjectValues() const override { return m_Pass.ReadsPerObjectValues(); }
    // The support test runs on the reference's own fresh state.
    ShaderPass* Clone() const override { return new PassReference(m_Pass); }

    ShaderPass& GetReferencedPass() const { return m_Pass; }

protected:
    ~PassReference() override;

private:
    ShaderPass& m_Pass;
};
