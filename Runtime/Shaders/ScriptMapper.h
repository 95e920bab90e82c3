#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/NameToObjectMap.h"
#include "Runtime/Shaders/Shader.h"

#include <string_view>

// The shader name registry (global manager, loaded from "mainData"): shaders
// by the name written in their text, for the scripts' shader lookup, for
// "Fallback" and for "UsePass". Old names of the built-in shaders still find
// their current ones. It also keeps the include texts, which the player only
// loads and saves. Main thread only.
class ScriptMapper final : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(ScriptMapper, GlobalGameManager)
public:
    // The shader registered under name; else, when name is one of the old
    // built-in names, the shader registered under its current name (never
    // translated twice); else null. May load the shader.
    Shader* FindShaderByName(std::string_view name) const;
    // Forgets a shader (null: id 0).
    bool RemoveShader(const Shader* shader);

    NameToObjectMap<Shader>& GetShaders() { return m_Shaders; }
    NameToObjectMap<TextAsset>& GetShaderIncludes() { return m_ShaderIncludes; }

private:
    NameToObjectMap<Shader> m_Shaders{*this};
    NameToObjectMap<TextAsset> m_ShaderIncludes{*this};
};

// The registry of the loaded "mainData"; null before it is loaded.
ScriptMapper* GetScriptMapper();

// The current name of an old built-in shader name (compared exactly, in
// table order); null for any other name.
const char* GetCurrentNameOfLegacyShader(std::string_view oldName);

// Answers FindShaderAndParse from the loaded registry, parsing the shader if
// needed (the shader lookup the wiring table installs). A shader whose parse
// is running is not found, so a fallback cycle ends.
ShaderLookupResult FindShaderInRegistry(std::string_view name);
