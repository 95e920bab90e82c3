// Fixed-function texture stages of the OpenGL device: each stage's colour
// and alpha combine run through the texture environment's combine mode, the
// three-argument operations through the combine3 operations where the driver
// has them and through combine4 otherwise.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"

#include <algorithm>

namespace
{
// What a combiners handle points at. The stages belong to the pass.
struct TextureCombinersGL
{
    int stageCount;
    const ShaderTextureStage* stages;
};

constexpr GLenum kSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
// By the argument's alpha (bit 2) and one-minus (bit 3) flags.
constexpr GLenum kColorOperands[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
constexpr GLenum kAlphaOperands[4] = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
constexpr GLenum kTwoArgumentOperations[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                              GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
constexpr GLenum kCombine3Operations[4] = {GL_INTERPOLATE, GL_MODULATE_ADD_ATI, GL_MODULATE_SIGNED_ADD_ATI,
                                           GL_MODULATE_SUBTRACT_ATI};
// Kinds 1 and 2 only: A x T + B, plain or signed.
constexpr GLenum kCombine4Operations[4] = {0, GL_ADD, GL_ADD_SIGNED, 0};

constexpr uint32_t kTwoArgumentOperationCount = 8;

uint32_t GetThreeArgumentKind(uint32_t operation)
{
    return (operation >> 5) & 3u;
}

// The names of one of the two combiners of a unit.
struct CombinerNames
{
    GLenum combine;
    GLenum sources[4];
    GLenum operands[4];
    GLenum scale;
    const GLenum* operandTable;
    // The operand that makes argument 3 of combine4 read 1 from GL_ZERO.
    GLenum oneFromZero;
};

constexpr CombinerNames kColorNames = {GL_COMBINE_RGB,
                                       {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB, GL_SOURCE3_RGB_NV},
                                       {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB, GL_OPERAND3_RGB_NV},
                                       GL_RGB_SCALE,
                                       kColorOperands,
                                       GL_ONE_MINUS_SRC_COLOR};
constexpr CombinerNames kAlphaNames = {GL_COMBINE_ALPHA,
                                       {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA, GL_SOURCE3_ALPHA_NV},
                                       {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA, GL_OPERAND3_ALPHA_NV},
                                       GL_ALPHA_SCALE,
                                       kAlphaOperands,
                                       GL_ONE_MINUS_SRC_ALPHA};

bool NeedsCombine4(TextureCombinerWord word, const GraphicsCaps& caps)
{
    const uint32_t operation = GetCombinerOperation(word);
    return (operation & kCombinerOperationThreeArgument) != 0 && GetThreeArgumentKind(operation) != 0 &&
           !caps.hasCombine3;
}

// Replace, modulate, add and add signed have a four-argument form; a unit in
// the four-argument mode runs both of its combiners in it.
bool HasCombine4Form(uint32_t twoArgumentOperation)
{
    return twoArgumentOperation <= 3;
}

// False for a stage this hardware cannot combine.
bool IsCombinerWordSupported(TextureCombinerWord word, bool combine4Mode, const GraphicsCaps& caps)
{
    const uint32_t operation = GetCombinerOperation(word);
    if ((operation & kCombinerOperationThreeArgument) != 0)
    {
        const uint32_t kind = GetThreeArgumentKind(operation);
        if (caps.hasCombine3)
            return true;
        if (kind == 0)
            return !combine4Mode;
        // Multiply-subtract has no four-argument form.
        return caps.hasCombine4 && kind != 3;
    }
    if (operation >= kTwoArgumentOperationCount)
        return false;
    if (combine4Mode && !HasCombine4Form(operation))
        return false;
    if (operation == 6 || operation == 7)
        return caps.hasDot3;
    return true;
}

// Sends one combiner (colour or alpha) of the active unit, in the
// four-argument form when the unit runs in that mode.
void SendCombiner(GLFunctions& gl, const CombinerNames& names, TextureCombinerWord word, bool combine4Mode)
{
    const uint32_t argumentA = GetCombinerArgumentA(word);
    const uint32_t argumentB = GetCombinerArgumentB(word);
    const uint32_t operation = GetCombinerOperation(word);
    auto setArgument = [&](int slot, GLenum source, GLenum operand)
    {
        gl.TexEnvi(GL_TEXTURE_ENV, names.sources[slot], GLint(source));
        gl.TexEnvi(GL_TEXTURE_ENV, names.operands[slot], GLint(operand));
    };
    auto setWordArgument = [&](int slot, uint32_t argument)
    { setArgument(slot, kSources[argument & 3u], names.operandTable[(argument >> 2) & 3u]); };
    auto setOne = [&](int slot) { setArgument(slot, GL_ZERO, names.oneFromZero); };
    auto setZero = [&](int slot) { setArgument(slot, GL_ZERO, names.operandTable[0]); };

    if ((operation & kCombinerOperationThreeArgument) != 0)
    {
        const uint32_t kind = GetThreeArgumentKind(operation);
        // The third argument always reads alpha.
        const GLenum thirdSource = kSources[operation & 3u];
        const GLenum thirdOperand =
            (operation & kCombinerArgumentOneMinus) != 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        if (combine4Mode)
        {
            // A x T + B x 1.
            gl.TexEnvi(GL_TEXTURE_ENV, names.combine, GLint(kCombine4Operations[kind]));
            setWordArgument(0, argumentA);
            setArgument(1, thirdSource, thirdOperand);
            setWordArgument(2, argumentB);
            setOne(3);
        }
        else
        {
            gl.TexEnvi(GL_TEXTURE_ENV, names.combine, GLint(kCombine3Operations[kind]));
            setWordArgument(0, argumentA);
            setWordArgument(1, argumentB);
            setArgument(2, thirdSource, thirdOperand);
        }
    }
    else if (combine4Mode)
    {
        // Replace A x 1 + 0 x 0, modulate A x B + 0 x 0, add (signed) A x 1 + B x 1.
        gl.TexEnvi(GL_TEXTURE_ENV, names.combine, GLint(operation == 3 ? GL_ADD_SIGNED : GL_ADD));
        setWordArgument(0, argumentA);
        if (operation == 1)
            setWordArgument(1, argumentB);
        else
            setOne(1);
        if (operation >= 2)
        {
            setWordArgument(2, argumentB);
            setOne(3);
        }
        else
        {
            setZero(2);
            setZero(3);
        }
    }
    else
    {
        gl.TexEnvi(GL_TEXTURE_ENV, names.combine, GLint(kTwoArgumentOperations[operation]));
        setWordArgument(0, argumentA);
        setWordArgument(1, argumentB);
    }
    gl.TexEnvf(GL_TEXTURE_ENV, names.scale, float(GetCombinerScale(word)));
}
} // namespace

TextureCombinersHandle GfxDeviceGL::CreateTextureCombiners(int stageCount, const ShaderTextureStage* stages, bool, bool)
{
    if (stageCount < 0 || stageCount > m_Caps.maxTexUnits || (stageCount > 0 && stages == nullptr))
        return TextureCombinersHandle{};
    for (int i = 0; i < stageCount; ++i)
    {
        const ShaderTextureStage& stage = stages[i];
        // The alpha word is checked too: an operation it cannot run would
        // otherwise reach the driver as an undefined mode.
        const bool combine4Mode =
            NeedsCombine4(stage.colorCombiner, m_Caps) || NeedsCombine4(stage.alphaCombiner, m_Caps);
        if (!IsCombinerWordSupported(stage.colorCombiner, combine4Mode, m_Caps) ||
            !IsCombinerWordSupported(stage.alphaCombiner, combine4Mode, m_Caps))
            return TextureCombinersHandle{};
        const TexturePropertyInfo info = GetShaderPropertyScopes().GetTexturePropertyInfo(stage.texture);
        if (!IsTexturePropertySupported(stage.texture, TextureDimension(info.dimension)))
            return TextureCombinersHandle{};
    }
    return TextureCombinersHandle{new TextureCombinersGL{stageCount, stages}};
}

void GfxDeviceGL::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    TouchPassState();
    delete static_cast<TextureCombinersGL*>(combiners.m_Object);
    combiners = TextureCombinersHandle{};
}

void GfxDeviceGL::SetTextureCombiners(TextureCombinersHandle combiners, int firstUnit)
{
    TouchPassState();
    if (!combiners.IsValid())
        return;
    const TextureCombinersGL& chain = *static_cast<const TextureCombinersGL*>(combiners.m_Object);
    // A fragment program replaces the combiners; only the textures matter then.
    const bool fragmentProgram = IsShaderActive(2);
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    for (int unit = std::max(firstUnit, 0); unit < m_Caps.maxTexUnits; ++unit)
    {
        if (unit >= chain.stageCount)
        {
            for (; unit < m_Caps.maxTexUnits; ++unit)
                DisableTextureUnit(unit);
            break;
        }
        const ShaderTextureStage& stage = chain.stages[unit];
        scopes.ApplyTexture(stage.texture, stage.matrix, unit);
        if (fragmentProgram)
            continue;
        GLTextureUnitState& state = m_State.units[unit];
        state.constantColor = stage.constantColor.EvaluateColor();
        const GLfloat color[4] = {state.constantColor.r, state.constantColor.g, state.constantColor.b,
                                  state.constantColor.a};
        m_GL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
        ApplyCombinerWords(state, stage.colorCombiner, stage.alphaCombiner);
    }
    ActivateUnit(0);
}

void GfxDeviceGL::ApplyCombinerWords(GLTextureUnitState& unit, TextureCombinerWord color, TextureCombinerWord alpha)
{
    // A unit runs both combiners in the four-argument mode when either
    // needs it; changing modes sends both again.
    const bool combine4Mode = NeedsCombine4(color, m_Caps) || NeedsCombine4(alpha, m_Caps);
    const bool modeChanged = unit.combine4Mode != int32_t(combine4Mode);
    if (modeChanged || unit.colorCombiner != int64_t(color))
    {
        m_GL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, combine4Mode ? GL_COMBINE4_NV : GL_COMBINE);
        SendCombiner(m_GL, kColorNames, color, combine4Mode);
        unit.colorCombiner = color;
        unit.combine4Mode = combine4Mode;
    }
    // Dot3 fills alpha too, so its alpha combine is never looked at. Only the
    // operation's low three bits are tested.
    const uint32_t operation = GetCombinerOperation(color) & 7u;
    if (operation == 6 || operation == 7)
        return;
    if (modeChanged || unit.alphaCombiner != int64_t(alpha))
    {
        SendCombiner(m_GL, kAlphaNames, alpha, combine4Mode);
        unit.alphaCombiner = alpha;
    }
}
