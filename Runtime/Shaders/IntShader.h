#pragma once

#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Shaders/ShaderStorage.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ProgramSet;
class PropertyDefinitionList;
class PropertySheet;
class ShaderState;
class SubShader;

// A sub-shader lives in its shader's storage; the pointer runs its destructor.
using SubShaderPtr = std::unique_ptr<SubShader, ShaderStorageDestroy>;

// A parsed shader text: its name, property definitions and the sheets built
// from them, its sub-shaders (from the most demanding to the most
// compatible), the program sets of its program blocks, and what follows from
// the sub-shader chosen for the level of detail: render queue and flags the
// render loop reads. Made by ParseMirolexShader; main thread only.
class IntShader
{
public:
    static constexpr int kDefaultRenderQueue = 2000;

    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    // A sub-shader in this shader's storage, starting as a copy of state.
    SubShaderPtr MakeSubShader(const ShaderState& state);
    void AddSubShader(SubShaderPtr subShader);
    // Where the parser makes this shader's passes.
    ShaderStorage& GetStorage() const { return *m_Storage; }
    void AddProgramSet(std::unique_ptr<ProgramSet> programs);
    // Merges the lists into the shader's own and rebuilds both sheets.
    void SetPropertyDefinitions(const PropertyDefinitionList& definitions,
                                const PropertyDefinitionList& staticDefinitions);

    // Takes the first sub-shader whose LOD is within the limit (the last one
    // when none is) and reads its queue, projector tag and pass flags.
    void ChooseSubShader();
    // -1 follows the global maximum.
    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const { return m_MaximumLOD; }

    // Appends the fallback's sub-shaders, expands use-passes, rebuilds the
    // sheets, drops the sub-shaders this hardware cannot run and collects
    // the channel bindings of the rest. Makes this the current shader.
    bool ResolveFallbacks();

    // A deep copy of the property sheet, for a material to start from.
    std::unique_ptr<PropertySheet> CopyPropertySheet() const;
    // The tag of the first sub-shader (or, with firstSubShaderOnly false, of
    // the first that has it); keys compare without case.
    std::string GetTag(const std::string& key, bool firstSubShaderOnly, const std::string& defaultValue) const;

    void SetName(std::string name) { m_Name = std::move(name); }
    const std::string& GetName() const { return m_Name; }
    void SetFallbackName(std::string name) { m_FallbackName = std::move(name); }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    void SetFallbackOff(bool off) { m_FallbackOff = off; }
    bool IsFallbackOff() const { return m_FallbackOff; }

    const std::vector<SubShaderPtr>& GetSubShaders() const { return m_SubShaders; }
    const std::vector<std::unique_ptr<ProgramSet>>& GetProgramSets() const { return m_ProgramSets; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShader]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    PropertySheet& GetPropertySheet() const { return *m_PropertySheet; }
    PropertySheet& GetStaticPropertySheet() const { return *m_StaticPropertySheet; }
    // Where property references look first; null until the fallbacks are
    // resolved. A material installs its own sheet here while it draws.
    PropertySheet* GetCurrentSheet() const { return m_CurrentSheet; }
    void SetCurrentSheet(PropertySheet* sheet) { m_CurrentSheet = sheet; }
    const PropertyDefinitionList* GetPropertyDefinitions() const { return m_Definitions.get(); }
    const PropertyDefinitionList* GetStaticPropertyDefinitions() const { return m_StaticDefinitions.get(); }
    const std::vector<InstanceID>& GetFallbackDependencies() const { return m_FallbackDependencies; }

    int GetRenderQueue() const { return m_RenderQueue; }
    int GetShadowVariantFlags() const { return m_ShadowVariantFlags; }
    bool IgnoresProjector() const { return m_IgnoreProjector; }
    bool HasPixelLitPass() const { return m_HasPixelLitPass; }
    bool HasScriptPass() const { return m_HasScriptPass; }
    bool HasGrabPass() const { return m_HasGrabPass; }

private:
    void RebuildSheets();

    // Released last: the sub-shaders below live in it.
    ShaderStorage* m_Storage;
    std::unique_ptr<PropertySheet> m_PropertySheet;
    std::unique_ptr<PropertySheet> m_StaticPropertySheet;
    PropertySheet* m_CurrentSheet = nullptr;
    std::unique_ptr<PropertyDefinitionList> m_Definitions;
    std::unique_ptr<PropertyDefinitionList> m_StaticDefinitions;
    std::vector<SubShaderPtr> m_SubShaders;
    std::string m_Name;
    std::string m_FallbackName;
    std::vector<std::unique_ptr<ProgramSet>> m_ProgramSets;
    int m_MaximumLOD = -1;
    int m_ActiveSubShader = 0;
    int m_ShadowVariantFlags = 0;
    int m_RenderQueue = kDefaultRenderQueue;
    bool m_FallbackOff = false;
    bool m_IgnoreProjector = false;
    bool m_HasPixelLitPass = false;
    bool m_HasScriptPass = false;
    bool m_HasGrabPass = false;
    // Whether a sub-shader holds use-pass entries: without any, resolving
    // skips a walk over every sub-shader.
    bool m_HasUsePassEntries = false;
    std::vector<InstanceID> m_FallbackDependencies;
};

// "Background", "Geometry", "Transparent" or "Overlay" in any case, with an
// optional signed offset ("Transparent+100" is 3100, "Geometry +5" 2005).
// False for anything else, including a bare number.
bool ParseRenderQueue(std::string_view text, int& outValue);

// The shader whose sheets resolve property references; setting it installs
// its current sheet (or none) as the current property sheet.
IntShader* GetCurrentShader();
void SetCurrentShader(IntShader* shader);

// The level of detail limit of every shader that sets none (2147483647 at start).
int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int lod);

// How fallbacks and use-passes find other shaders by name; the shader
// registry installs it. A shader that is being parsed is not found.
struct ShaderLookupResult
{
    IntShader* shader = nullptr;
    // The asset holding it, when there is one.
    InstanceID instance = 0;
};
using ShaderLookup = ShaderLookupResult (*)(std::string_view name);
// Returns the previous lookup. Without one no shader is found.
ShaderLookup SetShaderLookup(ShaderLookup lookup);
ShaderLookupResult FindShaderAndParse(std::string_view name);

// Once per process with graphics: the global level of detail, the base
// state of parsed shaders, the engine-wide property sheet with its light
// caches and encoding constants, and the texture scale override.
void InitializeMirolex();
// Frees what InitializeMirolex made (shut-down).
void CleanupMirolex();
