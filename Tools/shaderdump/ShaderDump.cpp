/*
 * Parses shader text and writes the result as indented lines. ParseAndDumpShader redirects console
 * output into s_Console for the duration of the parse, picks a sub-shader, and hands the shader to
 * Dumper. Dumper goes from the shader's own values to its property definitions, then sub-shaders
 * with their passes, then program sets, gathering all lines in one stream. States name their
 * program sets by position in the shader's list, which is also the number on the ProgramSet lines,
 * so the two parts can be matched. The captured messages are tidied and placed before the dump.
 */
#include "Tools/shaderdump/ShaderDump.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Shaders/ProgramSet.h"
#include "Runtime/Shaders/PropertyDefinition.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/UsePass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace
{
std::string Float(float value)
{
    return FormatString("%g", static_cast<double>(value));
}

std::string Value(const FloatOrProperty& value)
{
    if (value.IsProperty())
        return std::string("[") + value.GetProperty().GetName() + "]";
    return Float(value.GetValue());
}

std::string Value(const VectorOrProperty& value)
{
    // A property for the whole vector takes precedence. Otherwise the components go through the
    // single-value form one by one, so a mixed vector can read (1 [_Gloss] 0 1).
    if (value.GetVectorProperty().IsValid())
        return std::string("[") + value.GetVectorProperty().GetName() + "]";
    return "(" + Value(value.Component(0)) + " " + Value(value.Component(1)) + " " + Value(value.Component(2)) + " " +
           Value(value.Component(3)) + ")";
}

std::string Name(FastPropertyName name)
{
    return name.IsValid() ? name.GetName() : "-";
}

// Equality means equal printed text. A property therefore never equals a constant, and two
// constants that agree to six significant digits count as the same.
bool Same(const FloatOrProperty& a, const FloatOrProperty& b)
{
    return Value(a) == Value(b);
}

bool Same(const VectorOrProperty& a, const VectorOrProperty& b)
{
    return Value(a) == Value(b);
}

// Targets start at 1, and a negative source means that nothing is bound. Pieces begin with a space
// so they can follow a word directly: source 1 feeding target 3 gives " 3<-1".
std::string Bindings(const ChannelBinding& channels)
{
    std::string text;
    for (int target = 1; target < kBindTargetCount; ++target)
    {
        if (channels.GetSource(target) >= 0)
            text += FormatString(" %d<-%d", target, channels.GetSource(target));
    }
    return text;
}

// Keeps a reference to the shader, which must outlive it, and a stream that Run adds to without
// clearing, so one Dumper serves one Run.
class Dumper
{
public:
    explicit Dumper(const IntShader& shader)
        : m_Shader(shader)
    {
    }

    std::string Run()
    {
        Line(0, "Shader \"" + m_Shader.GetName() + "\"");
        Line(1, "fallback \"" + m_Shader.GetFallbackName() + "\"" + (m_Shader.IsFallbackOff() ? " off" : ""));
        Line(1, FormatString("chosen %d queue %d shadow-flags %d pixel-lit %d script %d grab %d ignore-projector %d",
                             m_Shader.GetActiveSubShaderIndex(), m_Shader.GetRenderQueue(),
                             m_Shader.GetShadowVariantFlags(), m_Shader.HasPixelLitPass(), m_Shader.HasScriptPass(),
                             m_Shader.HasGrabPass(), m_Shader.IgnoresProjector()));
        DumpDefinitions("property", m_Shader.GetPropertyDefinitions());
        DumpDefinitions("static property", m_Shader.GetStaticPropertyDefinitions());
        const auto& subShaders = m_Shader.GetSubShaders();
        for (size_t i = 0; i < subShaders.size(); ++i)
            DumpSubShader(static_cast<int>(i), *subShaders[i]);
        const auto& sets = m_Shader.GetProgramSets();
        for (size_t i = 0; i < sets.size(); ++i)
            DumpProgramSet(static_cast<int>(i), *sets[i]);
        return m_Text.str();
    }

private:
    void Line(int indent, const std::string& text) { m_Text << std::string(indent * 2, ' ') << text << '\n'; }

    void DumpDefinitions(const char* what, const PropertyDefinitionList* list)
    {
        // A shader may have no list of a given sort; that prints nothing rather than an empty
        // heading.
        if (list == nullptr)
            return;
        // Indexed by definition.kind, so the names must stay in the order of the enumerators'
        // values.
        static const char* const kKinds[] = {"Color", "Vector", "Float", "Range", "Texture"};
        for (const PropertyDefinition& definition : list->GetDefinitions())
        {
            std::string text = FormatString("%s %s %s \"%s\"", what, definition.name.GetName(), kKinds[definition.kind],
                                            definition.description.c_str());
            switch (definition.kind)
            {
            case kPropertyColor:
            case kPropertyVector:
                text += " (" + Float(definition.value[0]) + " " + Float(definition.value[1]) + " " +
                        Float(definition.value[2]) + " " + Float(definition.value[3]) + ")";
                break;
            case kPropertyFloat:
                text += " " + Float(definition.value[0]);
                break;
            case kPropertyRange:
                text += " " + Float(definition.value[0]) + " in " + Float(definition.value[1]) + ".." +
                        Float(definition.value[2]);
                break;
            case kPropertyTexture:
                if (definition.texture.has_value())
                {
                    const TexturePropertyDefault& t = *definition.texture;
                    text +=
                        FormatString(" \"%s\" dim %d bind %d texgen %d lightmap %d", Name(t.defaultTextureName).c_str(),
                                     t.declaredDimension, t.bindDimension, t.texGen, t.lightmapMode);
                    if (t.matrixSet)
                    {
                        text += " matrix " + Name(t.matrixProperty);
                        // The elements come out in storage order, without row breaks, to keep the
                        // definition on one line.
                        for (float element : t.matrix.data)
                            text += " " + Float(element);
                    }
                }
                break;
            }
            Line(1, text);
        }
    }

    // Finds a set by address, not by content, so two identical sets keep different numbers. A null
    // pointer, or a set that is not in the shader's list, gives -1.
    int ProgramSetIndex(const ProgramSet* set) const
    {
        const auto& sets = m_Shader.GetProgramSets();
        for (size_t i = 0; i < sets.size(); ++i)
        {
            if (sets[i].get() == set)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Every field that differs from a fresh state.
    void DumpState(int indent, const ShaderState& state)
    {
        // Taking the baseline from a default-constructed state means that changing a default in
        // ShaderState also changes which fields are listed, without an edit here.
        const ShaderState fresh;
        std::vector<std::string> fields;
        // The text is built before add is called, even when the field turns out unchanged, so its
        // expression must work for default values too. ProgramSetIndex, for one, can be called
        // with null pointers here.
        auto add = [&](bool differs, const std::string& text)
        {
            if (differs)
                fields.push_back(text);
        };
        add(!state.GetName().empty(), "name \"" + state.GetName() + "\"");
        add(state.m_LOD != fresh.m_LOD, FormatString("lod %d", state.m_LOD));
        add(state.m_DepthCompare != fresh.m_DepthCompare, FormatString("ztest %d", state.m_DepthCompare));
        add(state.m_DepthWrite != fresh.m_DepthWrite, FormatString("zwrite %d", state.m_DepthWrite));
        add(state.m_Cull != fresh.m_Cull, FormatString("cull %d", state.m_Cull));
        // Fields that belong together share a line and are both shown when either differs, so a
        // changed source factor never appears without its destination. The alpha test, fog mode,
        // fog range and offset lines below work the same way.
        add(state.m_SourceBlend != fresh.m_SourceBlend || state.m_DestinationBlend != fresh.m_DestinationBlend,
            FormatString("blend %d %d", state.m_SourceBlend, state.m_DestinationBlend));
        add(state.m_ColorMask != fresh.m_ColorMask, FormatString("colormask %d", state.m_ColorMask));
        add(state.m_AlphaTestFunction != fresh.m_AlphaTestFunction ||
                !Same(state.m_AlphaTestReference, fresh.m_AlphaTestReference),
            FormatString("alphatest %d ", state.m_AlphaTestFunction) + Value(state.m_AlphaTestReference));
        add(state.m_Lighting != fresh.m_Lighting, FormatString("lighting %d", state.m_Lighting));
        add(state.m_AlphaToMask != fresh.m_AlphaToMask, FormatString("alphatomask %d", state.m_AlphaToMask));
        add(state.m_SeparateSpecular != fresh.m_SeparateSpecular,
            FormatString("separatespecular %d", state.m_SeparateSpecular));
        add(state.m_ShadeModel != fresh.m_ShadeModel, FormatString("shademodel %d", state.m_ShadeModel));
        add(state.m_ColorMaterial != fresh.m_ColorMaterial, FormatString("colormaterial %d", state.m_ColorMaterial));
        add(!Same(state.m_Color, fresh.m_Color), "color " + Value(state.m_Color));
        add(!Same(state.m_BlendConstantColor, fresh.m_BlendConstantColor),
            "blendcolor " + Value(state.m_BlendConstantColor));
        add(!Same(state.m_Ambient, fresh.m_Ambient), "ambient " + Value(state.m_Ambient));
        add(!Same(state.m_Diffuse, fresh.m_Diffuse), "diffuse " + Value(state.m_Diffuse));
        add(!Same(state.m_Specular, fresh.m_Specular), "specular " + Value(state.m_Specular));
        add(!Same(state.m_Emission, fresh.m_Emission), "emission " + Value(state.m_Emission));
        add(!Same(state.m_Shininess, fresh.m_Shininess), "shininess " + Value(state.m_Shininess));
        add(state.m_FogMode != fresh.m_FogMode || !Same(state.m_FogModeValue, fresh.m_FogModeValue),
            FormatString("fogmode %d ", state.m_FogMode) + Value(state.m_FogModeValue));
        add(!Same(state.m_FogColor, fresh.m_FogColor), "fogcolor " + Value(state.m_FogColor));
        add(!Same(state.m_FogDensity, fresh.m_FogDensity), "fogdensity " + Value(state.m_FogDensity));
        add(!Same(state.m_FogStart, fresh.m_FogStart) || !Same(state.m_FogEnd, fresh.m_FogEnd),
            "fogrange " + Value(state.m_FogStart) + " " + Value(state.m_FogEnd));
        add(!Same(state.m_DepthBiasFactor, fresh.m_DepthBiasFactor) ||
                !Same(state.m_DepthBiasUnits, fresh.m_DepthBiasUnits),
            "offset " + Value(state.m_DepthBiasFactor) + " " + Value(state.m_DepthBiasUnits));
        // A state with just a vertex set shows its fragment side as -1, for example programs
        // vertex 0 fragment -1.
        add(state.m_VertexPrograms != nullptr || state.m_FragmentPrograms != nullptr,
            FormatString("programs vertex %d fragment %d", ProgramSetIndex(state.m_VertexPrograms),
                         ProgramSetIndex(state.m_FragmentPrograms)));
        add(state.m_ProgramError, "program-error");
        add(state.GetChannels().GetTargetMask() != 0, "bindings" + Bindings(state.GetChannels()));
        for (const auto& [key, value] : state.GetTags())
            fields.push_back("tag " + key + "=" + value);
        for (const std::string& field : fields)
            Line(indent, field);
    }

    void DumpSubShader(int index, const SubShader& subShader)
    {
        Line(1, FormatString("SubShader %d passes %d", index, subShader.GetPassCount()));
        // The sub-shader passes as a ShaderState, so its own settings go through the same listing
        // as those of a pass, one level shallower.
        DumpState(2, subShader);
        const auto& passes = subShader.GetPasses();
        for (size_t i = 0; i < passes.size(); ++i)
            DumpPass(static_cast<int>(i), *passes[i]);
    }

    void DumpPass(int index, const ShaderPass& pass)
    {
        std::string kind = "Pass";
        // The first cast that succeeds decides the kind, so a class derived from one tested here
        // must be tried before its base. A pass that matches none stays a plain Pass. Any details
        // go before the index, as in UsePass "a/B" 1 flags 0x00000000.
        if (const auto* grab = dynamic_cast<const GrabPass*>(&pass))
            kind = "GrabPass" + TexturePassText(*grab);
        else if (const auto* offscreen = dynamic_cast<const OffscreenPass*>(&pass))
            kind = "OffscreenPass" + TexturePassText(*offscreen) +
                   (offscreen->m_ClearColorSet ? " clearcolor " + Value(offscreen->m_ClearColor) : "") +
                   (offscreen->m_ClearDepth ? " cleardepth" : "");
        else if (const auto* script = dynamic_cast<const ScriptPass*>(&pass))
            kind = "ScriptPass \"" + script->m_ScriptName + "\"";
        else if (const auto* use = dynamic_cast<const UsePassEntry*>(&pass))
            kind = "UsePass \"" + use->GetText() + "\"";
        else if (const auto* reference = dynamic_cast<const PassReference*>(&pass))
            kind = "PassReference \"" + reference->GetReferencedPass().GetName() + "\"";
        Line(2, FormatString("%s %d flags 0x%08x", kind.c_str(), index, pass.GetFlags()));
        DumpState(3, pass);
        const auto& stages = pass.GetStages();
        for (size_t i = 0; i < stages.size(); ++i)
        {
            const ShaderTextureStage& stage = stages[i];
            // The texture column is always filled, with a dash when unset, while matrix and
            // constant color appear just when present.
            std::string text = FormatString("stage %d %s color 0x%08x alpha 0x%08x", static_cast<int>(i),
                                            Name(stage.texture).c_str(), stage.colorCombiner, stage.alphaCombiner);
            if (stage.matrix.IsValid())
                text += " matrix " + Name(stage.matrix);
            if (stage.hasConstantColor)
                text += " constant " + Value(stage.constantColor);
            Line(3, text);
        }
    }

    static std::string TexturePassText(const TexturePass& pass)
    {
        return FormatString(" size %d scale ", pass.m_TextureSize) + Float(pass.m_TextureScale) + " border " +
               Value(pass.m_BorderScale) + " texture " + Name(pass.m_TextureName);
    }

    void DumpProgramSet(int index, const ProgramSet& set)
    {
        Line(1, FormatString("ProgramSet %d requested %d supported %d both %d vertex %d fragment %d", index,
                             set.GetRequestedStages(), set.GetSupportedStages(),
                             static_cast<int>(set.GetBothStagePrograms().size()),
                             static_cast<int>(set.GetVertexPrograms().size()),
                             static_cast<int>(set.GetFragmentPrograms().size())));
        // The programs follow in the order of the counts above, which is how to tell them apart:
        // with both 1 vertex 2 fragment 1, the first line is a both-stage program, the next two
        // are vertex programs and the last is a fragment program. Taking addresses avoids copying
        // the lists.
        for (const auto* list : {&set.GetBothStagePrograms(), &set.GetVertexPrograms(), &set.GetFragmentPrograms()})
        {
            for (const auto& info : *list)
                DumpProgram(*info);
        }
    }

    void DumpProgram(const ProgramInfo& info)
    {
        // Optional parts add words to the same line, so a program without keywords, bindings or
        // parameters shows its kind alone.
        std::string text = FormatString("program kind %d", info.GetProgram()->GetKind());
        for (int keyword : info.GetKeywords())
            text += FormatString(" keyword %d", keyword);
        if (info.GetChannels().GetTargetMask() != 0)
            text += " bindings" + Bindings(info.GetChannels());
        const GpuProgramParameters& parameters = info.GetParameters();
        for (const auto& vector : parameters.GetVectorParams())
            text += FormatString(" local %d ", vector.index) + Value(vector.value);
        for (const auto& matrix : parameters.GetMatrixParams())
            text += FormatString(" matrix %d %s", matrix.index, Name(matrix.property).c_str());
        for (const auto& texture : parameters.GetTextureParams())
            text += FormatString(" texture %s %d", Name(texture.property).c_str(), texture.location);
        Line(2, text);
    }

    const IntShader& m_Shader;
    std::ostringstream m_Text;
};

// Static because the console writer is a plain function with no argument through which a buffer
// could be passed. It also means that captures must not overlap.
std::string s_Console;

void CaptureConsole(const char* text, size_t length)
{
    s_Console.append(text, length);
}

// One "console:" line per printed line, without the source positions of log lines.
std::string ConsoleLines(const std::string& printed)
{
    std::string lines;
    std::istringstream stream(printed);
    std::string line;
    while (std::getline(stream, line))
    {
        // The position is cut first, which exposes blanks in front of it to the trimming below. A
        // line that held nothing else ends up empty and is dropped.
        const size_t position = line.find("(Filename: ");
        if (position != std::string::npos)
            line.erase(position);
        // Characters echoed after "ZWrite" or "ColorMaterial" run into the next line.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.pop_back();
        // An empty line gives npos here, and the call then erases nothing.
        line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty())
            lines += "console: " + line + "\n";
    }
    return lines;
}
} // namespace

std::string DumpShader(const IntShader& shader)
{
    return Dumper(shader).Run();
}

std::string ParseAndDumpShader(std::string_view text)
{
    // Drops what an earlier call captured, which would otherwise be repeated.
    s_Console.clear();
    const ConsoleWriter previous = SetConsoleWriter(CaptureConsole);
    std::unique_ptr<IntShader> shader = ParseMirolexShader(text);
    // As a shader asset does after parsing.
    if (shader != nullptr)
        shader->ChooseSubShader();
    // main looks for this exact no-shader line to choose its exit code, so the two must change
    // together.
    std::string dump = shader != nullptr ? DumpShader(*shader) : "no shader\n";
    // The shader is destroyed while the capture is still in place, so any messages from its
    // destructor are collected too, and s_Console is read after the last of them.
    shader.reset();
    SetConsoleWriter(previous);
    return ConsoleLines(s_Console) + dump;
}
