/*
 * Owns one reference on each pass of a shader alternative and keeps a separate pass count beside
 * the list. Adding and expanding passes move both together, while IsUsable lowers only the count.
 * ExpandUsePasses has to run before IsUsable, because an entry still standing in for other passes
 * reports itself unsupported.
 */
#include "Runtime/Shaders/SubShader.h"

#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/UsePass.h"
#include "Runtime/Utilities/AsciiStrings.h"

namespace
{
bool IsShadowPass(const ShaderPass& pass)
{
    const ShaderTagMap& tags = pass.GetTags();
    const auto it = tags.find("LIGHTMODE");
    if (it == tags.end())
        return false;
    return StrICmp(it->second, "SHADOWCASTER") == 0 || StrICmp(it->second, "SHADOWCOLLECTOR") == 0;
}
} // namespace

SubShader::SubShader(const SubShader& other)
    : ShaderState(other)
    , m_HasUsePassEntries(other.m_HasUsePassEntries)
{
    m_Passes.reserve(other.m_Passes.size());
    for (const ShaderPass* pass : other.m_Passes)
        m_Passes.push_back(pass->Clone());
    // Counted afresh: a count the source lowered in IsUsable is not carried over, so the copy
    // needs its own IsUsable call.
    m_PassCount = static_cast<int>(m_Passes.size());
}

SubShader::~SubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(ShaderPass* pass)
{
    m_Passes.push_back(pass);
    ++m_PassCount;
}

void SubShader::AddUsePassEntry(UsePassEntry* entry)
{
    AddPass(entry);
    m_HasUsePassEntries = true;
}

void SubShader::CollectChannelBindings(ChannelBinding& target, bool flag)
{
    // Emptied first so that a second call does not keep bindings from the first.
    m_Channels.Clear();
    for (ShaderPass* pass : m_Passes)
        pass->CollectChannelBindings(m_Channels, flag);
    target.MergeFrom(m_Channels);
}

bool SubShader::IsUsable()
{
    for (ShaderPass* pass : m_Passes)
    {
        if (pass->IsPassSupported())
            continue;
        if (!IsShadowPass(*pass))
            return false;
        --m_PassCount;
    }
    return true;
}

void SubShader::ExpandUsePasses(std::vector<InstanceID>& dependencies)
{
    if (!m_HasUsePassEntries)
        return;
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        std::vector<ShaderPass*> resolved;
        if (!m_Passes[i]->ResolveUsePass(resolved, dependencies) || resolved.empty())
            continue;
        m_Passes[i]->Release();
        m_Passes.erase(m_Passes.begin() + static_cast<std::ptrdiff_t>(i));
        m_Passes.insert(m_Passes.begin() + static_cast<std::ptrdiff_t>(i), resolved.begin(), resolved.end());
        m_PassCount += static_cast<int>(resolved.size()) - 1;
        // For A, U, B with U giving two passes, the count goes from 3 to 4 and i from 1 to 2; the
        // loop then moves on to 3, which is B, so the inserted passes are not resolved again.
        i += resolved.size() - 1;
    }
}

void SubShader::FindPassesByName(const std::string& name, std::vector<ShaderPass*>& outPasses) const
{
    for (ShaderPass* pass : m_Passes)
    {
        if (pass->GetName() == name)
            outPasses.push_back(pass);
    }
}
