/*
 * Draws quads through fixed-function texture stages and compares the resulting colours, then
 * checks which chains are refused and what state applying a chain leaves behind. Tests build
 * ShaderTextureStage lists from combiner words, turn them into a handle with Create and either
 * draw with it or apply it with SetTextureCombiners. The fixture holds both the handles and the
 * stage data behind them until the test ends. Limited hardware is imitated by changing the global
 * graphics capabilities before Create, since that is where a chain is accepted or refused.
 */
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Tests/Runtime/GfxDevice/CombinerWordNames.h"
#include "Tests/Runtime/GfxDevice/FakeShaderPropertyScopes.h"
#include "Tests/Runtime/GfxDevice/opengl/GLCallCounter.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLDrawFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace
{
using namespace CombinerWordNames;

// Combines a with b by the operation, then multiplies by scale: with scale 2, a texel of 100
// modulated by a primary of 128 gives 100 * 128 / 255 * 2, about 100.
constexpr TextureCombinerWord Word(uint32_t a, uint32_t operation, uint32_t b, uint32_t scale = 1)
{
    return MakeCombinerWord(a, operation, b, scale);
}
// The same word reading alpha from both arguments.
constexpr TextureCombinerWord AlphaWord(uint32_t a, uint32_t operation, uint32_t b, uint32_t scale = 1)
{
    return MakeCombinerWord(a | kAlpha, operation, b | kAlpha, scale);
}

class GfxDeviceGLCombinersTest : public GfxDeviceGLDrawTest
{
protected:
    // Handles are deleted first because that needs m_Device, which the base fixture provides.
    void TearDown() override
    {
        for (TextureCombinersHandle& handle : m_Handles)
            m_Device->DeleteTextureCombiners(handle);
        GfxDeviceGLDrawTest::TearDown();
    }

    // The fixture keeps the stages, as a pass would: the handle only borrows them.
    TextureCombinersHandle Create(const std::vector<ShaderTextureStage>& stages)
    {
        // A deque does not move its elements when it grows at the end, so the stages handed to the
        // device stay at the same address while later chains are added.
        const std::vector<ShaderTextureStage>& kept = m_Stages.emplace_back(stages);
        TextureCombinersHandle handle = m_Device->CreateTextureCombiners(int(kept.size()), kept.data(), true, false);
        // Refused chains are returned but not kept, so TearDown deletes valid handles only.
        if (handle.IsValid())
            m_Handles.push_back(handle);
        return handle;
    }

    // Hides the base DrawQuad and calls it once the combiners are set, so the returned colour is
    // that of the quad drawn through them.
    ColorRGBA32 DrawQuad(TextureCombinersHandle combiners, ColorRGBA32 vertexColor)
    {
        BeginQuad();
        m_Device->SetTextureCombiners(combiners, 0);
        return GfxDeviceGLDrawTest::DrawQuad(vertexColor);
    }

    // glGetTexEnviv reads the active unit, so the wanted one is activated first, through the
    // device rather than behind its back, and unit 0 is made active again afterwards.
    int GetTexEnv(int unit, GLenum name)
    {
        m_Device->ActivateTextureUnit(unit);
        GLint value = 0;
        GetGLEntryPoint<void (*)(GLenum, GLenum, GLint*)>("glGetTexEnviv")(GL_TEXTURE_ENV, name, &value);
        m_Device->ActivateTextureUnit(0);
        return value;
    }

    std::vector<TextureCombinersHandle> m_Handles;
    std::deque<std::vector<ShaderTextureStage>> m_Stages;
};

struct StageSpec
{
    TextureCombinerWord color;
    TextureCombinerWord alpha;
    ColorRGBA constant;
};

// A case may have at most two stages, since the test publishes two textures and indexes them by
// stage.
struct ChainCase
{
    const char* what;
    std::vector<StageSpec> stages;
    ColorRGBA32 vertexColor;
    // In bytes, after clamping to 0..255: the subtracting case has blue 50 - 120, which ends at 0.
    ColorRGBA32 expected;
    // Run as on hardware with combine4 but without combine3.
    bool combine4Only;
};

// Texture of stage 0 and stage 1.
constexpr ColorRGBA32 kTexel0 = {200, 100, 50, 128};
constexpr ColorRGBA32 kTexel1 = {40, 80, 120, 64};
constexpr ColorRGBA kNoConstant = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr TextureCombinerWord kTextureColor = ShaderTextureStage::kDefaultColorCombiner;
constexpr TextureCombinerWord kTextureAlpha = ShaderTextureStage::kDefaultAlphaCombiner;

TEST_F(GfxDeviceGLCombinersTest, ChainsDrawTheCombinedColour)
{
    // The texture's alpha, 128 / 255, is about 0.502. The lerp case takes that share of the
    // texture and the rest of the primary: blue is 50 * 0.502 + 255 * 0.498, about 152.
    // Multiply-add scales the texture by it and adds the primary: red is 200 * 0.502 + 10, about
    // 110. In the dot3 case each component has 0.5 subtracted, and four times the sum of the
    // products is 4 * 0.5 * 0.5 = 1. That goes to alpha as well, so alpha is 255 although the
    // alpha word asks for 0.25.
    const ChainCase cases[] = {
        {"texture replaces", {{kTextureColor, kTextureAlpha, kNoConstant}}, {9, 9, 9, 9}, kTexel0, false},
        {"texture times primary",
         {{Word(kTex, kModulate, kPrimary), AlphaWord(kTex, kModulate, kPrimary), kNoConstant}},
         {255, 128, 0, 255},
         {200, 50, 0, 128},
         false},
        {"doubled product",
         {{Word(kTex, kModulate, kPrimary, 2), AlphaWord(kTex, kReplace, kPrev), kNoConstant}},
         {128, 128, 128, 255},
         {200, 100, 50, 128},
         false},
        {"constant colour with one minus primary alpha",
         {{Word(kConst, kReplace, kPrev), AlphaWord(kPrimary | kOneMinus, kReplace, kPrev), {0.0f, 1.0f, 0.5f, 1.0f}}},
         {0, 0, 0, 64},
         {0, 255, 128, 191},
         false},
        {"second stage adds its texture",
         {{kTextureColor, kTextureAlpha, kNoConstant},
          {Word(kPrev, kAdd, kTex), AlphaWord(kPrev, kAdd, kTex), kNoConstant}},
         {0, 0, 0, 0},
         {240, 180, 170, 192},
         false},
        {"second stage subtracts its texture",
         {{kTextureColor, kTextureAlpha, kNoConstant},
          {Word(kPrev, kSubtract, kTex), AlphaWord(kPrev, kSubtract, kTex), kNoConstant}},
         {0, 0, 0, 0},
         {160, 20, 0, 64},
         false},
        {"lerp by the texture's alpha",
         {{Word(kTex, Lerp(kTex), kPrimary), AlphaWord(kTex, kReplace, kPrev), kNoConstant}},
         {0, 0, 255, 255},
         {100, 50, 152, 128},
         false},
        {"multiply-add with combine3",
         {{Word(kTex, MultiplyAdd(kTex), kPrimary), AlphaWord(kTex, kReplace, kPrev), kNoConstant}},
         {10, 20, 30, 255},
         {110, 70, 55, 128},
         false},
        {"multiply-add with combine4",
         {{Word(kTex, MultiplyAdd(kTex), kPrimary), AlphaWord(kTex, kReplace, kPrev), kNoConstant}},
         {10, 20, 30, 255},
         {110, 70, 55, 128},
         true},
        {"combine4 unit with modulated alpha",
         {{Word(kTex, MultiplyAdd(kTex), kPrimary), AlphaWord(kTex, kModulate, kPrimary), kNoConstant}},
         {10, 20, 30, 128},
         {110, 70, 55, 64},
         true},
        {"dot3 of equal unit vectors is white",
         {{Word(kConst, kDot3RGBA, kPrimary), AlphaWord(kConst, kReplace, kPrev), {1.0f, 0.5f, 0.5f, 0.25f}}},
         {255, 128, 128, 255},
         {255, 255, 255, 255},
         false},
    };
    const FastPropertyName texture0 = PublishTexture("_Tex0", kTexel0);
    const FastPropertyName texture1 = PublishTexture("_Tex1", kTexel1);
    const FastPropertyName textures[] = {texture0, texture1};

    for (const ChainCase& c : cases)
    {
        // Capabilities are global and a combine4 case changes them, so each case starts from the
        // saved ones. Create must come after this, because it judges the chain by them.
        GetGraphicsCaps() = m_SavedCaps;
        if (c.combine4Only)
        {
            GetGraphicsCaps().hasCombine3 = false;
            GetGraphicsCaps().hasCombine4 = true;
        }
        std::vector<ShaderTextureStage> stages(c.stages.size());
        for (size_t i = 0; i < stages.size(); ++i)
        {
            stages[i].texture = textures[i];
            stages[i].colorCombiner = c.stages[i].color;
            stages[i].alphaCombiner = c.stages[i].alpha;
            const ColorRGBA k = c.stages[i].constant;
            stages[i].constantColor.SetValues(k.r, k.g, k.b, k.a);
        }
        const TextureCombinersHandle handle = Create(stages);
        ASSERT_TRUE(handle.IsValid()) << c.what;
        // From a clean unit state, so no case leans on what the one before left.
        m_Device->InvalidateState();
        ExpectColorNear(c.expected, DrawQuad(handle, c.vertexColor), c.what);
        if (c.combine4Only)
        {
            // The multiply-add case with combine4 expects the same colour as with combine3, so
            // only the unit's mode shows that the other path was taken.
            EXPECT_EQ(GL_COMBINE4_NV, GetTexEnv(0, GL_TEXTURE_ENV_MODE)) << c.what;
        }
    }
}

struct RejectedCase
{
    const char* what;
    int stageCount;
    TextureCombinerWord color;
    TextureCombinerWord alpha;
    void (*limit)(GraphicsCaps&);
};

TEST_F(GfxDeviceGLCombinersTest, ChainsTheHardwareCannotRunAreRefused)
{
    const FastPropertyName texture = PublishTexture("_Tex0", kTexel0);
    const FastPropertyName cube("_CubeOnly");
    // Gives the property a cube texture, so that its dimension is known when the chain is created
    // and can be held against hasCubeMaps.
    m_Globals.GetOrCreateTexEnv(cube).AssignTexture(0, TextureID{1}, kTexDimCube);

    // Together with the drawn cases these mark what each path accepts: multiply-add needs combine3
    // or combine4, multiply-subtract is refused with combine4 alone, and a combine4 unit takes a
    // modulating alpha but not a subtracting one.
    const RejectedCase cases[] = {
        {"five stages on four units", 5, kTextureColor, kTextureAlpha, [](GraphicsCaps& c) { c.maxTexUnits = 4; }},
        {"multiply-subtract without combine3", 1, Word(kTex, MultiplySubtract(kTex), kPrimary), kTextureAlpha,
         [](GraphicsCaps& c) { c.hasCombine3 = false, c.hasCombine4 = true; }},
        {"multiply-add with neither", 1, Word(kTex, MultiplyAdd(kTex), kPrimary), kTextureAlpha,
         [](GraphicsCaps& c) { c.hasCombine3 = false, c.hasCombine4 = false; }},
        {"alpha multiply-add with neither", 1, kTextureColor, AlphaWord(kTex, MultiplyAdd(kTex), kPrimary),
         [](GraphicsCaps& c) { c.hasCombine3 = false, c.hasCombine4 = false; }},
        {"combine4 unit with a subtracting alpha", 1, Word(kTex, MultiplyAdd(kTex), kPrimary),
         AlphaWord(kTex, kSubtract, kPrimary), [](GraphicsCaps& c) { c.hasCombine3 = false, c.hasCombine4 = true; }},
        {"dot3 without dot3", 1, Word(kTex, kDot3RGBA, kPrimary), kTextureAlpha,
         [](GraphicsCaps& c) { c.hasDot3 = false; }},
        {"an operation past the table", 1, Word(kTex, 9, kPrimary), kTextureAlpha, [](GraphicsCaps&) {}},
    };
    for (const RejectedCase& c : cases)
    {
        // Restored before each limit, so that limits do not add up from case to case.
        GetGraphicsCaps() = m_SavedCaps;
        c.limit(GetGraphicsCaps());
        std::vector<ShaderTextureStage> stages(size_t(c.stageCount));
        for (ShaderTextureStage& stage : stages)
        {
            stage.texture = texture;
            stage.colorCombiner = c.color;
            stage.alphaCombiner = c.alpha;
        }
        EXPECT_FALSE(Create(stages).IsValid()) << c.what;
    }

    // The stage below keeps its default combiners, so missing cube map support is the only reason
    // left to refuse it.
    GetGraphicsCaps() = m_SavedCaps;
    GetGraphicsCaps().hasCubeMaps = false;
    ShaderTextureStage cubeStage;
    cubeStage.texture = cube;
    EXPECT_FALSE(Create({cubeStage}).IsValid());
}

TEST_F(GfxDeviceGLCombinersTest, ApplyingTheSameStageAgainSendsOnlyItsConstantColour)
{
    ShaderTextureStage stage;
    stage.texture = PublishTexture("_Tex0", kTexel0);
    stage.colorCombiner = Word(kTex, kModulate, kConst);
    stage.constantColor.SetValues(0.5f, 0.5f, 0.5f, 1.0f);
    const TextureCombinersHandle handle = Create({stage});
    m_Device->SetTextureCombiners(handle, 0);

    // The counter starts after the first apply, so it sees the repeat alone. It goes out of scope
    // before TearDown, so the fixture cleans up through the restored table.
    GLCallCounter counter(GL());
    m_Device->SetTextureCombiners(handle, 0);
    EXPECT_EQ(0, counter.Count("TexEnvi") + counter.Count("TexEnvf")) << testing::PrintToString(counter.GetCalls());
    EXPECT_EQ(1, counter.Count("TexEnvfv"));
    EXPECT_EQ(0, counter.Count("BindTexture"));
}

TEST_F(GfxDeviceGLCombinersTest, Dot3ColourLeavesTheAlphaCombineAsItWas)
{
    ShaderTextureStage stage;
    stage.texture = PublishTexture("_Tex0", kTexel0);
    stage.alphaCombiner = AlphaWord(kTex, kModulate, kPrimary);
    m_Device->SetTextureCombiners(Create({stage}), 0);
    ASSERT_EQ(GL_MODULATE, GetTexEnv(0, GL_COMBINE_ALPHA));

    ShaderTextureStage dot3 = stage;
    dot3.colorCombiner = Word(kTex, kDot3RGBA, kPrimary);
    // Add differs from the modulate set before, so if this word were sent, the last check would
    // read GL_ADD. GL_DOT3_RGBA writes alpha itself, which leaves the alpha combine without
    // effect.
    dot3.alphaCombiner = AlphaWord(kTex, kAdd, kPrimary);
    m_Device->SetTextureCombiners(Create({dot3}), 0);
    EXPECT_EQ(GL_DOT3_RGBA, GetTexEnv(0, GL_COMBINE_RGB));
    EXPECT_EQ(GL_MODULATE, GetTexEnv(0, GL_COMBINE_ALPHA));
}

TEST_F(GfxDeviceGLCombinersTest, UnitsPastTheChainAreDisabled)
{
    ShaderTextureStage stage;
    stage.texture = PublishTexture("_Tex0", kTexel0);
    const TextureCombinersHandle two = Create({stage, stage});
    const TextureCombinersHandle one = Create({stage});
    m_Device->SetTextureCombiners(two, 0);
    // Unit 1 must be on first, or the check below would pass without anything being disabled.
    ASSERT_EQ(kTexDim2D, m_Device->GetStateCache().units[1].dimension);

    m_Device->SetTextureCombiners(one, 0);
    EXPECT_EQ(kTexDimNone, m_Device->GetStateCache().units[1].dimension);
    EXPECT_EQ(kTexDim2D, m_Device->GetStateCache().units[0].dimension);
    // GL_ACTIVE_TEXTURE reports an enum, so GL_TEXTURE0 is subtracted to get the index; unit 0
    // must be active once the chain is applied.
    EXPECT_EQ(0, GetInteger(GL_ACTIVE_TEXTURE) - GL_TEXTURE0);

    // Starting past the units a program's textures took.
    m_Device->SetTextureCombiners(one, 1);
    // The chain's only stage belongs to unit 0, so from unit 1 on there is nothing to apply and
    // unit 1 stays off.
    EXPECT_EQ(kTexDimNone, m_Device->GetStateCache().units[1].dimension);
}

TEST_F(GfxDeviceGLCombinersTest, EachStageBindsItsTexturePropertyWithItsMatrixPropertyOnItsUnit)
{
    FakeShaderPropertyScopes scopes;
    ShaderTextureStage projected;
    projected.texture = FastPropertyName("_ShadowTex");
    projected.matrix = FastPropertyName("_Projector");
    ShaderTextureStage plain;
    plain.texture = FastPropertyName("_MainTex");
    const TextureCombinersHandle chain = Create({projected, plain});
    ASSERT_TRUE(chain.IsValid());

    m_Device->SetTextureCombiners(chain, 0);
    using Applied = FakeShaderPropertyScopes::AppliedTexture;
    // The unit is the stage's place in the chain, and a stage without a matrix passes an empty
    // property name.
    EXPECT_EQ((std::vector<Applied>{{projected.texture, projected.matrix, 0}, {plain.texture, FastPropertyName(), 1}}),
              scopes.applied);

    // Units below the first one belong to a program's textures.
    scopes.applied.clear();
    // A first unit of 1 skips stage 0 instead of shifting the chain: plain stays on unit 1 and
    // projected is not applied.
    m_Device->SetTextureCombiners(chain, 1);
    EXPECT_EQ((std::vector<Applied>{{plain.texture, FastPropertyName(), 1}}), scopes.applied);
}
} // namespace
