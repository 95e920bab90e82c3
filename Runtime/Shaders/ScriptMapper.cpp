/*
 * Finds shaders by name for lookups from scripts and from other shaders, and hands out their
 * parsed form. A name is tried in the registry as given, then once more through the table of old
 * built-in names. FindShaderInRegistry joins both steps with parsing on demand and refuses a
 * shader that is in the middle of its own parse.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Shaders/IntShader.h"

#include <iterator>

KORVA_IMPLEMENT_CLASS(ScriptMapper);

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders", kFieldFlagNotCollected);
    transfer.Transfer(m_ShaderIncludes, "m_ShaderIncludes", kFieldFlagNotCollected);
}
KORVA_IMPLEMENT_TRANSFER(ScriptMapper);

namespace
{
struct LegacyShaderName
{
    std::string_view oldName;
    const char* currentName;
};

// Names the built-in shaders had before; several begin with one space.
constexpr LegacyShaderName kLegacyShaderNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Diffuse Fast"},
    {" Decal", "Decal"},
};
// Adding or dropping a row means changing this count too, or the build stops.
static_assert(std::size(kLegacyShaderNames) == 30);

} // namespace

// Compares the whole string, leading space and letter case included: " Glossy" gives "Specular",
// while "Glossy" gives null.
const char* GetCurrentNameOfLegacyShader(std::string_view oldName)
{
    for (const LegacyShaderName& legacy : kLegacyShaderNames)
    {
        if (legacy.oldName == oldName)
            return legacy.currentName;
    }
    return nullptr;
}

// The registered name goes first, so a shader that really bears an old name wins over the
// translation. With nothing registered as "Alpha/Glossy", the second search is for
// "Transparent/Specular".
Shader* ScriptMapper::FindShaderByName(std::string_view name) const
{
    if (Shader* shader = m_Shaders.FindByName(name))
        return shader;
    const char* currentName = GetCurrentNameOfLegacyShader(name);
    return currentName != nullptr ? m_Shaders.FindByName(currentName) : nullptr;
}

bool ScriptMapper::RemoveShader(const Shader* shader)
{
    return m_Shaders.Remove(shader != nullptr ? shader->GetInstanceID() : 0);
}

ScriptMapper* GetScriptMapper()
{
    return ObjectCast<ScriptMapper>(GetManager(kScriptMapperSlot));
}

ShaderLookupResult FindShaderInRegistry(std::string_view name)
{
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShaderByName(name) : nullptr;
    // Suppose A falls back on B and B on A: while A parses, B's lookup of A ends here with an
    // empty result, so B finishes without it. ParseIfNeeded would be no help, as it returns at
    // once for A, whose parsed shader is null during the parse.
    if (shader == nullptr || shader->IsParsing())
        return {};
    shader->ParseIfNeeded();
    return {shader->GetParsedShader(), shader->GetInstanceID()};
}
