/*
 * Checks how chains of texture combiners become Direct3D 9 fixed-function state or pixel shaders,
 * at three levels. First single combiner words are translated into a stage operation with its
 * arguments; then the shader cache is filled, searched and released without a device; last the
 * device creates combiners from whole chains and applies them. Creation reads the graphics caps at
 * the moment of the call, so the tests change them between calls to choose the form. A handle owns
 * its combiners until DeleteTextureCombiners, which also makes the handle invalid.
 */
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D.h"
#include "Tests/Runtime/GfxDevice/CombinerWordNames.h"

using namespace d3d9;

namespace
{
using namespace CombinerWordNames;

// The operations the translation may pick from. Cases take single bits away to see that an
// operation is not used without its cap.
constexpr DWORD kAllOps = D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X |
                          D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
                          D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_DOTPRODUCT3 |
                          D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;

// One combiner word, the conditions it is translated under, and the stage state expected from it.
struct StageStateCase
{
    const char* name;
    TextureCombinerWord word;
    // Whether the word is translated for the stage's alpha or for its colour; the same operand
    // flags give different arguments.
    bool alpha;
    DWORD opCaps;
    // Chooses what the primary colour reads: D3DTA_DIFFUSE with vertex colours, D3DTA_TFACTOR
    // without.
    bool vertexColor;
    // When false, op and args are not compared.
    bool expressible;
    DWORD op;
    // Argument 0 is listed last because it is the extra operand, which lerp and multiply-add alone
    // use; elsewhere it is D3DTA_CURRENT.
    DWORD args[3]; // 1, 2, 0
};

TEST(TextureCombinersD3D, CombinerWordsBecomeStageOperationsAndArguments)
{
    // Replace puts its operand in arguments 1 and 2, so at scale 2 an add gives texture + texture.
    // Modulate has doubled and quadrupled operations of its own, while add at scale 4 and lerp at
    // scale 2 have none and are refused. Colour needs D3DTA_ALPHAREPLICATE to read an operand's
    // alpha; an alpha operation reads alpha anyway, so there the flag is dropped and just the
    // complement stays. For lerp, Direct3D takes the blend factor from argument 0.
    const StageStateCase cases[] = {
        {"replace",
         MakeCombinerWord(kTex, kReplace, kPrimary, 1),
         false,
         kAllOps,
         true,
         true,
         D3DTOP_SELECTARG1,
         {D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTA_CURRENT}},
        {"replace at scale 2 adds the argument to itself",
         MakeCombinerWord(kTex, kReplace, kPrimary, 2),
         false,
         kAllOps,
         true,
         true,
         D3DTOP_ADD,
         {D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTA_CURRENT}},
        {"add at scale 4", MakeCombinerWord(kTex, kAdd, kPrimary, 4), false, kAllOps, true, false, 0, {}},
        {"modulate at scale 4, primary colour from the factor",
         MakeCombinerWord(kTex, kModulate, kPrimary, 4),
         false,
         kAllOps,
         false,
         true,
         D3DTOP_MODULATE4X,
         {D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_CURRENT}},
        {"colour operands",
         MakeCombinerWord(kConst | kAlpha, kModulate, kPrev | kAlpha | kOneMinus, 1),
         false,
         kAllOps,
         true,
         true,
         D3DTOP_MODULATE,
         {D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT,
          D3DTA_CURRENT}},
        {"alpha operands",
         MakeCombinerWord(kTex | kAlpha, kSubtract, kPrimary | kAlpha | kOneMinus, 1),
         true,
         kAllOps,
         true,
         true,
         D3DTOP_SUBTRACT,
         {D3DTA_TEXTURE, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_CURRENT}},
        {"lerp by the previous alpha",
         MakeCombinerWord(kTex, Lerp(kPrev), kConst, 1),
         false,
         kAllOps,
         true,
         true,
         D3DTOP_LERP,
         {D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE}},
        // The runtime adds argument 0 to argument 1 x argument 2 (listed 1, 2, 0).
        {"multiply-add",
         MakeCombinerWord(kTex, MultiplyAdd(kOneMinus | kTex), kPrev, 1),
         true,
         kAllOps,
         true,
         true,
         D3DTOP_MULTIPLYADD,
         {D3DTA_TEXTURE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT}},
        {"multiply-signed-add",
         MakeCombinerWord(kTex, MultiplySignedAdd(0), kPrev, 1),
         false,
         kAllOps,
         true,
         false,
         0,
         {}},
        {"lerp at scale 2", MakeCombinerWord(kTex, Lerp(kPrev), kPrev, 2), false, kAllOps, true, false, 0, {}},
        {"a missing cap removes its operation",
         MakeCombinerWord(kTex, kModulate, kPrimary, 2),
         false,
         kAllOps & ~D3DTEXOPCAPS_MODULATE2X,
         true,
         false,
         0,
         {}},
        {"replace at scale 2 needs add",
         MakeCombinerWord(kTex, kReplace, kPrimary, 2),
         false,
         kAllOps & ~D3DTEXOPCAPS_ADD,
         true,
         false,
         0,
         {}},
    };
    for (const StageStateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        DWORD op = 0, args[3] = {};
        // An assertion, because after a wrong answer here the operation and arguments would mean
        // nothing.
        ASSERT_EQ(c.expressible,
                  TranslateCombinerToStageStates(c.word, c.alpha, c.opCaps,
                                                 c.vertexColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR, op, args));
        if (!c.expressible)
            continue;
        EXPECT_EQ(c.op, op);
        // Compared as vectors so that a failure prints the three arguments together.
        EXPECT_EQ((std::vector<DWORD>{c.args[0], c.args[1], c.args[2]}),
                  (std::vector<DWORD>{args[0], args[1], args[2]}));
    }
}

// A pixel shader that only counts its references.
class CountedShader final : public IDirect3DPixelShader9
{
public:
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    // Reaching zero deletes nothing, since the objects live in a vector or on the stack. A count
    // below zero would show one release too many.
    ULONG Release() override { return static_cast<ULONG>(--references); }
    // The creator's reference, which the cache takes over when the shader is added.
    int references = 1;
};

// The full key of a cached shader: the stages in use and the two flags.
struct CachedChain
{
    int stageCount;
    // Four is the longest chain that gets a shader.
    ShaderTextureStage stages[4];
    bool vertexColor;
    bool addSpecular;
};

// Chains that differ from one another in a single word or flag, across
// every stage count.
std::vector<CachedChain> MakeCachedChains(int count)
{
    std::vector<CachedChain> chains;
    // i is read like a number with mixed digits, so no two chains are equal: i % 4 gives the stage
    // count, the next two binary digits the flags, the next four values the colour operation, and
    // the rest the alpha word. For i = 77 that is 2 stages, both flags false, operation 0 and
    // alpha word 1.
    for (int i = 0; chains.size() < static_cast<size_t>(count); ++i)
    {
        CachedChain chain = {1 + i % 4, {}, (i / 4) % 2 == 0, (i / 8) % 2 == 0};
        // Just the last stage in use differs, so a lookup that stopped before it would mix up
        // chains.
        const int last = chain.stageCount - 1;
        chain.stages[last].colorCombiner = MakeCombinerWord(kTex, static_cast<uint32_t>(i / 16) % 4, kPrimary, 1);
        chain.stages[last].alphaCombiner = static_cast<TextureCombinerWord>(i / 64);
        chains.push_back(chain);
    }
    return chains;
}

TEST(FixedFunctionShaderCache, EachChainFindsItsOwnShaderAndEveryShaderIsReleasedOnce)
{
    // Enough chains to grow the table several times.
    const std::vector<CachedChain> chains = MakeCachedChains(600);
    // Sized once and never grown, because the cache keeps pointers to the elements.
    std::vector<CountedShader> shaders(chains.size());
    FixedFunctionShaderCache cache;
    for (size_t i = 0; i < chains.size(); ++i)
    {
        const CachedChain& c = chains[i];
        // Every fifth chain failed to assemble: it is kept with no shader.
        cache.Add(c.stageCount, c.stages, c.vertexColor, c.addSpecular, i % 5 == 0 ? nullptr : &shaders[i]);
    }
    // Lookups start after the last insertion, so entries added early must have survived each
    // growth of the table.
    for (size_t i = 0; i < chains.size(); ++i)
    {
        SCOPED_TRACE(i);
        CachedChain c = chains[i];
        // A stage past the count does not belong to the chain.
        if (c.stageCount < 4)
            c.stages[c.stageCount].alphaCombiner += 1000;
        bool found = false;
        // A chain without a shader must still report found. This tells a chain known to fail from
        // one not seen yet, which also returns null.
        IDirect3DPixelShader9* shader = cache.Find(c.stageCount, c.stages, c.vertexColor, c.addSpecular, found);
        EXPECT_TRUE(found);
        EXPECT_EQ(i % 5 == 0 ? nullptr : &shaders[i], shader);
    }

    struct Miss
    {
        const char* name;
        CachedChain chain;
    };
    CachedChain fourStages = chains[3];
    ASSERT_EQ(4, fourStages.stageCount);
    CachedChain otherAlpha = fourStages;
    // The alpha words in the cache run from 0 to 9 (599 / 64), so 0xFFFF cannot match.
    otherAlpha.stages[3].alphaCombiner = 0xFFFFu;
    CachedChain otherFlag = fourStages;
    otherFlag.addSpecular = !otherFlag.addSpecular;
    // The flipped flag alone would give chain 11, which is in the cache: four stages, vertex
    // colour on, specular off. The foreign colour word makes it a real miss.
    otherFlag.stages[3].colorCombiner = 0xFFFFu;
    CachedChain fewerStages = fourStages;
    fewerStages.stageCount = 3;
    // Again a word that no cached chain holds, placed in what is now the last stage.
    fewerStages.stages[2].alphaCombiner = 0xFFFFu;
    // The last two cases lie outside the range of 1 to 4 stages. Five is also more than the array
    // holds, so the count has to be turned down before any stage is read.
    const Miss misses[] = {
        {"another alpha word in the last stage", otherAlpha},
        {"another flag", otherFlag},
        {"a stage fewer", fewerStages},
        {"no stage", {0, {}, true, false}},
        {"five stages", {5, {}, true, false}},
    };
    for (const Miss& m : misses)
    {
        SCOPED_TRACE(m.name);
        // Starts as true so that a lookup which leaves the flag alone fails the test.
        bool found = true;
        EXPECT_EQ(nullptr,
                  cache.Find(m.chain.stageCount, m.chain.stages, m.chain.vertexColor, m.chain.addSpecular, found));
        EXPECT_FALSE(found);
    }

    // A chain made twice keeps the first shader and gives the second back.
    CountedShader again;
    // The cache takes over the reference even when it does not keep the shader, so the duplicate
    // drops from 1 to 0 here. Chain 1 is used because it has a shader; chain 0 was added without
    // one.
    cache.Add(chains[1].stageCount, chains[1].stages, chains[1].vertexColor, chains[1].addSpecular, &again);
    EXPECT_EQ(0, again.references);
    bool found = false;
    EXPECT_EQ(&shaders[1],
              cache.Find(chains[1].stageCount, chains[1].stages, chains[1].vertexColor, chains[1].addSpecular, found));

    // Each shader handed over drops from 1 to 0. Every fifth was never given to the cache and
    // keeps its 1.
    cache.Release();
    for (size_t i = 0; i < shaders.size(); ++i)
        EXPECT_EQ(i % 5 == 0 ? 1 : 0, shaders[i].references) << i;
    // The flag still holds the result of the lookup before, so the emptied cache has to clear it.
    cache.Find(chains[1].stageCount, chains[1].stages, chains[1].vertexColor, chains[1].addSpecular, found);
    EXPECT_FALSE(found);
}

// The device with every texture operation; the adapter's simultaneous
// texture count is set per test.
class GfxDeviceD3D9CombinersTest : public GfxDeviceD3D9Test
{
protected:
    // Copies m_SimultaneousTextures into the caps, so a derived fixture has to set the member
    // before it calls this.
    void ConfigureAdapter(MemoryAdapter& adapter) override
    {
        adapter.caps.TextureOpCaps = kAllOps;
        adapter.caps.MaxSimultaneousTextures = m_SimultaneousTextures;
    }

    // Builds a stage that differs from the default in its words alone; no constant colour is set.
    static ShaderTextureStage Stage(TextureCombinerWord color,
                                    TextureCombinerWord alpha = ShaderTextureStage::kDefaultAlphaCombiner)
    {
        ShaderTextureStage stage;
        stage.colorCombiner = color;
        stage.alphaCombiner = alpha;
        return stage;
    }

    DWORD m_SimultaneousTextures = 8;
};

TEST_F(GfxDeviceD3D9CombinersTest, StageStatesAreSentStageByStageAndEndWithADisabledStage)
{
    // Without pixel shaders every chain runs as stage states.
    GetGraphicsCaps().hasPixelShader1x = false;
    // Stage 0 multiplies by the primary colour and leaves alpha at its default. Stage 1 takes a
    // dot product with the constant and has an alpha word of its own, which the dot product
    // overrides.
    ShaderTextureStage stages[2] = {
        Stage(MakeCombinerWord(kTex, kModulate, kPrimary, 1)),
        Stage(MakeCombinerWord(kTex, kDot3, kConst, 1), MakeCombinerWord(kTex | kAlpha, kModulate, kPrev | kAlpha, 1))};
    // The constant reaches the device as the texture factor: opaque red becomes 0xFFFF0000.
    stages[1].hasConstantColor = true;
    stages[1].constantColor = VectorOrProperty(1.0f, 0.0f, 0.0f, 1.0f);
    // The first flag turns vertex colours off, so the primary operand of stage 0 reads the texture
    // factor as well.
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(2, stages, false, false);
    ASSERT_TRUE(handle.IsValid());
    // Units known to be empty are not unbound again.
    for (int unit = 0; unit < 8; ++unit)
        m_Device->DisableTextureUnit(unit);
    // Takes the calls recorded so far out of the way, so the comparison starts with those of
    // SetTextureCombiners.
    Calls();
    // Each stage sends its operation and arguments 1, 2 and 0, first for colour and then for
    // alpha. Direct3D stops at the first stage whose colour operation is disabled, so stage 2
    // closes the chain; otherwise states left by a longer chain would still run. Clearing the
    // pixel shader comes last, as a bound one would replace the stages.
    m_Device->SetTextureCombiners(handle, 2);
    const auto tss = [](DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    { return Line(D3D9Call::kSetTextureStageState, stage, type, value); };
    // The dot product fills alpha too: the stage's alpha only selects the texture's.
    EXPECT_EQ((std::vector<std::string>{
                  RenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000u), tss(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
                  tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),       tss(0, D3DTSS_COLORARG2, D3DTA_TFACTOR),
                  tss(0, D3DTSS_COLORARG0, D3DTA_CURRENT),       tss(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
                  tss(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),       tss(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE),
                  tss(0, D3DTSS_ALPHAARG0, D3DTA_CURRENT),       tss(1, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3),
                  tss(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),       tss(1, D3DTSS_COLORARG2, D3DTA_TFACTOR),
                  tss(1, D3DTSS_COLORARG0, D3DTA_CURRENT),       tss(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
                  tss(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),       tss(1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE),
                  tss(1, D3DTSS_ALPHAARG0, D3DTA_CURRENT),       tss(2, D3DTSS_COLOROP, D3DTOP_DISABLE),
                  tss(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE),        Line(D3D9Call::kSetPixelShader)}),
              Calls());
    m_Device->DeleteTextureCombiners(handle);
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(GfxDeviceD3D9CombinersTest, NoStagesSelectThePrimaryColour)
{
    // With no stages the array may be null. The chain still needs one working stage, because
    // disabling stage 0 would switch off texturing instead of choosing a colour source.
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(0, nullptr, true, false);
    ASSERT_TRUE(handle.IsValid());
    m_Device->SetTextureCombiners(handle, 0);
    EXPECT_EQ(D3DTOP_SELECTARG1, State().stageStates[0][D3DTSS_COLOROP]);
    // Argument 2 repeats argument 1, just as for a replace word.
    EXPECT_EQ(D3DTA_DIFFUSE, State().stageStates[0][D3DTSS_ALPHAARG2]);
    EXPECT_EQ(D3DTOP_DISABLE, State().stageStates[1][D3DTSS_COLOROP]);
    m_Device->DeleteTextureCombiners(handle);
}

TEST_F(GfxDeviceD3D9CombinersTest, ChainsNeitherFormExpressesMakeNoCombiners)
{
    // An add at scale 4 has no stage-state form: only a shader expresses it.
    const ShaderTextureStage addAtFour[1] = {Stage(MakeCombinerWord(kTex, kAdd, kPrimary, 4))};
    GetGraphicsCaps().hasPixelShader1x = false;
    // An invalid handle is the answer when neither form works; nothing has to be deleted.
    EXPECT_FALSE(m_Device->CreateTextureCombiners(1, addAtFour, true, false).IsValid());
    GetGraphicsCaps().hasPixelShader1x = true;
    TextureCombinersHandle shaderOnly = m_Device->CreateTextureCombiners(1, addAtFour, true, false);
    ASSERT_TRUE(shaderOnly.IsValid());
    // The handle holds an untyped object, and a shader in it shows which form was chosen.
    EXPECT_NE(nullptr, static_cast<TextureCombinersD3D*>(shaderOnly.m_Object)->pixelShader);
    m_Device->DeleteTextureCombiners(shaderOnly);
    // Five stages never make a shader; on eight simultaneous textures they run as stage states.
    ShaderTextureStage five[5];
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(5, five, true, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(nullptr, static_cast<TextureCombinersD3D*>(handle.m_Object)->pixelShader);
    // The count covers all five stages: a chain is not cut short at the four a shader could take.
    EXPECT_EQ(5, static_cast<TextureCombinersD3D*>(handle.m_Object)->stageStateCount);
    m_Device->DeleteTextureCombiners(handle);
}

class GfxDeviceD3D9FourTexturesTest : public GfxDeviceD3D9CombinersTest
{
protected:
    void ConfigureAdapter(MemoryAdapter& adapter) override
    {
        // Has to come before the base call, which copies the value; set afterwards, the adapter
        // would still report 8.
        m_SimultaneousTextures = 4;
        GfxDeviceD3D9CombinersTest::ConfigureAdapter(adapter);
    }
};

TEST_F(GfxDeviceD3D9FourTexturesTest, FiveStagesOnFourTexturesMakeNoCombiners)
{
    // Pixel shaders are on, so the refusal comes from the stage count alone: five are too many for
    // a shader and for four simultaneous textures.
    GetGraphicsCaps().hasPixelShader1x = true;
    ShaderTextureStage five[5];
    EXPECT_FALSE(m_Device->CreateTextureCombiners(5, five, true, false).IsValid());
    // Exactly at the limit, which must still work.
    ShaderTextureStage four[4];
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(4, four, true, false);
    EXPECT_TRUE(handle.IsValid());
    m_Device->DeleteTextureCombiners(handle);
}
} // namespace
