/*
 * Feeds chains of combiner words, one colour and one alpha word per stage, to
 * FixedFunctionShaderWriter and compares the ps_1_1 text it returns character for character. Each
 * ShaderCase is a whole chain, which also pins how one stage's operation changes the instruction
 * written for the stage before.
 */
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderWriter.h"

#include "Runtime/GfxDevice/ShaderTextureStage.h"

#include "Tests/Runtime/GfxDevice/CombinerWordNames.h"

#include <gtest/gtest.h>

namespace
{
using namespace CombinerWordNames;

// For stage N this comes out as mov r0.a, tN, which keeps the alpha half plain in cases about
// colour.
constexpr TextureCombinerWord kTextureAlpha = ShaderTextureStage::kDefaultAlphaCombiner;

struct ShaderCase
{
    const char* name;
    // The stage count passed on is colors.size(), so alphas needs a word for each colour word.
    std::vector<TextureCombinerWord> colors;
    std::vector<TextureCombinerWord> alphas;
    bool vertexColor;
    // Appends a last add of v1 to r0.rgb, with no newline after it.
    bool addSpecular;
    const char* text;
};

// Constants and textures are numbered by stage: the lerp in stage 1 reads c1.a and t1. Where a
// constant needs 1- or _bx2, it is first copied to r1 and the modifier is put there. At stage 0
// the previous colour is the primary one: v0 with vertex colour, c4 without. Reading r0 with _bias
// adds _sat to the instruction that wrote it, so a scale of 2 followed by a signed add gives
// mul_x2_sat.
TEST(FixedFunctionShaderWriter, ChainsGiveTheirExactShaderText)
{
    const ShaderCase cases[] = {
        {"texture times vertex colour",
         {MakeCombinerWord(kTex, kModulate, kPrimary, 1)},
         {MakeCombinerWord(kTex | kAlpha, kModulate, kPrimary | kAlpha, 1)},
         true,
         false,
         "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n"},
        {"a signed add of the previous stage saturates it after its scale",
         {MakeCombinerWord(kTex, kModulate, kPrimary, 2), MakeCombinerWord(kTex, kAddSigned, kPrev, 1)},
         {kTextureAlpha, kTextureAlpha},
         true,
         false,
         "ps_1_1\ntex t0\ntex t1\nmul_x2_sat r0.rgb, t0, v0\n+mov r0.a, t0\nadd r0.rgb, t1, r0_bias\n+mov r0.a, t1\n"},
        {"colour and alpha both saturated: the alpha start moved with the colour's _sat",
         {MakeCombinerWord(kTex, kModulate, kPrimary, 1), MakeCombinerWord(kTex, kAddSigned, kPrev, 1)},
         {MakeCombinerWord(kTex | kAlpha, kModulate, kPrimary | kAlpha, 1),
          MakeCombinerWord(kTex | kAlpha, kAddSigned, kPrev | kAlpha, 1)},
         true,
         false,
         "ps_1_1\ntex t0\ntex t1\nmul_sat r0.rgb, t0, v0\n+mul_sat r0.a, t0, v0\nadd r0.rgb, t1, r0_bias\n"
         "+add r0.a, t1, r0_bias\n"},
        {"one minus a constant goes through r1",
         {MakeCombinerWord(kTex, kModulate, kConst | kOneMinus, 1)},
         {kTextureAlpha},
         true,
         false,
         "ps_1_1\ntex t0\nmov_sat r1.rgb, c0\nmul r0.rgb, t0, 1-r1\n+mov r0.a, t0\n"},
        {"primary colour without vertex colour, and stage 0's previous",
         {MakeCombinerWord(kPrimary, kModulate, kPrev, 1)},
         {kTextureAlpha},
         false,
         false,
         "ps_1_1\ntex t0\nmul r0.rgb, c4, c4\n+mov r0.a, t0\n"},
        {"dot3rgba writes no alpha instruction",
         {MakeCombinerWord(kTex, kDot3RGBA, kPrimary, 1)},
         {kTextureAlpha},
         true,
         false,
         "ps_1_1\ntex t0\ndp3 r0, t0_bx2, v0_bx2\n"},
        {"dot3 with a constant takes it from r1",
         {MakeCombinerWord(kTex, kDot3, kConst, 1)},
         {kTextureAlpha},
         true,
         false,
         "ps_1_1\ntex t0\nmov_sat r1.rgb, c0\ndp3 r0.rgb, t0_bx2, r1_bx2\n+mov r0.a, t0\n"},
        {"lerp by a constant's alpha",
         {MakeCombinerWord(kPrev, kReplace, 0, 1), MakeCombinerWord(kTex, Lerp(kConst), kPrev, 1)},
         {kTextureAlpha, kTextureAlpha},
         true,
         true,
         "ps_1_1\ntex t0\ntex t1\nmov r0.rgb, v0\n+mov r0.a, t0\nlrp r0.rgb, c1.a, t1, r0\n+mov r0.a, t1\n"
         "add r0.rgb, r0, v1"},
    };
    for (const ShaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, FixedFunctionShaderWriter::WriteShader(static_cast<int>(c.colors.size()), c.colors.data(),
                                                                 c.alphas.data(), c.vertexColor, c.addSpecular));
    }
}

TEST(FixedFunctionShaderWriter, AnOperationWithoutAnInstructionGivesNoText)
{
    // Operation 9 has no instruction, and the whole result is then empty, not a shader lacking one
    // stage.
    const TextureCombinerWord color = MakeCombinerWord(kTex, 9, kPrimary, 1);
    EXPECT_EQ("", FixedFunctionShaderWriter::WriteShader(1, &color, &kTextureAlpha, true, false));
}
} // namespace
