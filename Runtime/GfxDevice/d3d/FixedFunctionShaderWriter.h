#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <string>

// Writes the "ps_1_1" assembly text that runs up to four fixed-function
// texture stages as one pixel shader. Stage k samples texture k into tk; the
// running colour lives in r0, r1 is scratch for constants that need a
// register of their own, the stage constants are c0-c3, the primary colour
// is v0 (or c4 when the vertices bring none) and the specular colour v1.
namespace FixedFunctionShaderWriter
{
// What writing one combiner reports.
struct CombinerFlags
{
    // The previous stage's result must be saturated before this one reads it.
    bool needsSaturatedPrevious = false;
    // The colour instruction wrote alpha too; no alpha instruction follows.
    bool wasDot3RGBA = false;
    // An operation no instruction expresses.
    bool failed = false;
};

// The register a source reads in a stage: previous, texture, constant or
// primary colour; stage 0 has no previous and reads the primary colour.
std::string AddArgument(int stage, uint32_t source, bool vertexColorAvailable);

// Moves a constant argument into r1 through a saturating pre-line where the
// instruction cannot read it as it stands: "1-cN" always, any "cN" when
// needsRegister is set (dot products take no constant with _bx2).
void AddConstantOp(std::string& argument, std::string& preLines, uint32_t operand, bool needsRegister, bool alpha);

// Appends the instruction of one colour or alpha combiner (alpha ones with
// the leading "+" that pairs them with the colour instruction) to mainLines,
// and the lines it needs first to preLines.
CombinerFlags AddCombiner(TextureCombinerWord word, int stage, bool vertexColorAvailable, bool alpha,
                          std::string& mainLines, std::string& preLines);

// The whole text for the stages' colour and alpha words; empty when a word
// has no instruction. Add-specular adds v1 to the colour at the end.
std::string WriteShader(int stageCount, const TextureCombinerWord* colorWords, const TextureCombinerWord* alphaWords,
                        bool vertexColorAvailable, bool addSpecular);
} // namespace FixedFunctionShaderWriter
