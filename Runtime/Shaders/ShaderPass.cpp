/*
 * Manages what passes have in common: their lifetime, texture stages, tags, vertex channels and
 * the act of applying them. ReadTags packs the tag texts into flags, and IsPassSupported makes the
 * combiners that ApplyPass later sends after the state, so it has to run before drawing.
 * CollectChannelBindings settles which vertex channels the pass needs and merges them into the
 * caller's set. The pass applied last is remembered in one static pointer, which the destructor
 * clears.
 */
#include "Runtime/Shaders/ShaderPass.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderStateChangeCount.h"
#include "Runtime/Shaders/ProgramSet.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <memory>
#include <type_traits>

namespace
{
ShaderPass* s_CurrentPass = nullptr;

const char* const kLightModeNames[kLightModeCount] = {
    "VERTEX",         "VERTEXORNONE", "VERTEXONLY", "PIXELONLY", "PIXEL",        "VERTEXORPIXEL",
    "VERTEXANDPIXEL", "PIXELORNONE",  "NONE",       "ALWAYS",    "SHADOWCASTER", "SHADOWCOLLECTOR",
};

void BindTextureCoordinate(ChannelBinding& channels, FastPropertyName texture, int unit)
{
    // A unit whose target would lie beyond kBindTargetTexCoord7 has no slot, so it is ignored.
    if (unit + kBindTargetTexCoord0 > kBindTargetTexCoord7)
        return;
    switch (GetTexturePropertyInfo(texture).texGen)
    {
    // These modes work from the normal, so the mesh needs no texture coordinate for this unit.
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
        channels.Bind(kChannelSourceNormal, kBindTargetNormal);
        break;
    // Object texgen works from the position, which the default bindings already contain.
    case kTexGenObject:
        break;
    default:
        channels.Bind(kChannelSourceTexCoord, kBindTargetTexCoord0 + unit);
        break;
    }
}

bool NamesPerObjectValue(const FloatOrProperty& value)
{
    return value.IsProperty() && IsPerObjectPropertyName(value.GetProperty());
}

bool NamesPerObjectValue(const VectorOrProperty& value)
{
    // A property naming the whole vector decides alone; the four components count only without
    // one.
    if (value.GetVectorProperty().IsValid())
        return IsPerObjectPropertyName(value.GetVectorProperty());
    for (int i = 0; i < 4; ++i)
    {
        if (NamesPerObjectValue(value.Component(i)))
            return true;
    }
    return false;
}

// Every value ShaderState::Apply and the stages resolve by name.
bool FindsPerObjectValues(const ShaderState& state, std::span<const ShaderTextureStage> stages)
{
    if (state.m_VertexPrograms != nullptr || state.m_FragmentPrograms != nullptr)
        return true;
    const FloatOrProperty* floats[] = {
        &state.m_AlphaTestReference, &state.m_Shininess,    &state.m_FogStart,        &state.m_FogEnd,
        &state.m_FogDensity,         &state.m_FogModeValue, &state.m_DepthBiasFactor, &state.m_DepthBiasUnits};
    const VectorOrProperty* vectors[] = {&state.m_Color,   &state.m_BlendConstantColor, &state.m_Diffuse,
                                         &state.m_Ambient, &state.m_Specular,           &state.m_Emission,
                                         &state.m_FogColor};
    for (const FloatOrProperty* value : floats)
    {
        if (NamesPerObjectValue(*value))
            return true;
    }
    for (const VectorOrProperty* value : vectors)
    {
        if (NamesPerObjectValue(*value))
            return true;
    }
    for (const ShaderTextureStage& stage : stages)
    {
        if (NamesPerObjectValue(stage.constantColor) ||
            (stage.matrix.IsValid() && IsPerObjectPropertyName(stage.matrix)))
            return true;
    }
    return false;
}
} // namespace

const char* GetLightModeName(int mode)
{
    return mode >= 0 && mode < kLightModeCount ? kLightModeNames[mode] : "";
}

ShaderPass* GetCurrentShaderPass()
{
    return s_CurrentPass;
}

ShaderPass::~ShaderPass()
{
    // Without a device there is nothing left to delete the combiners from.
    if (m_Combiners.IsValid() && IsGfxDevice())
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
    // A pointer left behind would let GetCurrentShaderPass answer with a destroyed pass.
    if (s_CurrentPass == this)
    {
        s_CurrentPass = nullptr;
        NoteRenderStateChange();
    }
}

void ShaderPass::Release()
{
    if (--m_ReferenceCount != 0)
        return;
    // Read before the destructor runs, because the member ends with the pass while the storage
    // must still lose the reference that Create took.
    ShaderStorage* const storage = m_Storage;
    if (storage == nullptr)
    {
        delete this;
        return;
    }
    // The destructor is virtual: the pass kind's own runs first.
    this->~ShaderPass();
    // Comes last: this may free the memory the pass itself lay in.
    storage->Release();
}

void ShaderPass::SetStages(std::span<const ShaderTextureStage> stages)
{
    // Stages hold names and numbers only, so their bytes can be copied and
    // dropped with the storage.
    static_assert(std::is_trivially_destructible_v<ShaderTextureStage>);
    // The source may be this pass's own stages: copied before they go.
    std::unique_ptr<ShaderTextureStage[]> owned;
    ShaderTextureStage* target = nullptr;
    // A pass in storage takes a fresh block on each call; a pass made with new owns its array and
    // frees the old one only after the copy.
    if (stages.empty())
        target = nullptr;
    else if (m_Storage != nullptr)
        target =
            static_cast<ShaderTextureStage*>(m_Storage->Allocate(stages.size_bytes(), alignof(ShaderTextureStage)));
    else
        target = (owned = std::make_unique<ShaderTextureStage[]>(stages.size())).get();
    std::uninitialized_copy(stages.begin(), stages.end(), target);
    m_OwnedStages = std::move(owned);
    m_Stages = target;
    m_StageCount = static_cast<uint32_t>(stages.size());
}

// Without a LIGHTMODE tag the pass counts as VERTEXORNONE, but a tag with an unknown name makes it
// VERTEXONLY. The names are compared without case.
void ShaderPass::ReadTags()
{
    const ShaderTagMap& tags = GetTags();
    int lightMode = kLightModeVertexOrNone;
    if (auto it = tags.find("LIGHTMODE"); it != tags.end())
    {
        lightMode = kLightModeVertexOnly;
        bool known = false;
        for (int mode = 0; mode < kLightModeCount && !known; ++mode)
        {
            if (StrICmp(it->second, kLightModeNames[mode]) == 0)
            {
                lightMode = mode;
                known = true;
            }
        }
        if (!known)
            LogString("Invalid lightMode: " + it->second);
    }

    uint32_t requiredOptions = 0;
    if (auto it = tags.find("REQUIREOPTIONS"); it != tags.end())
    {
        // A substring search, so the option is also found among others in the same tag.
        if (ToUpper(it->second).find("SOFTVEGETATION") != std::string::npos)
            requiredOptions |= kRequireSoftVegetation;
    }

    // Bits 0 to 2 stand for 0, 1 and 2 light textures; without the tag all three are accepted.
    // With it, just the digits listed set their bits.
    uint32_t texCountMask = 7;
    if (auto it = tags.find("LIGHTTEXCOUNT"); it != tags.end())
    {
        texCountMask = 0;
        for (char c : it->second)
        {
            if (c >= '0' && c <= '2')
                texCountMask |= 1u << (c - '0');
            else
                ErrorString("Invalid character in LightTexCount - must be 0, 1, or 2");
        }
    }
    // LIGHTMODE "Pixel" (4) with LIGHTTEXCOUNT "02" (mask 5) and no options gives 0x05040000.
    m_Flags =
        requiredOptions | static_cast<uint32_t>(lightMode) << kLightModeShift | texCountMask << kLightTexCountShift;
}

// Adjusts the pass's own bindings before the base class merges them. The property sheet to draw
// with should be current by then, because the expansion looks up the stages' textures in it.
void ShaderPass::CollectChannelBindings(ChannelBinding& target, bool flag)
{
    if (m_Channels.GetTargetMask() != 0)
    {
        const int generic = m_Channels.GetSource(kBindTargetTexCoord);
        // The generic source stands for every stage, so it is spread over the numbered units, up
        // to unit 7. With vertex programs there is no such spreading.
        if (m_VertexPrograms == nullptr && generic >= 0)
        {
            const PropertySheet* sheet = GetCurrentPropertySheet();
            for (size_t i = 0; i < m_StageCount && kBindTargetTexCoord0 + i <= kBindTargetTexCoord7; ++i)
            {
                // A stage whose TexEnv is not found, or which generates its coordinates, gets no
                // binding here.
                const TexEnv* texEnv = sheet != nullptr ? sheet->FindTexEnv(m_Stages[i].texture) : nullptr;
                if (texEnv != nullptr && texEnv->GetTexGenMode() == kTexGenNone)
                    m_Channels.Bind(generic, kBindTargetTexCoord0 + static_cast<int>(i));
            }
        }
        // Removed only after the loop has used it, so the merged set holds numbered units alone.
        m_Channels.Unbind(kBindTargetTexCoord);
    }
    else
    {
        BuildDefaultChannelBindings();
    }
    ShaderState::CollectChannelBindings(target, flag);
}

void ShaderPass::BuildDefaultChannelBindings()
{
    m_Channels.Bind(kChannelSourceVertex, kBindTargetVertex);
    if (m_Lighting)
        m_Channels.Bind(kChannelSourceNormal, kBindTargetNormal);
    if (m_ColorMaterial != kColorMaterialOff)
        m_Channels.Bind(kChannelSourceColor, kBindTargetColor);
    for (size_t i = 0; i < m_StageCount; ++i)
        BindTextureCoordinate(m_Channels, m_Stages[i].texture, static_cast<int>(i));
    ProgramSet* fragment = m_FragmentPrograms;
    // Sets that also hold vertex or both-stage programs are passed over. Otherwise the position in
    // each program's texture list serves as the unit number.
    if (fragment != nullptr && fragment->GetBothStagePrograms().empty() && fragment->GetVertexPrograms().empty())
    {
        for (const auto& program : fragment->GetFragmentPrograms())
        {
            const auto& textures = program->GetParameters().GetTextureParams();
            for (size_t i = 0; i < textures.size(); ++i)
                BindTextureCoordinate(m_Channels, textures[i].property, static_cast<int>(i));
        }
    }
}

bool ShaderPass::ApplyPass()
{
    // Set before the state goes out, so this is the current pass even when Apply answers false.
    s_CurrentPass = this;
    NoteRenderStateChange();
    // The programs applied below publish how many texture units their
    // texture parameters took; the fixed-function stages go above those.
    GpuProgramCacheStats& stats = GetGpuProgramCacheStats();
    // Zeroed first, or a pass whose programs publish nothing would place its stages above the
    // units of the pass before it.
    stats.lastTextureUnitCount = 0;
    const bool result = Apply();
    GfxDevice& device = GetGfxDevice();
    // If the programs took 3 units, the stages start at unit 3; when IsShaderActive(2) is false
    // they start at 0.
    device.SetTextureCombiners(m_Combiners, device.IsShaderActive(2) ? stats.lastTextureUnitCount : 0);
    return result;
}

bool ShaderPass::IsPassSupported()
{
    // Worked out before the early return, so the answer is up to date for unsupported passes too.
    m_ReadsPerObjectValues = FindsPerObjectValues(*this, GetStages());
    if (!IsSupported())
        return false;
    // Tells the device whether the combiners have to reckon with a colour from lighting, a vertex
    // program or the mesh.
    const bool needsColor = m_Lighting || m_VertexPrograms != nullptr || m_Channels.GetSource(kBindTargetColor) >= 0 ||
                            m_ColorMaterial != kColorMaterialOff;
    GfxDevice& device = GetGfxDevice();
    // The check can run more than once on a pass; the earlier combiners go first so that their
    // handle is not lost.
    if (m_Combiners.IsValid())
        device.DeleteTextureCombiners(m_Combiners);
    m_Combiners =
        device.CreateTextureCombiners(static_cast<int>(m_StageCount), m_Stages, needsColor, m_SeparateSpecular);
    return m_Combiners.IsValid();
}

ShaderPass* ShaderPass::Clone() const
{
    // Made with new, so the clone has no storage even if this pass has one, and the caller holds
    // its single reference.
    ShaderPass* pass = new ShaderPass(*static_cast<const ShaderState*>(this));
    pass->CopyPassPart(*this);
    return pass;
}
