/*
 * Writes ps_1_1 assembly text that reproduces fixed-function texture combiners. WriteShader goes
 * through the stages, calling AddCombiner for the colour word and then the alpha word; r0 carries
 * the result from stage to stage and r1 is scratch for constants. AddCombiner puts register loads
 * in preLines and the instruction in mainLines, and its flags can ask WriteShader to go back and
 * saturate the previous stage's instruction. An operation it does not know makes the whole result
 * an empty string.
 */
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderWriter.h"

namespace FixedFunctionShaderWriter
{
namespace
{
constexpr uint32_t kOperandOneMinusColor = 2;
constexpr uint32_t kOperandOneMinusAlpha = 3;
constexpr uint32_t kOperandAlpha = 1;

// The low two bits of an argument are its source and the next two its operand: 13 (binary 1101) is
// source 1 with operand 3, one minus alpha.
uint32_t OperandOf(uint32_t argument)
{
    return (argument >> 2) & 3u;
}

const char* PrefixOf(uint32_t operand)
{
    return operand >= kOperandOneMinusColor ? "1-" : "";
}

// Alpha combiners read the alpha channel anyway.
const char* SelectorOf(uint32_t operand, bool alpha)
{
    return !alpha && (operand == kOperandAlpha || operand == kOperandOneMinusAlpha) ? ".a" : "";
}

// Picks the column of kDestinations: a scale of 2 or 3 gives _x2, 4 or more gives _x4, anything
// lower no suffix.
int ScaleIndexOf(TextureCombinerWord word)
{
    const uint32_t scale = GetCombinerScale(word);
    return scale >= 4 ? 2 : scale >= 2 ? 1 : 0;
}

// Ends in a bare "c" so that the caller can append the constant's number.
std::string SaturatingMove(bool alpha)
{
    return alpha ? "+mov_sat r1.a, c" : "mov_sat r1.rgb, c";
}

// "_sat" after the opcode (and its scale) of the instruction that starts at start.
void InsertSaturate(std::string& text, size_t start)
{
    // The first blank follows the opcode and its scale, so "mul_x2 r0.rgb" becomes "mul_x2_sat
    // r0.rgb".
    const size_t blank = text.find(' ', start);
    if (blank != std::string::npos)
        text.insert(blank, "_sat");
}
} // namespace

// Stage 0 has no previous result, so it starts from the vertex colour, or from c4 when there is
// none. Stage constants use c0 upwards, so c4 stays free only with at most four stages.
std::string AddArgument(int stage, uint32_t source, bool vertexColorAvailable)
{
    switch (source)
    {
    case kCombinerSourcePrevious:
        if (stage > 0)
            return "r0";
        return vertexColorAvailable ? "v0" : "c4";
    case kCombinerSourceTexture:
        return "t" + std::to_string(stage);
    case kCombinerSourceConstant:
        return "c" + std::to_string(stage);
    default:
        return vertexColorAvailable ? "v0" : "c4";
    }
}

// Rewrites an argument that may not name a constant directly. A complemented constant goes through
// r1: "1-c2" adds "mov_sat r1.rgb, c2" and becomes "1-r1". A plain constant does so only when
// needsRegister is set, as for the dot products, which put _bx2 on their arguments.
void AddConstantOp(std::string& argument, std::string& preLines, uint32_t operand, bool needsRegister, bool alpha)
{
    if (argument.size() > 3 && argument.compare(0, 3, "1-c") == 0)
    {
        preLines += SaturatingMove(alpha) + argument.substr(3) + "\n";
        argument = std::string("1-r1") + SelectorOf(operand, alpha);
    }
    if (needsRegister && argument.size() >= 2 && argument[0] == 'c')
    {
        preLines += SaturatingMove(alpha) + argument.substr(1) + "\n";
        argument = std::string("r1") + SelectorOf(operand, alpha);
    }
}

CombinerFlags AddCombiner(TextureCombinerWord word, int stage, bool vertexColorAvailable, bool alpha,
                          std::string& mainLines, std::string& preLines)
{
    const uint32_t a = GetCombinerArgumentA(word);
    const uint32_t b = GetCombinerArgumentB(word);
    const uint32_t operation = GetCombinerOperation(word);
    const bool dot3 = operation == 6 || operation == 7;
    const bool previousB = (b & 3u) == kCombinerSourcePrevious;
    CombinerFlags flags;

    std::string f =
        PrefixOf(OperandOf(a)) + AddArgument(stage, a & 3u, vertexColorAvailable) + SelectorOf(OperandOf(a), alpha);
    std::string s = PrefixOf(OperandOf(b)) + AddArgument(stage, b & 3u, vertexColorAvailable);
    // Kept apart from s because _bias and _bx2 have to stand before the selector, as in
    // "r0_bias.a".
    const std::string e = SelectorOf(OperandOf(b), alpha);
    static const char* const kDestinations[3][3] = {
        {" r0.rgb", "_x2 r0.rgb", "_x4 r0.rgb"}, {" r0.a", "_x2 r0.a", "_x4 r0.a"}, {" r0", "_x2 r0", "_x4 r0"}};
    // Operation 7 in a colour word writes all of r0, so it takes the third row; otherwise colour
    // and alpha write only their own part.
    const int kind = operation == 7 && !alpha ? 2 : alpha ? 1 : 0;
    const std::string d = kDestinations[kind][ScaleIndexOf(word)];
    AddConstantOp(f, preLines, OperandOf(a), dot3, alpha);
    AddConstantOp(s, preLines, OperandOf(b), dot3, alpha);
    // Signed adds take no constant with _bias: it goes through r1.
    const auto moveSIntoRegister = [&]
    {
        if (!s.empty() && s[0] == 'c')
        {
            preLines += SaturatingMove(alpha) + s.substr(1) + "\n";
            s = "r1";
        }
    };

    std::string line;
    if ((operation & kCombinerOperationThreeArgument) != 0)
    {
        // The third argument is read as alpha in both passes, hence the ".a" added for colour.
        const uint32_t thirdSource = operation & 3u;
        const bool oneMinus = (operation & kCombinerArgumentOneMinus) != 0;
        std::string r = std::string(oneMinus ? "1-" : "") + AddArgument(stage, thirdSource, vertexColorAvailable) +
                        (alpha ? "" : ".a");
        AddConstantOp(r, preLines, oneMinus ? kOperandOneMinusAlpha : kOperandAlpha, false, alpha);
        // With f = 0.8, r = 0.25 and s = 0.4, the four forms give 0.5 (blend by r), 0.6 (f * r +
        // s), 0.1 (the same less 0.5) and -0.2 (f * r - s).
        switch ((operation >> 5) & 3u)
        {
        case 0:
            line = "lrp" + d + ", " + r + ", " + f + ", " + s + e;
            // ps_1_1 registers can hold values outside 0 to 1, so a previous result used as the
            // blend weight is clamped first.
            flags.needsSaturatedPrevious = thirdSource == kCombinerSourcePrevious;
            break;
        case 1:
            line = "mad" + d + ", " + f + ", " + r + ", " + s + e;
            break;
        case 2:
            moveSIntoRegister();
            line = "mad" + d + ", " + f + ", " + r + ", " + s + "_bias" + e;
            flags.needsSaturatedPrevious = previousB;
            break;
        default:
            line = "mad" + d + ", " + f + ", " + r + ", -" + s + e;
            break;
        }
    }
    else
    {
        switch (operation)
        {
        case 0:
            line = "mov" + d + ", " + f;
            break;
        case 1:
            line = "mul" + d + ", " + f + ", " + s + e;
            break;
        case 2:
            line = "add" + d + ", " + f + ", " + s + e;
            break;
        case 3:
            moveSIntoRegister();
            line = "add" + d + ", " + f + ", " + s + "_bias" + e;
            flags.needsSaturatedPrevious = previousB;
            break;
        case 4:
            line = "sub" + d + ", " + f + ", " + s + e;
            break;
        case 5:
            // Interpolation without its third argument has no instruction.
            break;
        case 6:
            // This dot product concerns colour only; the alpha word just passes its first argument
            // on.
            line = alpha ? "mov" + d + ", " + f : "dp3" + d + ", " + f + "_bx2, " + s + "_bx2" + e;
            break;
        case 7:
            line = "dp3" + d + ", " + f + "_bx2, " + s + "_bx2" + e;
            flags.wasDot3RGBA = true;
            break;
        default:
            flags.failed = true;
            break;
        }
    }
    // In stage 0 "previous" is v0 or c4, and no earlier instruction exists to saturate.
    flags.needsSaturatedPrevious = flags.needsSaturatedPrevious && stage > 0;
    // The plus sign pairs the alpha instruction with the colour instruction before it.
    mainLines += (alpha && !line.empty() ? "+" : "") + line + "\n";
    return flags;
}

std::string WriteShader(int stageCount, const TextureCombinerWord* colorWords, const TextureCombinerWord* alphaWords,
                        bool vertexColorAvailable, bool addSpecular)
{
    // Texture loads must come before all arithmetic in ps_1_1.
    std::string text = "ps_1_1\n";
    for (int i = 0; i < stageCount; ++i)
        text += "tex t" + std::to_string(i) + "\n";
    // Positions in text of the last stage's colour and alpha instructions, where InsertSaturate
    // starts looking.
    size_t previousColorStart = 0, previousAlphaStart = 0;
    bool previousHasAlpha = true;
    for (int k = 0; k < stageCount; ++k)
    {
        std::string mainLines, preLines;
        const CombinerFlags color = AddCombiner(colorWords[k], k, vertexColorAvailable, false, mainLines, preLines);
        if (color.failed)
            return {};
        if (color.needsSaturatedPrevious)
        {
            InsertSaturate(text, previousColorStart);
            // The inserted "_sat" is four characters long and moves the alpha instruction behind
            // it by as much.
            previousAlphaStart += 4;
        }
        // Taken before the alpha line is added, so it is the distance between the two: after "mul
        // r0.rgb, t0, v0" and its line break, alpha starts 19 characters on.
        const size_t colorLineLength = mainLines.size();
        if (!color.wasDot3RGBA)
        {
            const CombinerFlags alpha = AddCombiner(alphaWords[k], k, vertexColorAvailable, true, mainLines, preLines);
            if (alpha.failed)
                return {};
            // After a dot3rgba the colour instruction wrote alpha too; saturating it once is enough.
            if (alpha.needsSaturatedPrevious && (previousHasAlpha || !color.needsSaturatedPrevious))
                InsertSaturate(text, previousAlphaStart);
        }
        // The loads of r1 must run before the instructions that read it. The start is measured
        // after them, so a later "_sat" lands on the combiner itself.
        text += preLines;
        previousColorStart = text.size();
        previousAlphaStart = color.wasDot3RGBA ? previousColorStart : previousColorStart + colorLineLength;
        previousHasAlpha = !color.wasDot3RGBA;
        text += mainLines;
    }
    // Adds to rgb only, so the combined alpha is kept.
    if (addSpecular)
        text += "add r0.rgb, r0, v1";
    return text;
}
} // namespace FixedFunctionShaderWriter
