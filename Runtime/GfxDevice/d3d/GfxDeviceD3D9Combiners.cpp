// Fixed-function texture stages of the Direct3D back end: a generated
// "ps_1_1" pixel shader where the adapter runs one and the stages fit in it,
// texture stage states otherwise.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9ShaderAssembly.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderWriter.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D.h"

#include <algorithm>

using namespace d3d9;

namespace
{
// Turns a list of texture stages into a combiners object once, then applies it to the device each
// time it is bound. CreateTextureCombiners checks the textures, asks
// CreateFixedFunctionPixelShader for a shader and, when that gives null, translates the stages to
// stage states; an invalid handle means neither way works. SetTextureCombiners binds textures
// first, then the shader with its constants or the stage states. Both ways share
// m_CurrentFixedFunctionShader, which must match the generated shader the device holds.
constexpr int kMaxShaderStages = 4;
constexpr int kMaxStageStateStages = 8;

// The first number is 1, which leaves 0 free to mean that no generated shader is bound. Numbers
// are used rather than addresses because a new object may get the address of a deleted one and
// would then pass for the one still bound.
uint32_t NextCombinersID()
{
    static uint32_t s_Next = 0;
    return ++s_Next;
}

bool IsDot3(TextureCombinerWord word)
{
    const uint32_t operation = GetCombinerOperation(word);
    return operation == 6 || operation == 7;
}
} // namespace

IDirect3DPixelShader9* GfxDeviceD3D9::CreateFixedFunctionPixelShader(int stageCount, const ShaderTextureStage* stages,
                                                                     bool vertexColorAvailable, bool addSpecular)
{
    if (!GetGraphicsCaps().hasPixelShader1x || stageCount < 1 || stageCount > kMaxShaderStages)
        return nullptr;
    bool found = false;
    IDirect3DPixelShader9* cached =
        m_FixedFunctionShaders.Find(stageCount, stages, vertexColorAvailable, addSpecular, found);
    // A cached null is a valid answer: these stages failed before and go straight to stage states.
    // Only the flag tells that from a missing entry.
    if (found)
        return cached;

    TextureCombinerWord colorWords[kMaxShaderStages], alphaWords[kMaxShaderStages];
    for (int i = 0; i < stageCount; ++i)
    {
        colorWords[i] = stages[i].colorCombiner;
        alphaWords[i] = stages[i].alphaCombiner;
    }
    const std::string text =
        FixedFunctionShaderWriter::WriteShader(stageCount, colorWords, alphaWords, vertexColorAvailable, addSpecular);
    IDirect3DPixelShader9* shader = nullptr;
    IDirect3DDevice9* device = GetD3DDevice();
    // Empty text means a combiner has no instruction; the shader then stays null without an error
    // line.
    if (!text.empty() && device != nullptr)
    {
        const std::vector<DWORD> code = AssembleD3DShader(text);
        if (!code.empty() && FAILED(device->CreatePixelShader(code.data(), &shader)))
        {
            shader = nullptr;
            ReportMirolexError("D3D shader create error for shader " + text);
        }
    }
    // Failures are cached as well, so the same stages are not written and assembled again for
    // every new combiners object.
    m_FixedFunctionShaders.Add(stageCount, stages, vertexColorAvailable, addSpecular, shader);
    return shader;
}

TextureCombinersHandle GfxDeviceD3D9::CreateTextureCombiners(int stageCount, const ShaderTextureStage* stages,
                                                             bool vertexColorAvailable, bool addSpecular)
{
    // Zero stages are allowed, even with a null array.
    if (stageCount < 0 || stageCount > kMaxStageStateStages || (stageCount > 0 && stages == nullptr))
        return {};
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    for (int i = 0; i < stageCount; ++i)
    {
        const TexturePropertyInfo info = scopes.GetTexturePropertyInfo(stages[i].texture);
        if (!IsTexturePropertySupported(stages[i].texture, static_cast<TextureDimension>(info.dimension)))
            return {};
    }
    // Without vertex colours the stages read the primary colour from the device's texture factor.
    const DWORD primary = vertexColorAvailable ? D3DTA_DIFFUSE : D3DTA_TFACTOR;
    // Early returns below free the object; release() hands it to the handle, and
    // DeleteTextureCombiners deletes it.
    auto combiners = std::make_unique<TextureCombinersD3D>();
    combiners->uniqueID = NextCombinersID();
    combiners->stageCount = stageCount;
    // Only the address is stored, and SetTextureCombiners reads the stages through it, so the
    // array must outlive the combiners.
    combiners->stages = stages;

    if (stageCount == 0)
    {
        // The primary colour alone.
        D3D9StageStates& only = combiners->stageStates[0];
        only.colorOp = only.alphaOp = D3DTOP_SELECTARG1;
        std::fill(std::begin(only.colorArgs), std::end(only.colorArgs), primary);
        std::fill(std::begin(only.alphaArgs), std::end(only.alphaArgs), primary);
        // One stage state with a stageCount of 0: binding then turns texture units off but still
        // sends stage 0, which passes the primary colour through.
        combiners->stageStateCount = 1;
        return {combiners.release()};
    }
    combiners->pixelShader = CreateFixedFunctionPixelShader(stageCount, stages, vertexColorAvailable, addSpecular);
    if (combiners->pixelShader != nullptr)
    {
        combiners->stageStateCount = stageCount;
        return {combiners.release()};
    }

    // Without a shader, the adapter's own limit on textures used at once decides how many stages
    // fit.
    if (stageCount > static_cast<int>(GetD3DCaps().MaxSimultaneousTextures))
        return {};
    const DWORD opCaps = GetD3DCaps().TextureOpCaps;
    for (int i = 0; i < stageCount; ++i)
    {
        const ShaderTextureStage& stage = stages[i];
        D3D9StageStates& states = combiners->stageStates[i];
        // A dot product fills alpha too; the alpha word then only selects.
        const TextureCombinerWord alphaWord =
            IsDot3(stage.colorCombiner) ? (stage.alphaCombiner & ~0xFF00u) : stage.alphaCombiner;
        if (!TranslateCombinerToStageStates(stage.colorCombiner, false, opCaps, primary, states.colorOp,
                                            states.colorArgs) ||
            !TranslateCombinerToStageStates(alphaWord, true, opCaps, primary, states.alphaOp, states.alphaArgs))
            return {};
        if (stage.hasConstantColor)
        {
            // The texture factor is one value for the whole device, so one constant is kept, that
            // of the last stage that has one. It is evaluated at each bind, not here.
            combiners->usesConstantColor = true;
            combiners->constantColor = stage.constantColor;
        }
    }
    combiners->stageStateCount = stageCount;
    return {combiners.release()};
}

// Shaders come from m_FixedFunctionShaders, where several combiners may find the same one, so none
// is released here.
void GfxDeviceD3D9::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    TouchPassState();
    delete static_cast<TextureCombinersD3D*>(combiners.m_Object);
    combiners = {};
}

void GfxDeviceD3D9::SetTextureCombiners(TextureCombinersHandle handle, int firstUnit)
{
    TouchPassState();
    IDirect3DDevice9* device = GetD3DDevice();
    if (!handle.IsValid() || device == nullptr)
        return;
    const TextureCombinersD3D& combiners = *static_cast<const TextureCombinersD3D*>(handle.m_Object);
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    const int unitCount = GetGraphicsCaps().maxTexUnits;
    // The unit number is also the stage number, and units below firstUnit keep their textures.
    // With firstUnit 1, three stages and eight units, units 1 and 2 get stages 1 and 2, and units
    // 3 to 7 are turned off.
    for (int unit = std::max(firstUnit, 0); unit < unitCount; ++unit)
    {
        if (unit < combiners.stageCount)
            scopes.ApplyTexture(combiners.stages[unit].texture, combiners.stages[unit].matrix, unit);
        else
            DisableTextureUnit(unit);
    }
    // A fragment program replaces the combiners; only the textures matter then.
    if (IsShaderActive(2))
        return;

    if (combiners.pixelShader != nullptr)
    {
        for (int i = 0; i < combiners.stageCount; ++i)
        {
            // Stage i's constant belongs in register ci. It is evaluated at every bind because its
            // value may have changed, and m_PixelConstants then skips registers that already hold
            // it.
            const ColorRGBA color = combiners.stages[i].constantColor.EvaluateColor();
            const float value[4] = {color.r, color.g, color.b, color.a};
            if (m_PixelConstants.Update(i, value))
                device->SetPixelShaderConstantF(static_cast<UINT>(i), value, 1);
        }
        if (m_CurrentFixedFunctionShader != combiners.uniqueID)
        {
            device->SetPixelShader(combiners.pixelShader);
            m_CurrentFixedFunctionShader = combiners.uniqueID;
        }
        return;
    }

    if (combiners.usesConstantColor)
        device->SetRenderState(D3DRS_TEXTUREFACTOR, PackColorD3D(combiners.constantColor.EvaluateColor()));
    for (int stage = 0; stage < combiners.stageStateCount; ++stage)
    {
        const D3D9StageStates& states = combiners.stageStates[stage];
        const DWORD unit = static_cast<DWORD>(stage);
        device->SetTextureStageState(unit, D3DTSS_COLOROP, states.colorOp);
        device->SetTextureStageState(unit, D3DTSS_COLORARG1, states.colorArgs[0]);
        device->SetTextureStageState(unit, D3DTSS_COLORARG2, states.colorArgs[1]);
        // The third argument goes to ARG0, which only three-operand operations such as
        // multiply-add read.
        device->SetTextureStageState(unit, D3DTSS_COLORARG0, states.colorArgs[2]);
        device->SetTextureStageState(unit, D3DTSS_ALPHAOP, states.alphaOp);
        device->SetTextureStageState(unit, D3DTSS_ALPHAARG1, states.alphaArgs[0]);
        device->SetTextureStageState(unit, D3DTSS_ALPHAARG2, states.alphaArgs[1]);
        device->SetTextureStageState(unit, D3DTSS_ALPHAARG0, states.alphaArgs[2]);
    }
    // The device stops at the first stage whose colour operation is disabled, so one stage is
    // enough: after three stages, stage 3 is disabled and 4 to 7 may keep old values. With all
    // eight in use there is no next stage.
    if (combiners.stageStateCount < kMaxStageStateStages)
    {
        const DWORD next = static_cast<DWORD>(combiners.stageStateCount);
        device->SetTextureStageState(next, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(next, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // Stage states take effect only while no pixel shader is bound. The 0 below makes the next
    // combiners with a shader bind it again.
    device->SetPixelShader(nullptr);
    m_CurrentFixedFunctionShader = 0;
}
