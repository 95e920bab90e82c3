/*
 * Turns shader text into a parsed shader, keeps its default and static property values, and sets
 * its passes on the device. Text arrives through AfterLoad or SetScriptText and runs through
 * Parse, then ExtractProperties, which must follow each parse because it refreshes the saved
 * properties and the shadow passes. Shader objects whose text fails to parse share one error
 * shader, owned here and recognised by its address. When a pass is set, the pending callback runs
 * before the shader is made current and the pass applied.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/GfxDevice/RenderStateChangeCount.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <vector>

KORVA_IMPLEMENT_CLASS(Shader);

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DefaultProperties, "m_DefaultProperties");
    transfer.Transfer(m_StaticProperties, "m_StaticProperties");
    if constexpr (TransferFunction::IsRemappingPointers())
    {
        // The shaders the parsed shader depends on are visited on copies:
        // a remap never changes a parsed shader.
        if (m_ParsedShader == nullptr)
            return;
        // Entered only after the null check above, so that each EnterFieldFlags meets its
        // LeaveFieldFlags.
        transfer.EnterFieldFlags(kFieldFlagHidden);
        std::vector<InstanceID> dependencies = m_ParsedShader->GetFallbackDependencies();
        for (InstanceID& dependency : dependencies)
            transfer.TransferPersistentPointer(dependency);
        if (!m_ParsedShader->GetFallbackName().empty())
        {
            const ScriptMapper* mapper = GetScriptMapper();
            const Shader* fallback =
                mapper != nullptr ? mapper->FindShaderByName(m_ParsedShader->GetFallbackName()) : nullptr;
            InstanceID fallbackID = fallback != nullptr ? fallback->GetInstanceID() : 0;
            transfer.TransferPersistentPointer(fallbackID);
        }
        transfer.LeaveFieldFlags();
    }
}
KORVA_IMPLEMENT_TRANSFER(Shader);

namespace
{
IntShader* s_ErrorShader = nullptr;
std::unique_ptr<PropertySheet> s_ErrorSheet;
Shader* s_DefaultShader = nullptr;
Shader* s_LastSetShader = nullptr;
int s_LastSetSubShader = 0;

// True just for data whose version is known and below kShaderNamesFromTextVersion. A missing hook
// or a negative version counts as unknown and gives false, as does a version equal to the
// constant.
bool NamesShadersByAssetName()
{
    const ShaderAssetHooks& hooks = GetShaderAssetHooks();
    if (hooks.getDataVersion == nullptr)
        return false;
    const int32_t version = hooks.getDataVersion();
    return version >= 0 && version < kShaderNamesFromTextVersion;
}

// The shader becomes current before the indices are checked, so a failed call still leaves it
// current, with no pass applied. The sub-shader index is tested before it is used to reach the
// passes: with one sub-shader, index 1 fails as 1 >= 1.
bool ApplyPass(IntShader& shader, int subShader, int pass)
{
    SetCurrentShader(&shader);
    const auto& subShaders = shader.GetSubShaders();
    if (subShader < 0 || static_cast<size_t>(subShader) >= subShaders.size() || pass < 0 ||
        static_cast<size_t>(pass) >= subShaders[static_cast<size_t>(subShader)]->GetPasses().size())
    {
        ErrorString(
            FormatString("Shader '%s' has no pass %d in sub-shader %d", shader.GetName().c_str(), pass, subShader));
        return false;
    }
    return subShaders[static_cast<size_t>(subShader)]->GetPasses()[static_cast<size_t>(pass)]->ApplyPass();
}
} // namespace

// Each Shader constructor calls this, but once s_ErrorShader exists it returns at once. Mirolex
// must be initialised before the two built-in texts are parsed. Afterwards s_ErrorShader is not
// null, which Parse relies on.
void InitShaderDefaults()
{
    if (s_ErrorShader != nullptr)
        return;
    InitializeMirolex();
    if (std::unique_ptr<IntShader> baseState = ParseMirolexShader(kBaseStateShaderText))
    {
        if (!baseState->GetSubShaders().empty())
            SetBaseShaderState(baseState->GetSubShaders()[0].get());
    }
    std::unique_ptr<IntShader> errorShader = ParseMirolexShader(kErrorShaderText);
    if (errorShader == nullptr)
    {
        // Only a device that cannot run the simplest pass gets here; an
        // empty shader still answers every query.
        ErrorString("The built-in error shader could not be parsed");
        errorShader = std::make_unique<IntShader>();
        errorShader->SetName("Default");
    }
    s_ErrorSheet = errorShader->CopyPropertySheet();
    s_ErrorShader = errorShader.release();
}

// ReleaseParsedShader knows the shared error shader by comparing with s_ErrorShader, so Shader
// objects that hold it have to be destroyed before the pointer is cleared here; otherwise they
// would delete it a second time. Clearing it also lets InitShaderDefaults run again.
void CleanupShaderSystem()
{
    CleanupShaderPassKinds();
    delete s_ErrorShader;
    s_ErrorShader = nullptr;
    s_ErrorSheet.reset();
    CleanupMirolex();
    CleanupShaderKeywords();
}

IntShader* GetErrorShader()
{
    return s_ErrorShader;
}

bool SetPassDirect(IntShader& shader, int subShader, int pass)
{
    RunPendingPassCallback();
    return ApplyPass(shader, subShader, pass);
}

Shader* GetLastSetShader()
{
    return s_LastSetShader;
}

int GetLastSetSubShaderIndex()
{
    return s_LastSetSubShader;
}

Shader::Shader(ObjectCreationMode mode)
    : TextAsset(mode)
{
    InitShaderDefaults();
    m_ParsedShader = s_ErrorShader;
    ExtractProperties();
}

Shader::~Shader()
{
    // These static pointers do not own the shader, so they must be dropped here or
    // GetLastSetShader and GetDefault would return a destroyed object.
    if (s_LastSetShader == this)
    {
        s_LastSetShader = nullptr;
        s_LastSetSubShader = 0;
        NoteRenderStateChange();
    }
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    ReleaseParsedShader();
    // Destruction unbinds a loaded object from its file first: whether it
    // came from one was noted at load.
    if (!m_LoadedFromFile && !IsPersistent())
    {
        if (ScriptMapper* mapper = GetScriptMapper())
            mapper->RemoveShader(this);
    }
    m_Users.Clear();
}

void Shader::ReleaseParsedShader()
{
    IntShader* previous = m_ParsedShader;
    // Cleared before the delete: a lookup meanwhile must not find it.
    m_ParsedShader = nullptr;
    // Both were found in the parsed shader that is about to go, so they must not outlive it.
    m_ShadowCaster = nullptr;
    m_ShadowCollector = nullptr;
    if (previous != s_ErrorShader)
        delete previous;
}

// While the parse runs, m_ParsedShader is null and m_Parsing is set, so a lookup that comes back
// to this shader is turned away. A failed parse ends with the shared error shader. The caller has
// to run ExtractProperties next, since the shadow passes were cleared.
void Shader::Parse(std::string_view text)
{
    ReleaseParsedShader();
    m_NeedsParse = false;
    m_Parsing = true;
    std::unique_ptr<IntShader> parsed = ParseMirolexShader(text);
    m_Parsing = false;
    m_ParsedShader = parsed != nullptr ? parsed.release() : s_ErrorShader;
}

void Shader::ExtractProperties()
{
    if (m_ParsedShader == nullptr)
        return;
    m_ParsedShader->ChooseSubShader();
    m_DefaultProperties.AddFromPropertySheet(m_ParsedShader->GetPropertySheet());
    m_StaticProperties.AddFromPropertySheet(m_ParsedShader->GetStaticPropertySheet());
    m_StaticProperties.RemoveTexEnvsNotIn(m_ParsedShader->GetStaticPropertySheet());
    // The search covers every sub-shader, not just the chosen one. Null means the shader has no
    // such pass, and SetStoredPass then returns false.
    m_ShadowCaster = FindPassWithLightMode(*m_ParsedShader, kLightModeShadowCaster);
    m_ShadowCollector = FindPassWithLightMode(*m_ParsedShader, kLightModeShadowCollector);
}

void Shader::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_LoadedFromFile = IsPersistent();
    Parse(m_Script);
    ExtractProperties();
}

bool Shader::SetScriptText(std::string_view text)
{
    m_Script = text;
    Parse(m_Script);
    ExtractProperties();
    return m_ParsedShader != s_ErrorShader;
}

void Shader::ParseIfNeeded()
{
    if (!m_NeedsParse || m_Parsing)
        return;
    Parse(m_Script);
    ExtractProperties();
}

std::string Shader::GetCustomName() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetName() : std::string();
}

// Gives the asset's own name while there is no parsed shader, as during a parse. Otherwise the
// reference may point into the parsed shader, so it must not be kept across a new parse.
const std::string& Shader::GetName() const
{
    if (m_ParsedShader == nullptr || NamesShadersByAssetName())
        return m_Name;
    return m_ParsedShader->GetName();
}

bool Shader::IsSupported() const
{
    return m_ParsedShader != s_ErrorShader;
}

std::string Shader::GetTag(const std::string& key, bool firstSubShaderOnly, const std::string& defaultValue) const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetTag(key, firstSubShaderOnly, defaultValue) : defaultValue;
}

// The key matches in any letter case, the value only exactly: with the tag "Queue" = "Overlay",
// asking for "QUEUE" and "overlay" finds nothing. Returns the first matching index, or -1.
int Shader::FindSubShaderWithTag(const std::string& key, const std::string& value) const
{
    if (m_ParsedShader == nullptr)
        return -1;
    const auto& subShaders = m_ParsedShader->GetSubShaders();
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        for (const auto& [tagKey, tagValue] : subShaders[i]->GetTags())
        {
            if (StrICmp(tagKey, key) == 0 && tagValue == value)
                return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes the first match in sub-shader order, then pass order. Unlike FindSubShaderWithTag, it
// ignores letter case in the value as well as the key.
ShaderPass* Shader::FindPassWithLightMode(const IntShader& shader, int lightMode)
{
    const char* modeName = GetLightModeName(lightMode);
    for (const auto& subShader : shader.GetSubShaders())
    {
        for (ShaderPass* pass : subShader->GetPasses())
        {
            for (const auto& [key, value] : pass->GetTags())
            {
                if (StrICmp(key, "LIGHTMODE") == 0 && StrICmp(value, modeName) == 0)
                    return pass;
            }
        }
    }
    return nullptr;
}

std::unique_ptr<PropertySheet> Shader::MakeProperties() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->CopyPropertySheet() : std::make_unique<PropertySheet>();
}

// Static values overwrite what the material holds under the same names, since they belong to the
// shader. Joining the user list is what lets later changes of static values reach the material.
void Shader::AddMaterialUser(Material& material)
{
    PropertySheet& sheet = material.GetProperties();
    if (m_ParsedShader != nullptr)
        sheet.AddFrom(m_ParsedShader->GetStaticPropertySheet(), true);
    m_Users.PushBack(material.GetUserNode());
}

// A declared static value lives in the saved properties, the parsed shader's static sheet and each
// user's sheet, so all three are written together. Users receive the value even when the name is
// not declared, but then nothing is saved.
void Shader::SetStaticFloat(FastPropertyName name, float value)
{
    if (auto it = m_StaticProperties.m_Floats.find(name); it != m_StaticProperties.m_Floats.end())
    {
        it->second = value;
        SetDirty();
        if (m_ParsedShader != nullptr)
            m_ParsedShader->GetStaticPropertySheet().SetFloat(name, value);
    }
    m_Users.ForEach([&](Material& user) { user.GetProperties().SetFloat(name, value); });
}

void Shader::SetStaticColor(FastPropertyName name, const ColorRGBA& color)
{
    auto it = m_StaticProperties.m_Colors.find(name);
    if (it == m_StaticProperties.m_Colors.end())
        return;
    it->second = color;
    SetDirty();
    const Vector4f value{color.r, color.g, color.b, color.a};
    if (m_ParsedShader != nullptr)
        m_ParsedShader->GetStaticPropertySheet().SetVector(name, value);
    m_Users.ForEach([&](Material& user) { user.GetProperties().SetVector(name, value); });
}

void Shader::SetStaticTexture(FastPropertyName name, Texture* texture)
{
    if (auto it = m_StaticProperties.m_TexEnvs.find(name); it != m_StaticProperties.m_TexEnvs.end())
    {
        it->second.m_Texture.AssignObject(texture);
        SetDirty();
        if (m_ParsedShader != nullptr)
            m_ParsedShader->GetStaticPropertySheet().SetTexture(name, texture);
    }
    m_Users.ForEach([&](Material& user) { user.GetProperties().SetTexture(name, texture); });
}

float Shader::GetStaticFloat(FastPropertyName name) const
{
    const float* value = m_ParsedShader != nullptr ? m_ParsedShader->GetStaticPropertySheet().FindFloat(name) : nullptr;
    return value != nullptr ? *value : 0.0f;
}

Vector4f Shader::GetStaticColor(FastPropertyName name) const
{
    const Vector4f* value =
        m_ParsedShader != nullptr ? m_ParsedShader->GetStaticPropertySheet().FindVector(name) : nullptr;
    return value != nullptr ? *value : Vector4f{0.0f, 0.0f, 0.0f, 0.0f};
}

// Reads the saved properties, not the parsed sheet that floats and colours come from, so it also
// answers while no parsed shader exists.
Texture* Shader::GetStaticTexture(FastPropertyName name) const
{
    auto it = m_StaticProperties.m_TexEnvs.find(name);
    return it != m_StaticProperties.m_TexEnvs.end() ? it->second.m_Texture.Dereference() : nullptr;
}

uint32_t Shader::GetSubShaderChannels(int subShader) const
{
    if (m_ParsedShader == nullptr || subShader < 0 ||
        static_cast<size_t>(subShader) >= m_ParsedShader->GetSubShaders().size())
        return 0;
    return m_ParsedShader->GetSubShaders()[static_cast<size_t>(subShader)]->GetChannels().GetSourceMask();
}

uint32_t GetCurrentPassChannels()
{
    const ShaderPass* pass = GetCurrentShaderPass();
    return pass != nullptr ? pass->GetChannels().GetSourceMask() : 0;
}

bool Shader::SetPass(int subShader, int pass)
{
    s_LastSetShader = this;
    s_LastSetSubShader = subShader;
    NoteRenderStateChange();
    if (m_ParsedShader == nullptr)
        return false;
    // The error shader serves many Shader objects, so the sheet it last had may belong to another;
    // it gets its own copy back. This has to precede ApplyPass, which makes the shader current and
    // with it the sheet.
    if (m_ParsedShader == s_ErrorShader)
        m_ParsedShader->SetCurrentSheet(s_ErrorSheet != nullptr ? s_ErrorSheet.get()
                                                                : &m_ParsedShader->GetPropertySheet());
    RunPendingPassCallback();
    return ApplyPass(*m_ParsedShader, subShader, pass);
}

// Sets a pass found earlier by light mode; a null sheet means the shader's own. The sheet goes in
// before SetCurrentShader, which makes it the current one. The last set shader changes even when
// the call returns false.
bool Shader::SetStoredPass(ShaderPass* pass, PropertySheet* sheet)
{
    s_LastSetShader = this;
    s_LastSetSubShader = 0;
    NoteRenderStateChange();
    if (m_ParsedShader == nullptr || pass == nullptr)
        return false;
    m_ParsedShader->SetCurrentSheet(sheet != nullptr ? sheet : &m_ParsedShader->GetPropertySheet());
    RunPendingPassCallback();
    SetCurrentShader(m_ParsedShader);
    return pass->ApplyPass();
}

bool Shader::SetShadowCasterPass(PropertySheet* sheet)
{
    return SetStoredPass(m_ShadowCaster, sheet);
}

bool Shader::SetShadowCollectorPass(PropertySheet* sheet)
{
    return SetStoredPass(m_ShadowCollector, sheet);
}

// Made on first use and kept until destroyed; the destructor clears the pointer, after which the
// next call makes another.
Shader* Shader::GetDefault()
{
    if (s_DefaultShader == nullptr)
    {
        s_DefaultShader = CreateObject<Shader>();
        s_DefaultShader->SetHideFlags(13);
    }
    return s_DefaultShader;
}

void Shader::ClearAll()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(kClassID, &objects);
    SetCurrentShader(nullptr);
    // Every shader but the default is marked stale before any is parsed, so a fallback looked up
    // during a parse is itself parsed afresh and not found in its old state.
    for (Object* object : objects)
    {
        auto& shader = static_cast<Shader&>(*object);
        if (&shader == s_DefaultShader)
            continue;
        shader.ReleaseParsedShader();
        shader.m_ParsedShader = s_ErrorShader;
        shader.m_NeedsParse = true;
    }
    // A shader parsed meanwhile as another's fallback or use-pass source is
    // fresh already: parsing it again would only repeat the work.
    for (Object* object : objects)
        static_cast<Shader*>(object)->ParseIfNeeded();
}

// The new limit is stored first, since the shaders choose their sub-shader again after it. Only
// Shader objects that exist now are visited, and setting the same limit again ends at the
// comparison.
void SetShaderGlobalMaximumLOD(int lod)
{
    if (lod == GetGlobalMaximumShaderLOD())
        return;
    SetGlobalMaximumShaderLOD(lod);
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Shader::kClassID, &objects);
    for (Object* object : objects)
    {
        if (IntShader* parsed = static_cast<Shader*>(object)->GetParsedShader())
            parsed->ChooseSubShader();
    }
}

int GetShaderGlobalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}
