/*
 * Holds AssembleShaderStandIn to the shared corpus, then to two rules the corpus leaves open. Each
 * test assembles texts into a ShaderAssembly and checks the verdict, tokens and errors left there,
 * comparing tokens as hex so a mismatch reads easily.
 */
#include "Backends/D3D9/ShaderAssembler.h"
#include "Tests/Backends/D3D9/ShaderAssemblerCorpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace d3d9;

namespace
{
std::string Hex(const std::vector<uint32_t>& tokens)
{
    std::string text;
    for (uint32_t token : tokens)
    {
        // Eight digits, a space and the terminator need 10 bytes.
        char word[12];
        std::snprintf(word, sizeof(word), "%08X ", token);
        text += word;
    }
    return text;
}

TEST(ShaderAssemblerStandIn, AnswersTheCorpus)
{
    for (const ShaderAssemblerCase& entry : GetShaderAssemblerCorpus())
    {
        SCOPED_TRACE(entry.text);
        ShaderAssembly assembly;
        const bool accepted = AssembleShaderStandIn(entry.text, assembly);
        ASSERT_EQ(entry.accepted, accepted) << assembly.errors;
        if (!accepted)
        {
            EXPECT_TRUE(assembly.tokens.empty());
            // Position 0 means the message must begin with its line.
            EXPECT_EQ(0u, assembly.errors.find("line ")) << assembly.errors;
            continue;
        }
        EXPECT_TRUE(assembly.errors.empty());
        // An empty list means the tokens are not pinned, not that none are expected.
        if (!entry.tokens.empty())
        {
            EXPECT_EQ(Hex(entry.tokens), Hex(assembly.tokens));
        }
    }
}

TEST(ShaderAssemblerStandIn, OtherVersionsGiveOnlyTheirVersionAndEndTokens)
{
    struct Case
    {
        const char* text;
        uint32_t version;
    };
    // The high half is FFFE for vertex and FFFF for pixel shaders, the low half the version:
    // vs_1_1 gives FFFE0101.
    const Case cases[] = {
        {"vs_1_1\nmov oPos, v0\n", 0xFFFE0101u}, {"vs_2_0\nmov oPos, v0\n", 0xFFFE0200u},
        {"vs_3_0\nmov o0, v0\n", 0xFFFE0300u},   {"ps_2_0\nmov oC0, c0\n", 0xFFFF0200u},
        {"ps_3_0\nmov oC0, c0\n", 0xFFFF0300u},
    };
    for (const Case& entry : cases)
    {
        ShaderAssembly assembly;
        ASSERT_TRUE(AssembleShaderStandIn(entry.text, assembly)) << entry.text << assembly.errors;
        EXPECT_EQ(Hex({entry.version, 0x0000FFFFu}), Hex(assembly.tokens)) << entry.text;
    }
}

TEST(ShaderAssemblerStandIn, ARefusalNamesItsLineAndLeavesNoTokensFromAnEarlierText)
{
    ShaderAssembly assembly;
    ASSERT_TRUE(AssembleShaderStandIn("ps_1_1\ntex t0\n", assembly));
    EXPECT_FALSE(AssembleShaderStandIn("ps_1_1\ntex t0\n\nmul r0, t0, r7\n", assembly));
    EXPECT_TRUE(assembly.tokens.empty());
    EXPECT_EQ("line 4: register \"r7\" is out of range", assembly.errors);
}
} // namespace
