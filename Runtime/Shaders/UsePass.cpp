/*
 * Resolves a use-pass entry into counted references to passes of another shader, looked up by
 * name. The references forward to those passes and keep them alive for as long as they exist
 * themselves.
 */
#include "Runtime/Shaders/UsePass.h"

#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/SubShader.h"

bool UsePassEntry::ResolveUsePass(std::vector<ShaderPass*>& outPasses, std::vector<InstanceID>& dependencies)
{
    // "A/B/SHADOW" gives shader "A/B" and pass "SHADOW".
    const size_t slash = m_Text.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        ReportMirolexError("UsePass: unable to separate shader/passname part in '" + m_Text + "'", -1);
        return false;
    }
    const ShaderLookupResult found = FindShaderAndParse(std::string_view(m_Text).substr(0, slash));
    if (found.shader == nullptr)
        return false;
    // Recorded before matching, so the shader is a dependency even if no pass fits.
    if (found.instance != 0)
        dependencies.push_back(found.instance);

    outPasses.clear();
    if (!found.shader->GetSubShaders().empty())
        found.shader->GetSubShaders()[0]->FindPassesByName(m_Text.substr(slash + 1), outPasses);
    // The pointers found are only borrowed; each is swapped for a PassReference holding its own
    // count.
    for (ShaderPass*& pass : outPasses)
        pass = new PassReference(*pass);
    return true;
}

PassReference::PassReference(ShaderPass& pass)
    : m_Pass(pass)
{
    m_Pass.AddRef();
}

PassReference::~PassReference()
{
    m_Pass.Release();
}
