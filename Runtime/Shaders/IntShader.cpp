/*
 * Holds a parsed shader together and picks the part of it that draws. The parser adds sub-shaders
 * and property definitions; ResolveFallbacks then completes and prunes the sub-shader list, after
 * which ChooseSubShader has to run, since it stores an index into that list. The current shader,
 * the global LOD limit, the lookup and the engine-wide sheet are file-level statics. Sheets reach
 * the property system as raw pointers, so one that is installed there must be withdrawn or
 * replaced before it is freed.
 */
#include "Runtime/Shaders/IntShader.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Shaders/ProgramSet.h"
#include "Runtime/Shaders/PropertyDefinition.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace
{
// Not owned; the destructor of the shader it names resets it.
IntShader* s_CurrentShader = nullptr;
int s_GlobalMaximumLOD = INT_MAX;
ShaderLookup s_ShaderLookup = nullptr;
std::unique_ptr<PropertySheet> s_GlobalSheet;

// strtol-like: leading blanks, an optional sign, decimal digits; the rest
// is ignored. False when no digit was read.
bool ParseOffset(std::string_view text, int& outValue)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    // The sign must touch the digits: "+ 5" reads no digit and fails.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    const size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        // Capped at every digit, so a long run of digits cannot overflow the 64-bit value or the
        // cast below. The lowest result is -INT_MAX.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT_MAX);
        ++i;
    }
    if (i == digitsStart)
        return false;
    outValue = static_cast<int>(negative ? -value : value);
    return true;
}
} // namespace

bool ParseRenderQueue(std::string_view text, int& outValue)
{
    struct QueueName
    {
        std::string_view name;
        int value;
    };
    static constexpr QueueName kNames[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    for (const QueueName& queue : kNames)
    {
        if (text.size() < queue.name.size() || StrICmp(text.substr(0, queue.name.size()), queue.name) != 0)
            continue;
        if (text.size() == queue.name.size())
        {
            outValue = queue.value;
            return true;
        }
        int offset = 0;
        // What follows the name must begin with a number: "Overlay-10" gives 3990 and "Overlay7"
        // gives 4007, but "Overlayx" fails here, matches no other name and leaves outValue
        // untouched.
        if (ParseOffset(text.substr(queue.name.size()), offset))
        {
            // Computed wide: a hostile offset must not overflow.
            outValue = static_cast<int>(std::clamp<int64_t>(int64_t{queue.value} + offset, INT_MIN, INT_MAX));
            return true;
        }
    }
    return false;
}

IntShader::IntShader()
    : m_Storage(new ShaderStorage())
    , m_PropertySheet(std::make_unique<PropertySheet>())
    , m_StaticPropertySheet(std::make_unique<PropertySheet>())
    , m_CurrentSheet(m_PropertySheet.get())
{
}

IntShader::~IntShader()
{
    // Withdraws this shader's sheet from the property system while it still exists; the members
    // that own the sheets are destroyed after this body.
    if (s_CurrentShader == this)
        SetCurrentShader(nullptr);
    // Passes release their combiners and programs before the sets go.
    m_SubShaders.clear();
    m_ProgramSets.clear();
    // Member destructors run after this body, so a sub-shader still in the list would be destroyed
    // inside released storage.
    m_Storage->Release();
}

SubShaderPtr IntShader::MakeSubShader(const ShaderState& state)
{
    // The pointer runs the destructor but does not free the memory, which belongs to the storage;
    // it must not outlive this shader.
    return SubShaderPtr(m_Storage->New<SubShader>(state));
}

void IntShader::AddSubShader(SubShaderPtr subShader)
{
    m_HasUsePassEntries |= subShader->HasUsePassEntries();
    m_SubShaders.push_back(std::move(subShader));
}

void IntShader::AddProgramSet(std::unique_ptr<ProgramSet> programs)
{
    m_ProgramSets.push_back(std::move(programs));
}

void IntShader::RebuildSheets()
{
    if (m_Definitions == nullptr)
        m_Definitions = std::make_unique<PropertyDefinitionList>();
    if (m_StaticDefinitions == nullptr)
        m_StaticDefinitions = std::make_unique<PropertyDefinitionList>();
    // When a material's sheet is installed instead, it is not freed here and stays current.
    const bool currentWasFirst = m_CurrentSheet == m_PropertySheet.get();
    if (currentWasFirst)
    {
        // The old sheet dies in the assignment below, so both pointers to it are dropped first.
        // m_CurrentSheet then stays null until ResolveFallbacks points it at the new sheet.
        if (GetCurrentPropertySheet() == m_CurrentSheet)
            SetCurrentPropertySheet(nullptr);
        m_CurrentSheet = nullptr;
    }
    // Both sheets become new objects: references taken earlier from GetPropertySheet or
    // GetStaticPropertySheet dangle, and values set directly on the old sheets are lost.
    m_PropertySheet = m_Definitions->BuildSheet();
    m_StaticPropertySheet = m_StaticDefinitions->BuildSheet();
}

void IntShader::SetPropertyDefinitions(const PropertyDefinitionList& definitions,
                                       const PropertyDefinitionList& staticDefinitions)
{
    if (m_Definitions == nullptr)
        m_Definitions = std::make_unique<PropertyDefinitionList>();
    if (m_StaticDefinitions == nullptr)
        m_StaticDefinitions = std::make_unique<PropertyDefinitionList>();
    m_Definitions->Merge(definitions);
    m_StaticDefinitions->Merge(staticDefinitions);
    RebuildSheets();
}

void IntShader::SetMaximumLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    ChooseSubShader();
}

void IntShader::ChooseSubShader()
{
    // The pass flags are gathered with |= below, so what the previous choice left must be cleared
    // first.
    m_RenderQueue = kDefaultRenderQueue;
    m_IgnoreProjector = false;
    m_HasScriptPass = false;
    m_HasPixelLitPass = false;
    m_ShadowVariantFlags = 0;
    if (m_SubShaders.empty())
    {
        // Index 0 names nothing here: GetActiveSubShader must not be called while the list is
        // empty.
        m_ActiveSubShader = 0;
        return;
    }

    const int limit = m_MaximumLOD == -1 ? s_GlobalMaximumLOD : m_MaximumLOD;
    // The last entry is the answer unless the loop finds one that fits. With LODs 600, 300 and
    // 100, a limit of 400 picks index 1, and a limit of 50 keeps index 2.
    m_ActiveSubShader = static_cast<int>(m_SubShaders.size()) - 1;
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
    {
        if (m_SubShaders[i]->m_LOD <= limit)
        {
            m_ActiveSubShader = static_cast<int>(i);
            break;
        }
    }

    SubShader& chosen = *m_SubShaders[m_ActiveSubShader];
    // A replacement shader draws with whichever sub-shader matches a tag, so
    // the passes of the others need their light modes and options too.
    for (const SubShaderPtr& other : m_SubShaders)
    {
        if (other.get() == &chosen)
            continue;
        for (ShaderPass* pass : other->GetPasses())
            pass->ReadTags();
    }
    const ShaderTagMap& tags = chosen.GetTags();
    if (auto it = tags.find("QUEUE"); it != tags.end())
    {
        int queue = kDefaultRenderQueue;
        if (ParseRenderQueue(it->second, queue))
            m_RenderQueue = queue;
        else
            LogString("Undefined Queue: '" + it->second + "'");
    }
    if (auto it = tags.find("IGNOREPROJECTOR"); it != tags.end())
        m_IgnoreProjector = StrICmp(it->second, "true") == 0;

    for (ShaderPass* pass : chosen.GetPasses())
    {
        pass->ReadTags();
        m_HasScriptPass |= pass->IsScriptPass();
        const int lightMode = pass->GetLightMode();
        m_HasPixelLitPass |= lightMode == kLightModePixelOnly || lightMode == kLightModePixel;
        m_ShadowVariantFlags |= pass->GetShadowVariantFlags();
    }
}

bool IntShader::ResolveFallbacks()
{
    if (!m_FallbackName.empty())
    {
        const ShaderLookupResult fallback = FindShaderAndParse(m_FallbackName);
        // A shader cannot fall back on itself, however the lookup found it.
        if (fallback.shader != nullptr && fallback.shader != this)
        {
            // The copies live in this shader's storage and follow its own sub-shaders, so
            // ChooseSubShader tries them later.
            for (const SubShaderPtr& subShader : fallback.shader->m_SubShaders)
                AddSubShader(SubShaderPtr(m_Storage->New<SubShader>(*subShader)));
        }
        else
        {
            PrintToConsole("Shader '%s': fallback shader '%s' not found\n", m_Name.c_str(), m_FallbackName.c_str());
        }
        if (fallback.instance != 0)
            m_FallbackDependencies.push_back(fallback.instance);
    }

    // Must follow the fallback step: a copied sub-shader can bring use-pass entries of its own,
    // and AddSubShader raises this flag for them.
    if (m_HasUsePassEntries)
    {
        for (SubShaderPtr& subShader : m_SubShaders)
            subShader->ExpandUsePasses(m_FallbackDependencies);
    }

    RebuildSheets();
    // Must precede SetCurrentShader, which installs whatever sheet it finds here; RebuildSheets
    // may have left it null.
    m_CurrentSheet = m_PropertySheet.get();
    SetCurrentShader(this);

    // One walk: a sub-shader's bindings depend on nothing but its own passes
    // and the sheets, so they are collected as soon as it is known usable.
    m_HasGrabPass = false;
    // Walks backwards so that an erase moves only entries already visited: of three, erasing index
    // 1 shifts entry 2 down, and the walk goes on with index 0. The list may end up empty.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        SubShader& subShader = *m_SubShaders[i];
        if (!subShader.IsUsable())
        {
            m_SubShaders.erase(m_SubShaders.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ChannelBinding unused;
        subShader.CollectChannelBindings(unused, false);
        for (const ShaderPass* pass : subShader.GetPasses())
            m_HasGrabPass |= dynamic_cast<const GrabPass*>(pass) != nullptr;
    }
    return true;
}

std::unique_ptr<PropertySheet> IntShader::CopyPropertySheet() const
{
    return std::make_unique<PropertySheet>(*m_PropertySheet);
}

std::string IntShader::GetTag(const std::string& key, bool firstSubShaderOnly, const std::string& defaultValue) const
{
    for (const SubShaderPtr& subShader : m_SubShaders)
    {
        const ShaderTagMap& tags = subShader->GetTags();
        if (auto it = tags.find(key); it != tags.end())
            return it->second;
        if (firstSubShaderOnly)
            break;
    }
    return defaultValue;
}

IntShader* GetCurrentShader()
{
    return s_CurrentShader;
}

void SetCurrentShader(IntShader* shader)
{
    s_CurrentShader = shader;
    // The sheet is read once, here: a later SetCurrentSheet on this shader reaches the property
    // system only when this is called again.
    SetCurrentPropertySheet(shader != nullptr ? shader->GetCurrentSheet() : nullptr);
}

int GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

void SetGlobalMaximumShaderLOD(int lod)
{
    // Stores the limit and no more: a shader without its own picks it up at its next
    // ChooseSubShader.
    s_GlobalMaximumLOD = lod;
}

ShaderLookup SetShaderLookup(ShaderLookup lookup)
{
    std::swap(lookup, s_ShaderLookup);
    return lookup;
}

ShaderLookupResult FindShaderAndParse(std::string_view name)
{
    return s_ShaderLookup != nullptr ? s_ShaderLookup(name) : ShaderLookupResult{};
}

void InitializeMirolex()
{
    s_GlobalMaximumLOD = INT_MAX;
    SetBaseShaderState(nullptr);

    auto sheet = std::make_unique<PropertySheet>();
    for (int slot : {kLightVectorSceneAmbient, kLightVectorMultiModelAmbient, kLightVectorPPLAmbient,
                     kLightVectorModelAmbient, kLightVectorMultiAmbient, kLightVectorAddFog, kLightVectorMultiplyFog})
        sheet->CacheLightVectors(slot);
    sheet->CacheLightTextures(kLightMatrixObject2World);
    sheet->CacheLightTextures(kLightMatrixWorld2Object);
    sheet->CacheLightVectors(kLightVectorObjectSpaceCameraPos);
    // The last encode component is 160581376 as the decoding side expects.
    sheet->SetVectorComponents(FastPropertyName("_RGBAEncodeDot"), 1.0f, 255.0f, 65025.0f, 160581376.0f);
    // These are the reciprocals of the encode components, such as 1/255 = 0.003921569, so the two
    // vectors must change together.
    sheet->SetVectorComponents(FastPropertyName("_RGBADecodeDot"), 1.0f, 0.003921569f, 0.0000153787f,
                               0.0000000062273724f);
    const float bias = GetGraphicsCaps().rgbaEncodeBias;
    sheet->SetVectorComponents(FastPropertyName("_RGBAEncodeBias"), bias, bias, bias, bias);
    // Installed before the move: on a repeated call the assignment below destroys the previous
    // sheet, which scope 0 would otherwise still name.
    SetGlobalPropertySheet(0, sheet.get());
    s_GlobalSheet = std::move(sheet);
    ResetTextureScaleOffsetOverride();
}

void CleanupMirolex()
{
    // Clears scope 0 only while it holds this sheet, so one installed by other code stays, and
    // does it before the sheet is freed.
    if (GetGlobalPropertySheet(0) == s_GlobalSheet.get())
        SetGlobalPropertySheet(0, nullptr);
    s_GlobalSheet.reset();
    SetBaseShaderState(nullptr);
}
