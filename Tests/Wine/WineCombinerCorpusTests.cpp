#include "Backends/D3D9/D3D9Interfaces.h"
#include "Backends/D3D9/ShaderAssembler.h"
#include "Backends/D3D9/Windows/WindowsD3D9Window.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderWriter.h"
#include "Tests/Runtime/GfxDevice/BuiltinCombinerChains.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace d3d9;

namespace
{
// One or two fixed-function stages as the shader writer takes them.
struct CombinerChain
{
    int stageCount;
    TextureCombinerWord color[2];
    TextureCombinerWord alpha[2];
    bool vertexColorAvailable;
    bool addSpecular;
    // The built-in shaders' chains must all run as shaders.
    bool builtin = false;
};

using namespace CombinerWordNames;
using builtin_chains::Word;

// What a stage with no combine of its own does: the texture, in both channels.
constexpr TextureCombinerWord kTextureColor = ShaderTextureStage::kDefaultColorCombiner;
constexpr TextureCombinerWord kTextureAlpha = ShaderTextureStage::kDefaultAlphaCombiner;

// Every operation: the eight two-argument ones, then the three-argument
// kinds over each third source, plain and one minus.
std::vector<uint32_t> AllOperations()
{
    std::vector<uint32_t> operations;
    for (uint32_t operation = 0; operation < 8; ++operation)
        operations.push_back(operation);
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (uint32_t oneMinus : {0u, kCombinerArgumentOneMinus})
            for (uint32_t source = 0; source < 4; ++source)
                operations.push_back(kCombinerOperationThreeArgument | kind << 5 | oneMinus | source);
    return operations;
}

// Every source with every operand modifier: plain, alpha, one minus, one minus alpha.
std::vector<uint32_t> AllArguments()
{
    std::vector<uint32_t> arguments;
    for (uint32_t modifier = 0; modifier < 16; modifier += 4)
        for (uint32_t source = 0; source < 4; ++source)
            arguments.push_back(source | modifier);
    return arguments;
}

// The generated corpus: the built-in chains with and without vertex colour
// and specular. One stage: each operation at each scale with each
// argument in either place (the other one the texture), in the colour
// combiner and in the alpha one, with and without vertex colour. Two
// stages: each operation over each operation reading the previous stage
// with each modifier (the plain one adding specular), where the second
// stage may saturate the first, and again with the first one scaled and
// the second reading the constant.
std::vector<CombinerChain> GenerateChains()
{
    std::vector<CombinerChain> chains;
    for (const BuiltinCombinerChain& builtin : kBuiltinCombinerChains)
        for (bool vertexColor : {true, false})
            for (bool addSpecular : {false, true})
                chains.push_back({builtin.stageCount,
                                  {builtin.color[0], builtin.color[1]},
                                  {builtin.alpha[0], builtin.alpha[1]},
                                  vertexColor,
                                  addSpecular,
                                  true});
    const std::vector<uint32_t> operations = AllOperations();
    const std::vector<uint32_t> arguments = AllArguments();
    for (uint32_t operation : operations)
        for (uint32_t scale : {1u, 2u, 4u})
            for (uint32_t argument : arguments)
                for (bool vertexColor : {true, false})
                {
                    const TextureCombinerWord words[] = {Word(argument, operation, kTex, scale),
                                                         Word(kTex, operation, argument, scale)};
                    for (TextureCombinerWord word : words)
                    {
                        chains.push_back({1, {word}, {kTextureAlpha}, vertexColor, false});
                        chains.push_back({1, {kTextureColor}, {word}, vertexColor, false});
                    }
                }
    for (uint32_t first : operations)
        for (uint32_t second : operations)
            for (uint32_t modifier = 0; modifier < 16; modifier += 4)
            {
                const TextureCombinerWord firstWord = Word(kTex, first, kPrimary);
                const TextureCombinerWord secondWord = Word(kTex, second, kPrev | modifier);
                chains.push_back({2, {firstWord, secondWord}, {firstWord, secondWord}, true, modifier == 0});
            }
    for (uint32_t first : operations)
        for (uint32_t scale : {2u, 4u})
            for (uint32_t second : operations)
            {
                const TextureCombinerWord firstWord = Word(kTex, first, kPrimary, scale);
                const TextureCombinerWord secondWord = Word(kPrev, second, kConst);
                chains.push_back({2, {firstWord, secondWord}, {firstWord, secondWord}, false, false});
            }
    return chains;
}

std::string Hex(const std::vector<uint32_t>& tokens)
{
    std::string text;
    char word[12];
    for (uint32_t token : tokens)
    {
        std::snprintf(word, sizeof(word), "%08X ", static_cast<unsigned>(token));
        text += word;
    }
    return text;
}

// The Wine device the generated shaders are created on.
class WineCombinerCorpusTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadD3D9()) << m_Log.GetText();
        m_Window = CreateD3D9Window(16, 16);
        ASSERT_NE(nullptr, m_Window);
        D3DScreenBuffers buffers;
        ASSERT_TRUE(InitializeD3DDevice(m_Window, 16, 16, 0, false, false, 0, buffers)) << m_Log.GetText();
    }

    void TearDown() override
    {
        ReleaseD3DDevice();
        UnloadD3D9();
        DestroyD3D9Window(m_Window);
    }

    LogCapture m_Log;
    HWND m_Window = nullptr;
};

TEST(WineCombinerExample, TextureTimesPrimaryGivesTheMeasuredTokensFromBothAssemblers)
{
    const TextureCombinerWord word = Word(kTex, kModulate, kPrimary);
    const std::string text = FixedFunctionShaderWriter::WriteShader(1, &word, &word, true, false);
    EXPECT_EQ("ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n", text);
    const std::string measured = "FFFF0101 00000042 B00F0000 00000005 80070000 B0E40000 90E40000 40000005 80080000 "
                                 "B0E40000 90E40000 0000FFFF ";
    ShaderAssembly theirs, ours;
    ASSERT_TRUE(AssembleShader(text, theirs)) << theirs.errors;
    ASSERT_TRUE(AssembleShaderStandIn(text, ours)) << ours.errors;
    EXPECT_EQ(measured, Hex(theirs.tokens));
    EXPECT_EQ(measured, Hex(ours.tokens));
}

// Whether an operand "1-" register, with or without ".a", is followed by suffix.
bool HasComplementWith(const std::string& text, const char* suffix)
{
    for (size_t at = text.find("1-"); at != std::string::npos; at = text.find("1-", at + 1))
    {
        size_t end = at + 4;
        if (end > text.size() || std::string("crtv").find(text[at + 2]) == std::string::npos)
            continue;
        if (text.compare(end, 2, ".a") == 0)
            end += 2;
        if (text.compare(end, std::strlen(suffix), suffix) == 0)
            return true;
    }
    return false;
}

// The texts the writer makes that the runtime's assembler refuses, by what
// in them it refuses. The device runs such chains through stage states.
struct Refusal
{
    const char* reason;
    bool (*holds)(const std::string& text);
};
const Refusal kRefusals[] = {
    // An alpha operand of a constant moved into r1 keeps its selector and
    // gets it again ("1-r1.a.a").
    {"a selector given twice", [](const std::string& text) { return text.find(".a.a") != std::string::npos; }},
    // Multiply-subtract from a one-minus argument.
    {"a negated complement", [](const std::string& text) { return text.find("-1-") != std::string::npos; }},
    // Signed add of a one-minus argument.
    {"a complement with a bias", [](const std::string& text) { return HasComplementWith(text, "_bias"); }},
    // Dot products of a one-minus argument.
    {"a complement with a signed scale", [](const std::string& text) { return HasComplementWith(text, "_bx2"); }},
    // Dot products of an alpha operand.
    {"a replicated alpha with a signed scale",
     [](const std::string& text) { return text.find(".a_bx2") != std::string::npos; }},
};

// The first refusal the text holds; null for none.
const Refusal* FindRefusal(const std::string& text)
{
    for (const Refusal& refusal : kRefusals)
        if (refusal.holds(text))
            return &refusal;
    return nullptr;
}

// Every chain's text, assembled by the runtime's assembler and by ours: the
// same answer and the same tokens, and the device takes every accepted one.
// The runtime refuses exactly the texts that hold a known refusal.
TEST_F(WineCombinerCorpusTest, EveryGeneratedChainAssemblesAlikeAndCreatesAShader)
{
    IDirect3DDevice9* device = GetD3DDevice();
    ASSERT_NE(nullptr, device);
    std::map<const Refusal*, std::pair<int, std::string>> refused;
    std::set<std::string> seen;
    for (const CombinerChain& chain : GenerateChains())
    {
        const std::string text = FixedFunctionShaderWriter::WriteShader(chain.stageCount, chain.color, chain.alpha,
                                                                        chain.vertexColorAvailable, chain.addSpecular);
        if (text.empty() || !seen.insert(text).second)
            continue;
        SCOPED_TRACE(text);
        ShaderAssembly theirs, ours;
        const bool theyAccept = AssembleShader(text, theirs);
        const bool weAccept = AssembleShaderStandIn(text, ours);
        EXPECT_EQ(theyAccept, weAccept) << theirs.errors << " / " << ours.errors;
        const Refusal* refusal = FindRefusal(text);
        if (!theyAccept)
        {
            EXPECT_FALSE(chain.builtin) << "a built-in chain refused: " << theirs.errors;
            EXPECT_NE(nullptr, refusal) << "refused for another reason: " << theirs.errors;
            std::pair<int, std::string>& entry = refused[refusal];
            if (entry.first++ == 0)
                entry.second = text + "-> " + theirs.errors;
            continue;
        }
        EXPECT_EQ(nullptr, refusal) << "accepted although it holds " << refusal->reason;
        EXPECT_EQ(Hex(theirs.tokens), Hex(ours.tokens));
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(D3D_OK, device->CreatePixelShader(reinterpret_cast<const DWORD*>(theirs.tokens.data()), &shader));
        if (shader != nullptr)
            shader->Release();
    }
    // The list for whoever reads the run: each refusal with one of its texts.
    std::printf("%zu distinct texts\n", seen.size());
    for (const auto& [refusal, entry] : refused)
        std::printf("refused, %s: %d texts, such as\n%s\n", refusal != nullptr ? refusal->reason : "unknown",
                    entry.first, entry.second.c_str());
}
} // namespace
