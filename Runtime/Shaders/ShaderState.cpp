/*
 * Holds the render state of one shader block and turns it into device calls. Blocks are built by
 * copying an enclosing block and then overriding parts of it, with the tag table shared until one
 * side edits it. Program sets are attached per stage, so a block can mix its own vertex set with
 * an inherited fragment set. Apply resolves property-driven values at the moment of the call and
 * sends them on, while a mask shared by every block can hold back fog and colour mask. IsSupported
 * compares the blend factors and programs with the hardware's capabilities and changes nothing.
 */
#include "Runtime/Shaders/ShaderState.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ProgramSet.h"
#include "Runtime/Shaders/ShaderInputVersion.h"
#include "Runtime/Utilities/AsciiStrings.h"

#include <algorithm>

namespace
{
uint32_t s_AppliedStateMask = ~0u;

// A non-null result implies a non-null outInfo, which Apply relies on when it reads the parameters
// after testing only the program.
GpuProgram* ChooseProgram(ProgramSet* set, int stage, ProgramInfo*& outInfo)
{
    outInfo = set != nullptr ? set->GetProgram(stage) : nullptr;
    return outInfo != nullptr ? outInfo->GetProgram() : nullptr;
}
} // namespace

const ShaderTagMap& SharedShaderTags::Empty()
{
    static const ShaderTagMap empty;
    return empty;
}

ShaderTagMap& SharedShaderTags::Edit()
{
    // Copy on write: with a parent and two nested blocks on one table the use count is 3, so the
    // block that edits gets its own copy and the other two keep theirs unchanged.
    if (m_Map == nullptr)
        m_Map = std::make_shared<ShaderTagMap>();
    else if (m_Map.use_count() > 1)
        m_Map = std::make_shared<ShaderTagMap>(*m_Map);
    return *m_Map;
}

void SharedShaderTags::Merge(ShaderTagMap&& tags)
{
    if (tags.empty())
        return;
    // With no table yet, the whole map is taken over. Otherwise std::map::merge moves only absent
    // keys and leaves duplicates behind in tags, so the value already held wins. Keys compare
    // without case: a held "Queue" also blocks an incoming "QUEUE".
    if (m_Map == nullptr)
        m_Map = std::make_shared<ShaderTagMap>(std::move(tags));
    else
        Edit().merge(tags);
}

void EnableAppliedStates(uint32_t bits)
{
    // Setting bits that are already set changes nothing, so the input change is noted only when
    // the mask really differs.
    if ((s_AppliedStateMask | bits) == s_AppliedStateMask)
        return;
    s_AppliedStateMask |= bits;
    NoteShaderInputChange();
}

void DisableAppliedStates(uint32_t bits)
{
    if ((s_AppliedStateMask & ~bits) == s_AppliedStateMask)
        return;
    s_AppliedStateMask &= ~bits;
    NoteShaderInputChange();
}

uint32_t GetAppliedStateMask()
{
    return s_AppliedStateMask;
}

// A member missing from this list would silently start at its default instead of the parent's
// value, so a new field needs a line here and usually one in Reset. The program error is inherited
// too: a block nested in a failed one stays unsupported whatever programs it attaches itself.
ShaderState::ShaderState(const ShaderState& parent)
    : m_DepthCompare(parent.m_DepthCompare)
    , m_AlphaTestFunction(parent.m_AlphaTestFunction)
    , m_AlphaTestReference(parent.m_AlphaTestReference)
    , m_Shininess(parent.m_Shininess)
    , m_Cull(parent.m_Cull)
    , m_DepthWrite(parent.m_DepthWrite)
    , m_Lighting(parent.m_Lighting)
    , m_AlphaToMask(parent.m_AlphaToMask)
    , m_SourceBlend(parent.m_SourceBlend)
    , m_DestinationBlend(parent.m_DestinationBlend)
    , m_ColorMask(parent.m_ColorMask)
    , m_Color(parent.m_Color)
    , m_BlendConstantColor(parent.m_BlendConstantColor)
    , m_Diffuse(parent.m_Diffuse)
    , m_Ambient(parent.m_Ambient)
    , m_Specular(parent.m_Specular)
    , m_Emission(parent.m_Emission)
    , m_ShadeModel(parent.m_ShadeModel)
    , m_SeparateSpecular(parent.m_SeparateSpecular)
    , m_FogStart(parent.m_FogStart)
    , m_FogEnd(parent.m_FogEnd)
    , m_FogDensity(parent.m_FogDensity)
    , m_FogModeValue(parent.m_FogModeValue)
    , m_FogColor(parent.m_FogColor)
    , m_FogMode(parent.m_FogMode)
    , m_DepthBiasFactor(parent.m_DepthBiasFactor)
    , m_DepthBiasUnits(parent.m_DepthBiasUnits)
    , m_Channels(parent.m_Channels)
    , m_VertexPrograms(parent.m_VertexPrograms)
    , m_FragmentPrograms(parent.m_FragmentPrograms)
    , m_ColorMaterial(parent.m_ColorMaterial)
    , m_LOD(parent.m_LOD)
    , m_ProgramError(parent.m_ProgramError)
    , m_Tags(parent.m_Tags)
{
}

void ShaderState::CollectChannelBindings(ChannelBinding& target, bool /*flag*/)
{
    target.MergeFrom(m_Channels);
}

int ShaderState::GetShadowVariantFlags() const
{
    int flags = 0;
    if (m_VertexPrograms != nullptr)
        flags |= m_VertexPrograms->GetShadowVariantFlags();
    if (m_FragmentPrograms != nullptr)
        flags |= m_FragmentPrograms->GetShadowVariantFlags();
    return flags;
}

void ShaderState::Reset()
{
    // Taking the values from a default-constructed state keeps the defaults in one place, the
    // member initialisers.
    const ShaderState fresh;
    m_Name.clear();
    m_DepthCompare = fresh.m_DepthCompare;
    m_AlphaTestFunction = fresh.m_AlphaTestFunction;
    m_AlphaTestReference = fresh.m_AlphaTestReference;
    m_Shininess = fresh.m_Shininess;
    m_Cull = fresh.m_Cull;
    m_DepthWrite = fresh.m_DepthWrite;
    m_Lighting = fresh.m_Lighting;
    m_AlphaToMask = fresh.m_AlphaToMask;
    m_SourceBlend = fresh.m_SourceBlend;
    m_DestinationBlend = fresh.m_DestinationBlend;
    m_ColorMask = fresh.m_ColorMask;
    m_Color = fresh.m_Color;
    m_BlendConstantColor = fresh.m_BlendConstantColor;
    m_Diffuse = fresh.m_Diffuse;
    m_Ambient = fresh.m_Ambient;
    m_Specular = fresh.m_Specular;
    m_Emission = fresh.m_Emission;
    m_ShadeModel = fresh.m_ShadeModel;
    m_SeparateSpecular = fresh.m_SeparateSpecular;
    m_FogStart = fresh.m_FogStart;
    m_FogEnd = fresh.m_FogEnd;
    m_FogDensity = fresh.m_FogDensity;
    m_FogModeValue = fresh.m_FogModeValue;
    m_FogColor = fresh.m_FogColor;
    m_FogMode = fresh.m_FogMode;
    m_DepthBiasFactor = fresh.m_DepthBiasFactor;
    m_DepthBiasUnits = fresh.m_DepthBiasUnits;
    // Only the references are dropped; the sets belong to the shader and are not deleted here.
    m_VertexPrograms = nullptr;
    m_FragmentPrograms = nullptr;
    m_ColorMaterial = fresh.m_ColorMaterial;
    m_LOD = fresh.m_LOD;
    m_ProgramError = false;
}

void ShaderState::SetName(const std::string& name)
{
    m_Name = name;
    ToUpperInPlace(m_Name);
}

void ShaderState::SetPrograms(ProgramSet* programs)
{
    if (programs == nullptr)
        return;
    // The error is sticky: attaching a fully supported set later does not clear it, only Reset
    // does.
    if (!programs->AllSupported())
        m_ProgramError = true;
    // Each stage is replaced on its own. A set supporting just the vertex stage leaves the
    // inherited fragment set in place, and one supporting neither adds no channel bindings.
    const int supported = programs->GetSupportedStages();
    if (supported & ProgramSet::kStageVertex)
        m_VertexPrograms = programs;
    if (supported & ProgramSet::kStageFragment)
        m_FragmentPrograms = programs;
    if (supported != 0)
        programs->MergeBindings(m_Channels);
}

bool ShaderState::HasPrograms(int stageMask) const
{
    if ((stageMask & ProgramSet::kStageVertex) && m_VertexPrograms == nullptr)
        return false;
    if ((stageMask & ProgramSet::kStageFragment) && m_FragmentPrograms == nullptr)
        return false;
    return true;
}

bool ShaderState::Apply() const
{
    GfxDevice& device = GetGfxDevice();

    ProgramInfo* vertexInfo = nullptr;
    ProgramInfo* fragmentInfo = nullptr;
    GpuProgram* vertex = ChooseProgram(m_VertexPrograms, ProgramSet::kStageVertex, vertexInfo);
    GpuProgram* fragment = ChooseProgram(m_FragmentPrograms, ProgramSet::kStageFragment, fragmentInfo);
    device.SetShaders(vertex != nullptr ? vertex->GetKind() : kGpuProgramNone, vertex,
                      fragment != nullptr ? fragment->GetKind() : kGpuProgramNone, fragment);
    if (vertex != nullptr)
        vertex->ApplyParameters(vertexInfo->GetParameters());
    if (fragment != nullptr)
        fragment->ApplyParameters(fragmentInfo->GetParameters());

    // With the fog bit masked out, neither call is made and the device keeps the fog it already
    // had.
    if (s_AppliedStateMask & kAppliedStateFog)
    {
        int mode = m_FogMode;
        if (mode == -1)
        {
            // The cast drops the fraction, so a property value of 1.9 gives mode 1. Anything
            // outside the enum's range turns fog off rather than reaching the device as an invalid
            // mode.
            mode = static_cast<int>(m_FogModeValue.Evaluate());
            if (mode < kFogOff || mode > kFogExp2)
                mode = kFogOff;
        }
        if (mode != kFogOff)
            device.EnableFog(static_cast<FogMode>(mode), m_FogStart.Evaluate(), m_FogEnd.Evaluate(),
                             m_FogDensity.Evaluate(), m_FogColor.EvaluateColor());
        else
            device.DisableFog();
    }
    device.SetDepthState(m_DepthCompare, m_DepthWrite);
    device.SetDepthBias(m_DepthBiasFactor.Evaluate(), m_DepthBiasUnits.Evaluate());
    if (s_AppliedStateMask & kAppliedStateColorMask)
        device.SetColorMask(m_ColorMask);
    device.SetAlphaTest(m_AlphaTestFunction, m_AlphaTestReference.Evaluate(), m_AlphaToMask);
    device.SetCullMode(m_Cull);
    device.SetBlendFactors(m_SourceBlend, m_DestinationBlend);
    device.SetLighting(m_Lighting, m_SeparateSpecular);
    device.SetColorMaterial(m_ColorMaterial);
    // The test is on the attached set, not on the program chosen above, so the material is sent
    // for an unlit block with a vertex set even if that set yielded no program.
    if (m_Lighting || m_VertexPrograms != nullptr)
        device.SetMaterial(m_Ambient.EvaluateColor(), m_Diffuse.EvaluateColor(), m_Specular.EvaluateColor(),
                           m_Emission.EvaluateColor(), m_Shininess.Evaluate());
    const Vector4f color = m_Color.Evaluate();
    device.SetColor(color.GetPtr());
    device.SetBlendConstantColor(m_BlendConstantColor.EvaluateColor());
    return true;
}

bool ShaderState::IsSupported() const
{
    // Also catches a failed set that was attached to no stage or has since been replaced, which
    // the two checks below cannot see.
    if (m_ProgramError)
        return false;
    if (m_VertexPrograms != nullptr && !m_VertexPrograms->AllSupported())
        return false;
    if (m_FragmentPrograms != nullptr && !m_FragmentPrograms->AllSupported())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    auto isConstantColor = [](BlendFactor factor)
    { return factor == kBlendConstantColor || factor == kBlendOneMinusConstantColor; };
    auto isConstantAlpha = [](BlendFactor factor)
    { return factor == kBlendConstantAlpha || factor == kBlendOneMinusConstantAlpha; };
    // The device has one blend constant, used as colour or as alpha. A source of
    // kBlendConstantColor with a destination of kBlendOneMinusConstantAlpha sets both flags and so
    // needs both capabilities.
    const bool byColor = isConstantColor(m_SourceBlend) || isConstantColor(m_DestinationBlend);
    const bool byAlpha = isConstantAlpha(m_SourceBlend) || isConstantAlpha(m_DestinationBlend);
    if ((byColor || byAlpha) && !caps.hasBlendConstantColor)
        return false;
    if (byColor && byAlpha && !caps.hasMixedBlendConstants)
        return false;
    // These factors multiply a colour by itself or by its own complement: a source of 0.5 with
    // kBlendSrcColor contributes 0.25. The crossed forms, such as kBlendDstColor as the source
    // factor, need no such capability.
    if (m_SourceBlend == kBlendSrcColor || m_SourceBlend == kBlendOneMinusSrcColor ||
        m_DestinationBlend == kBlendDstColor || m_DestinationBlend == kBlendOneMinusDstColor)
        return caps.hasBlendSquare;
    return true;
}
