#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D.h"
#include "Tests/Runtime/GfxDevice/CombinerWordNames.h"

using namespace d3d9;

namespace
{
using namespace CombinerWordNames;

constexpr DWORD kAllOps = D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X |
                          D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
                          D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_DOTPRODUCT3 |
                          D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;

struct StageStateCase
{
    const char* name;
    TextureCombinerWord word;
    bool alpha;
    DWORD opCaps;
    bool vertexColor;
    bool expressible;
    DWORD op;
    DWORD args[3]; // 1, 2, 0
};

TEST(TextureCombinersD3D, CombinerWordsBecomeStageOperationsAndArguments)
{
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
        {"multiply-add",
         MakeCombinerWord(kTex, MultiplyAdd(kOneMinus | kTex), kPrev, 1),
         true,
         kAllOps,
         true,
         true,
         D3DTOP_MULTIPLYADD,
         {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TEXTURE | D3DTA_COMPLEMENT}},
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
        ASSERT_EQ(c.expressible,
                  TranslateCombinerToStageStates(c.word, c.alpha, c.opCaps,
                                                 c.vertexColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR, op, args));
        if (!c.expressible)
            continue;
        EXPECT_EQ(c.op, op);
        EXPECT_EQ((std::vector<DWORD>{c.args[0], c.args[1], c.args[2]}),
                  (std::vector<DWORD>{args[0], args[1], args[2]}));
    }
}

// The device with every texture operation; the adapter's simultaneous
// texture count is set per test.
class GfxDeviceD3D9CombinersTest : public GfxDeviceD3D9Test
{
protected:
    void ConfigureAdapter(MemoryAdapter& adapter) override
    {
        adapter.caps.TextureOpCaps = kAllOps;
        adapter.caps.MaxSimultaneousTextures = m_SimultaneousTextures;
    }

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
    ShaderTextureStage stages[2] = {
        Stage(MakeCombinerWord(kTex, kModulate, kPrimary, 1)),
        Stage(MakeCombinerWord(kTex, kDot3, kConst, 1), MakeCombinerWord(kTex | kAlpha, kModulate, kPrev | kAlpha, 1))};
    stages[1].hasConstantColor = true;
    stages[1].constantColor = VectorOrProperty(1.0f, 0.0f, 0.0f, 1.0f);
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(2, stages, false, false);
    ASSERT_TRUE(handle.IsValid());
    // Units known to be empty are not unbound again.
    for (int unit = 0; unit < 8; ++unit)
        m_Device->DisableTextureUnit(unit);
    Calls();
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
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(0, nullptr, true, false);
    ASSERT_TRUE(handle.IsValid());
    m_Device->SetTextureCombiners(handle, 0);
    EXPECT_EQ(D3DTOP_SELECTARG1, State().stageStates[0][D3DTSS_COLOROP]);
    EXPECT_EQ(D3DTA_DIFFUSE, State().stageStates[0][D3DTSS_ALPHAARG2]);
    EXPECT_EQ(D3DTOP_DISABLE, State().stageStates[1][D3DTSS_COLOROP]);
    m_Device->DeleteTextureCombiners(handle);
}

TEST_F(GfxDeviceD3D9CombinersTest, ChainsNeitherFormExpressesMakeNoCombiners)
{
    // An add at scale 4 has no stage-state form: only a shader expresses it.
    const ShaderTextureStage addAtFour[1] = {Stage(MakeCombinerWord(kTex, kAdd, kPrimary, 4))};
    GetGraphicsCaps().hasPixelShader1x = false;
    EXPECT_FALSE(m_Device->CreateTextureCombiners(1, addAtFour, true, false).IsValid());
    GetGraphicsCaps().hasPixelShader1x = true;
    TextureCombinersHandle shaderOnly = m_Device->CreateTextureCombiners(1, addAtFour, true, false);
    ASSERT_TRUE(shaderOnly.IsValid());
    EXPECT_NE(nullptr, static_cast<TextureCombinersD3D*>(shaderOnly.m_Object)->pixelShader);
    m_Device->DeleteTextureCombiners(shaderOnly);
    // Five stages never make a shader; on eight simultaneous textures they run as stage states.
    ShaderTextureStage five[5];
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(5, five, true, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(nullptr, static_cast<TextureCombinersD3D*>(handle.m_Object)->pixelShader);
    EXPECT_EQ(5, static_cast<TextureCombinersD3D*>(handle.m_Object)->stageStateCount);
    m_Device->DeleteTextureCombiners(handle);
}

class GfxDeviceD3D9FourTexturesTest : public GfxDeviceD3D9CombinersTest
{
protected:
    void ConfigureAdapter(MemoryAdapter& adapter) override
    {
        m_SimultaneousTextures = 4;
        GfxDeviceD3D9CombinersTest::ConfigureAdapter(adapter);
    }
};

TEST_F(GfxDeviceD3D9FourTexturesTest, FiveStagesOnFourTexturesMakeNoCombiners)
{
    GetGraphicsCaps().hasPixelShader1x = true;
    ShaderTextureStage five[5];
    EXPECT_FALSE(m_Device->CreateTextureCombiners(5, five, true, false).IsValid());
    ShaderTextureStage four[4];
    TextureCombinersHandle handle = m_Device->CreateTextureCombiners(4, four, true, false);
    EXPECT_TRUE(handle.IsValid());
    m_Device->DeleteTextureCombiners(handle);
}
} // namespace
