/*
 * Assembles two short ps_1_1 texts and compares both what AssembleD3DShader returns and what it
 * logs, so that success stays silent and a refusal is explained.
 */
#include "Runtime/GfxDevice/d3d/D3D9ShaderAssembly.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(D3D9ShaderAssembly, AnAcceptedTextGivesItsTokensAndPrintsNothing)
{
    LogCapture log;
    const std::vector<d3d9::DWORD> tokens =
        AssembleD3DShader("ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n");
    // The + before the second mul becomes bit 0x40000000 of its token: 0x00000005 turns into
    // 0x40000005.
    EXPECT_EQ((std::vector<d3d9::DWORD>{0xFFFF0101u, 0x00000042u, 0xB00F0000u, 0x00000005u, 0x80070000u, 0xB0E40000u,
                                        0x90E40000u, 0x40000005u, 0x80080000u, 0xB0E40000u, 0x90E40000u, 0x0000FFFFu}),
              tokens);
    EXPECT_EQ("", log.GetText());
}

TEST(D3D9ShaderAssembly, ARefusedTextGivesNothingAndPrintsTheAssemblersWordsWithTheText)
{
    // r7 is what gets refused: ps_1_1 has only r0 and r1.
    const std::string text = "ps_1_1\ntex t0\nmul r0, t0, r7\n";
    LogCapture log;
    EXPECT_TRUE(AssembleD3DShader(text).empty());
    EXPECT_TRUE(log.Contains("D3D shader assemble error: line ")) << log.GetText();
    EXPECT_TRUE(log.Contains("\n  for shader " + text)) << log.GetText();
}
} // namespace
