/*
 * Keeps a material's stored values and the sheet its passes draw with in step. BuildProperties is
 * the centre: it takes a fresh sheet from the shader, lays the shader's defaults and then the
 * saved values over it, and registers the material with the shader. GetProperties runs it on
 * demand, so setters, getters and pass setup may each trigger a build. SetPass and
 * SetPassWithShader hand the sheet to a parsed shader and record the pass in s_LastSetPass. Raw
 * pointers to the sheet then sit in shared state, so it is dropped through DeleteRuntimeSheet, not
 * by resetting m_Properties alone.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/GfxDevice/RenderStateChangeCount.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(Material);

// A stored layout other than version 3 keeps its shader and starts with no
// saved values.
template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(3);
    // Moved before the version check, so the early return below still leaves the shader read. The
    // queue and the script-pass flag are not transferred here; AfterLoad takes them from the
    // shader.
    transfer.Transfer(m_Shader, "m_Shader", kFieldFlagKeepReferenceOnClone);
    if constexpr (TransferFunction::IsReadingByName())
    {
        if (!transfer.StoredVersionIs(3))
        {
            // The object may already hold values when it is read over, so they are emptied rather
            // than left beside the newly read shader.
            m_SavedProperties.Clear();
            return;
        }
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
KORVA_IMPLEMENT_TRANSFER(Material);

namespace
{
// Holds a raw material pointer, so the destructor resets it when that material goes.
// NoteRenderStateChange follows wherever the record is replaced.
LastSetPass s_LastSetPass;
Material* s_DefaultMaterial = nullptr;

// Guards the four-entry pointer tables of the component setters: 3 passes, while 4 or -1 logs an
// error and makes the caller return.
bool IsComponentIndex(int component)
{
    if (component >= 0 && component < 4)
        return true;
    ErrorString(FormatString("Component index %d out of range 0 to 3", component));
    return false;
}

// The error shader fills the gap, so callers can use the reference without a null test.
IntShader& ParsedShaderOf(const Shader& shader)
{
    // A shader only lacks a parsed shader while its own parse runs.
    IntShader* parsed = shader.GetParsedShader();
    return parsed != nullptr ? *parsed : *GetErrorShader();
}
} // namespace

LastSetPass GetLastSetPass()
{
    return s_LastSetPass;
}

Material::Material(ObjectCreationMode mode)
    : NamedObject(mode)
{
}

Material::~Material()
{
    const ShaderAssetHooks& hooks = GetShaderAssetHooks();
    if (hooks.isMaterialUsedInScene != nullptr && hooks.flushAllCullers != nullptr &&
        hooks.isMaterialUsedInScene(GetInstanceID()))
        hooks.flushAllCullers();
    if (s_LastSetPass.material == this)
    {
        s_LastSetPass = LastSetPass{};
        NoteRenderStateChange();
    }
    if (s_DefaultMaterial == this)
        s_DefaultMaterial = nullptr;
    // Called explicitly, because letting the unique_ptr free the sheet would leave the
    // current-sheet pointer or the applied-block record pointing at freed memory.
    DeleteRuntimeSheet();
    m_UserNode.RemoveFromList();
}

void Material::DeleteRuntimeSheet()
{
    if (m_Properties == nullptr)
        return;
    // Nothing may keep drawing with a sheet that is gone, nor put a
    // property block's values back into it.
    PropertySheet* sheet = m_Properties.get();
    if (GetCurrentPropertySheet() == sheet)
        SetCurrentPropertySheet(nullptr);
    ForgetPropertyBlockAppliedTo(*sheet);
    // The shader is kept as an ID and looked up again here, so when the lookup finds none this
    // step is skipped instead of following an old pointer.
    if (const auto* shader = ObjectCast<Shader>(FindObjectByInstanceID(m_SheetShader)))
    {
        IntShader* parsed = shader->GetParsedShader();
        // Another material may have installed its own sheet in the same shader since: if A and
        // then B set a pass, deleting A's sheet must leave B's in place.
        if (parsed != nullptr && parsed->GetCurrentSheet() == sheet)
            parsed->SetCurrentSheet(&parsed->GetPropertySheet());
    }
    m_SheetShader = 0;
    // Freed last, since the steps above still compare its address or take it by reference.
    m_Properties.reset();
}

void Material::RefreshRenderQueue(const Shader& shader)
{
    // SetRenderQueueFromScript(3000) stores 0x80000BB8; the top bit is set, so the shader's queue
    // is ignored. Without that bit the value is overwritten at each refresh.
    if ((m_RenderQueue & kRenderQueueSetByScript) == 0)
        m_RenderQueue = static_cast<uint32_t>(ParsedShaderOf(shader).GetRenderQueue());
}

void Material::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // An existing sheet was built from the values before the load. It is not rebuilt here; the
    // next GetProperties does that and joins the shader's users again.
    DeleteRuntimeSheet();
    m_UserNode.RemoveFromList();
    const Shader& shader = *GetShader();
    RefreshRenderQueue(shader);
    m_HasScriptPass = ParsedShaderOf(shader).HasScriptPass();
}

void Material::ResetToDefaults()
{
    DeleteRuntimeSheet();
    m_UserNode.RemoveFromList();
    // AddMissingFrom leaves existing entries alone, so the old values must go first for the
    // defaults to take their place.
    m_SavedProperties.Clear();
    m_SavedProperties.AddMissingFrom(GetShader()->GetDefaultProperties());
    BuildProperties();
}

Material* Material::CreateMaterial(Shader& shader, uint32_t hideFlags)
{
    auto* material = CreateObject<Material>();
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader.AssignObject(&shader);
    // The entries made here decide what later setters can save, since those write the saved view
    // only for names already present.
    material->m_SavedProperties.AddMissingFrom(shader.GetDefaultProperties());
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(const Material& source, uint32_t hideFlags)
{
    auto* material = CreateObject<Material>();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // Matrices, rotations and a script-chosen queue stay behind, because BuildProperties makes a
    // new sheet and takes the queue from the shader. GetInstantiatedMaterial carries those over as
    // well.
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromShaderText(std::string_view text, uint32_t hideFlags)
{
    // The shader is an object of its own that the material refers to; Material's destructor does
    // not destroy it.
    auto* shader = CreateObject<Shader>();
    shader->SetHideFlags(hideFlags);
    shader->SetScriptText(text);
    return CreateMaterial(*shader, hideFlags);
}

Material* Material::GetDefaultMaterial()
{
    // The destructor sets the pointer back to null, so a call after the material was destroyed
    // makes a new one.
    if (s_DefaultMaterial == nullptr)
    {
        s_DefaultMaterial = CreateObject<Material>();
        s_DefaultMaterial->SetHideFlags(13);
    }
    return s_DefaultMaterial;
}

Material* Material::GetInstantiatedMaterial(Material* shared, const Object* renderer)
{
    if (shared == nullptr)
    {
        const ShaderAssetHooks& hooks = GetShaderAssetHooks();
        if (hooks.getBuiltinMaterial != nullptr)
            shared = ObjectCast<Material>(hooks.getBuiltinMaterial("Default-Diffuse.mat"));
        if (shared == nullptr)
            return nullptr;
    }
    const InstanceID owner = renderer != nullptr ? renderer->GetInstanceID() : 0;
    // A shared material has owner 0, so a null renderer gets it back unchanged. Renderer 42 gets a
    // new instance with owner 42, and passing that instance in again for 42 returns it as it is.
    // Passing it in for renderer 57 makes a further copy, whose name gains a second " (Instance)".
    if (shared->m_Owner == owner)
        return shared;

    auto* instance = CreateObject<Material>();
    instance->SetName(shared->GetName() + " (Instance)");
    instance->m_Shader = shared->m_Shader;
    instance->m_Owner = owner;
    // Copying the sheet keeps the matrices and rotations that a rebuild from saved values would
    // lose. With no sheet to copy, the instance builds its own at the first GetProperties.
    if (shared->m_Properties != nullptr)
        instance->m_Properties = std::make_unique<PropertySheet>(*shared->m_Properties);
    instance->m_SavedProperties = shared->m_SavedProperties;
    // BuildProperties has not run for the instance, so its registration with the shader is done
    // here.
    if (Shader* shader = instance->ResolveShader())
        shader->AddMaterialUser(*instance);
    instance->m_RenderQueue = shared->m_RenderQueue;
    instance->m_HasScriptPass = shared->m_HasScriptPass;
    return instance;
}

Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    // The old shader's list is left before the reference changes. BuildProperties joins the new
    // one further down; the null path joins none.
    m_UserNode.RemoveFromList();
    if (shader == nullptr)
    {
        m_Shader.SetInstanceID(0);
        SetDirty();
        RefreshRenderQueue(*Shader::GetDefault());
        return;
    }
    m_Shader.AssignObject(shader);
    // Values already saved under a name win over the new shader's default: a saved 0.3 stays 0.3
    // where the default is 0.5. This must come before BuildProperties, which reads the saved
    // values.
    m_SavedProperties.AddMissingFrom(shader->GetDefaultProperties());
    BuildProperties();
    const ShaderAssetHooks& hooks = GetShaderAssetHooks();
    if (ParsedShaderOf(*shader).HasGrabPass() && hooks.requestImageFilterCopy != nullptr)
        hooks.requestImageFilterCopy();
    SetDirty();
}

std::string Material::GetTag(const std::string& key, bool firstSubShaderOnly, const std::string& defaultValue) const
{
    // Uses ResolveShader rather than GetShader, so a material without a shader answers the
    // caller's default and not a tag of the placeholder.
    const Shader* shader = ResolveShader();
    return shader != nullptr ? shader->GetTag(key, firstSubShaderOnly, defaultValue) : defaultValue;
}

int Material::GetPassCount() const
{
    const IntShader& parsed = ParsedShaderOf(*GetShader());
    return parsed.GetSubShaders().empty() ? 0 : parsed.GetSubShaders()[0]->GetPassCount();
}

void Material::InstallSheetIn(Shader& shader)
{
    // Fetched before m_SheetShader is written: a build triggered here goes through
    // DeleteRuntimeSheet, which sets that field to 0.
    PropertySheet& sheet = GetProperties();
    if (IntShader* parsed = shader.GetParsedShader())
    {
        parsed->SetCurrentSheet(&sheet);
        m_SheetShader = shader.GetInstanceID();
    }
}

bool Material::SetPass(int pass)
{
    // The shader is not resolved yet, so the record holds null for it until the pass has been set
    // up.
    s_LastSetPass = LastSetPass{this, nullptr, 0, pass};
    NoteRenderStateChange();
    Shader* shader = ResolveShader();
    // The placeholder is not handed this material's sheet, so it draws with the one it already
    // has.
    if (shader != nullptr)
        InstallSheetIn(*shader);
    else
        shader = Shader::GetDefault();
    const bool draw = shader->SetPass(0, pass);
    s_LastSetPass.shader = shader;
    return draw;
}

bool Material::SetPassWithShader(int pass, Shader& shader, int subShader)
{
    s_LastSetPass = LastSetPass{this, &shader, subShader, pass};
    NoteRenderStateChange();
    // The shader may differ from m_Shader. The sheet is still the one built from the material's
    // own shader and saved values.
    InstallSheetIn(shader);
    return shader.SetPass(subShader, pass);
}

void Material::NotifyBecameVisible()
{
    // Reaches the passes of the first sub-shader, the same ones GetPassCount counts and
    // NotifyBecameInvisible visits; with no sub-shaders nothing happens.
    const IntShader& parsed = ParsedShaderOf(*GetShader());
    if (!parsed.GetSubShaders().empty())
    {
        for (ShaderPass* pass : parsed.GetSubShaders()[0]->GetPasses())
            pass->OnBecameVisible();
    }
}

void Material::NotifyBecameInvisible()
{
    const IntShader& parsed = ParsedShaderOf(*GetShader());
    if (!parsed.GetSubShaders().empty())
    {
        for (ShaderPass* pass : parsed.GetSubShaders()[0]->GetPasses())
            pass->OnBecameInvisible();
    }
}

bool Material::GetShaderFlag() const
{
    const Shader* shader = ResolveShader();
    // An unresolved shader answers false here instead of asking the placeholder.
    return shader != nullptr && ParsedShaderOf(*shader).HasGrabPass();
}

void Material::BuildProperties()
{
    DeleteRuntimeSheet();
    Shader* shader = ResolveShader();
    Shader& drawing = shader != nullptr ? *shader : *Shader::GetDefault();
    RefreshRenderQueue(drawing);
    std::unique_ptr<PropertySheet> sheet = drawing.MakeProperties();

    // Both always run, so one line covers a fault in either.
    const bool defaultsCleared = drawing.GetDefaultProperties().ClearMismatchedTextures(*sheet);
    // Runs before ApplyTo, so a texture of the wrong type does not reach the sheet. It clears the
    // binding in the saved values themselves, not in a copy.
    const bool savedCleared = m_SavedProperties.ClearMismatchedTextures(*sheet);
    if (defaultsCleared || savedCleared)
        ErrorStringObject("The material had textures of the wrong type assigned. Texture bindings cleared", this);

    drawing.GetDefaultProperties().ApplyTo(*sheet);
    // Applied after the defaults so that saved values win: with a default of 0.5 and a saved 0.8
    // the sheet ends at 0.8, and without a saved entry it stays at 0.5.
    m_SavedProperties.ApplyTo(*sheet);
    // Until this move m_Properties is null, so code called during the build must not ask for
    // GetProperties, which would start another build.
    m_Properties = std::move(sheet);
    // A material drawing with the placeholder is nobody's user.
    if (shader != nullptr)
        shader->AddMaterialUser(*this);
}

void Material::UnloadProperties()
{
    // The saved values stay, so a later GetProperties can build the sheet again and rejoin the
    // users.
    DeleteRuntimeSheet();
    m_UserNode.RemoveFromList();
}

PropertySheet& Material::GetProperties()
{
    // The returned reference is good until the next DeleteRuntimeSheet, so callers should fetch it
    // anew after a shader change, reload or unload.
    if (m_Properties == nullptr)
        BuildProperties();
    return *m_Properties;
}

void Material::SetFloat(FastPropertyName name, float value)
{
    PropertySheet& sheet = GetProperties();
    // Without a saved entry the value reaches the sheet alone and the material is not marked
    // dirty. GetFloat then answers it until a rebuild, after which the shader's value or 0 comes
    // back.
    if (auto it = m_SavedProperties.m_Floats.find(name); it != m_SavedProperties.m_Floats.end())
    {
        it->second = value;
        SetDirty();
    }
    sheet.SetFloat(name, value);
}

void Material::SetColor(FastPropertyName name, const ColorRGBA& color)
{
    PropertySheet& sheet = GetProperties();
    if (auto it = m_SavedProperties.m_Colors.find(name); it != m_SavedProperties.m_Colors.end())
    {
        it->second = color;
        SetDirty();
    }
    // The sheet has no colour type; r, g, b, a become the four vector components unchanged, which
    // is what GetColor reads.
    sheet.SetVector(name, Vector4f{color.r, color.g, color.b, color.a});
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    // Any build happens before the new texture is stored, so its type check sees the earlier
    // assignments.
    PropertySheet& sheet = GetProperties();
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Texture.AssignObject(texture);
        SetDirty();
    }
    sheet.SetTexture(name, texture);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    PropertySheet& sheet = GetProperties();
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Offset = offset;
        SetDirty();
    }
    sheet.SetTextureOffset(name, offset.x, offset.y);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    PropertySheet& sheet = GetProperties();
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Scale = scale;
        SetDirty();
    }
    sheet.SetTextureScale(name, scale.x, scale.y);
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    // Checked first, so a refused index changes nothing and does not even build a sheet.
    if (!IsComponentIndex(component))
        return;
    PropertySheet& sheet = GetProperties();
    if (auto it = m_SavedProperties.m_Colors.find(name); it != m_SavedProperties.m_Colors.end())
    {
        // Maps the index to a channel: component 2 writes b, component 3 writes a.
        float* channels[] = {&it->second.r, &it->second.g, &it->second.b, &it->second.a};
        *channels[component] = value;
        SetDirty();
    }
    sheet.SetVectorComponent(name, component, value);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (!IsComponentIndex(component))
        return;
    PropertySheet& sheet = GetProperties();
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        KorvaTexEnv& texEnv = it->second;
        // Scale comes before offset, so component 1 writes m_Scale.y and component 2 writes
        // m_Offset.x.
        float* values[] = {&texEnv.m_Scale.x, &texEnv.m_Scale.y, &texEnv.m_Offset.x, &texEnv.m_Offset.y};
        *values[component] = value;
        SetDirty();
    }
    sheet.SetTextureScaleOffsetComponent(name, component, value);
}

void Material::SetTextureRotation(FastPropertyName name, float degrees)
{
    // There is no saved counterpart, so the rotation must be set again after a rebuild; SetMatrix
    // works the same way.
    GetProperties().SetTextureRotation(name, degrees);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    GetProperties().SetMatrix(name, value);
}

float Material::GetFloat(FastPropertyName name)
{
    // Reads the sheet, so while a property block is applied to it this answers the block's value.
    const float* value = GetProperties().FindFloat(name);
    return value != nullptr ? *value : 0.0f;
}

Vector4f Material::GetColor(FastPropertyName name)
{
    const Vector4f* value = GetProperties().FindVector(name);
    return value != nullptr ? *value : Vector4f{0.0f, 0.0f, 0.0f, 0.0f};
}

Matrix4x4f Material::GetMatrix(FastPropertyName name)
{
    const Matrix4x4f* value = GetProperties().FindMatrix(name);
    return value != nullptr ? *value : kIdentityMatrix4x4f;
}

bool Material::HasProperty(FastPropertyName name)
{
    return GetProperties().HasProperty(name);
}

Texture* Material::GetTexture(FastPropertyName name)
{
    // Called for its effect: when no sheet exists, the build clears saved textures of the wrong
    // type before the lookup. A texture set under a name without a saved entry is in the sheet but
    // reads back as null here.
    GetProperties();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Texture.Dereference() : nullptr;
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    GetProperties();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Offset : Vector2f{0.0f, 0.0f};
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    GetProperties();
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    // Scale 1 with offset 0 leaves texture coordinates unchanged, so a missing entry reads as no
    // transform.
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Scale : Vector2f{1.0f, 1.0f};
}
