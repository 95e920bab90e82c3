/*
 * Checks how shader variants are chosen by keyword and how support and shadow flags follow from
 * the programs in a ProgramSet. MakeInfo wraps a stand-alone program and its keywords in a
 * ProgramInfo, which the tests hand over to a set. The enabled keywords are shared by the whole
 * process, so KeywordTest clears them around each test. A last test covers the link from a vector
 * parameter to the texture it belongs to.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ProgramSet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
class FakeProgram final : public GpuProgram
{
public:
    FakeProgram(GpuProgramKind kind, bool error)
        : GpuProgram(kind)
    {
        // The flag is set directly, so a test can have a failed program without compiling
        // anything.
        m_Error = error;
    }
    void ApplyParameters(const GpuProgramParameters&) override {}
};

// Programs are Direct3D kinds so that support depends only on their error flag.
std::unique_ptr<ProgramInfo> MakeInfo(GpuProgramKind kind, std::vector<std::string> keywords = {}, bool error = false)
{
    auto info = std::make_unique<ProgramInfo>();
    // No pointer to the program is kept here; from now on it is reached through the ProgramInfo
    // alone.
    info->SetProgram(new FakeProgram(kind, error));
    info->AddKeywords(keywords);
    return info;
}

// Clears before and after: the expected indices need a table holding just the built-in names, and
// later tests must not inherit enabled keywords.
class KeywordTest : public ShaderTest
{
protected:
    KeywordTest() { CleanupShaderKeywords(); }
    ~KeywordTest() override { CleanupShaderKeywords(); }
};

TEST_F(KeywordTest, TheBuiltinKeywordsComeFirstAndNamesBeyondTheTableShareTheLastBit)
{
    // Asking for an unknown name registers it, so the order of these calls matters. Names are
    // case-sensitive, so spot is new and takes 11. The loop fills 12 to 62, and from then on new
    // names get 63 while known ones keep their index.
    EXPECT_EQ(3, GetShaderKeywordIndex("POINT"));
    EXPECT_EQ(0, GetShaderKeywordIndex("SPOT"));
    EXPECT_EQ(10, GetShaderKeywordIndex("SHADOWS_PCF4"));
    EXPECT_EQ(11, GetShaderKeywordIndex("spot"));
    for (int i = 12; i < 63; ++i)
        EXPECT_EQ(i, GetShaderKeywordIndex("KEYWORD_" + std::to_string(i)));
    EXPECT_EQ(63, GetShaderKeywordIndex("SIXTY_FOURTH"));
    EXPECT_EQ(63, GetShaderKeywordIndex("SIXTY_FIFTH"));
    EXPECT_EQ(12, GetShaderKeywordIndex("KEYWORD_12"));

    // The mask holds 32 bits per word: 63 is 32 + 31, the top bit of the second word, and 1 gives
    // 0x2 in the first. Disabling 2, which was not enabled, changes nothing.
    EnableShaderKeyword(63);
    EnableShaderKeyword(1);
    DisableShaderKeyword(2);
    EXPECT_EQ(0x2u, GetShaderKeywordMask().words[0]);
    EXPECT_EQ(0x80000000u, GetShaderKeywordMask().words[1]);
}

TEST_F(KeywordTest, TheVariantWithMostEnabledKeywordsWinsAndTheFirstWinsATie)
{
    ProgramSet set;
    set.AddProgram(MakeInfo(kGpuProgramD3DVertex, {"A"}));
    set.AddProgram(MakeInfo(kGpuProgramD3DVertex, {"A", "B"}));
    const auto& programs = set.GetVertexPrograms();
    const int a = GetShaderKeywordIndex("A");
    const int b = GetShaderKeywordIndex("B");

    // With neither or only A enabled the counts tie at 0 or 1 and the first variant wins. With
    // both it is 1 against 2, with only B 0 against 1, so the second wins. The last row repeats
    // the first to show that the choice follows the mask back.
    const struct
    {
        bool enableA, enableB;
        int expected;
    } cases[] = {{false, false, 0}, {true, false, 0}, {true, true, 1}, {false, true, 1}, {false, false, 0}};
    for (const auto& c : cases)
    {
        c.enableA ? EnableShaderKeyword(a) : DisableShaderKeyword(a);
        c.enableB ? EnableShaderKeyword(b) : DisableShaderKeyword(b);
        EXPECT_EQ(programs[c.expected].get(), set.GetProgram(ProgramSet::kStageVertex)) << c.enableA << c.enableB;
    }
    EXPECT_EQ(nullptr, set.GetProgram(ProgramSet::kStageFragment));
}

TEST_F(KeywordTest, SupportCountsEveryRequestedStage)
{
    ProgramSet vertexOnly;
    vertexOnly.AddProgram(MakeInfo(kGpuProgramD3DVertex));
    EXPECT_TRUE(vertexOnly.AllSupported());
    // The failed pixel program is left out of the fragment list, yet its stage still counts as
    // requested, which makes the set unsupported.
    vertexOnly.AddProgram(MakeInfo(kGpuProgramD3DPixel, {}, true));
    EXPECT_FALSE(vertexOnly.AllSupported());
    EXPECT_EQ(0u, vertexOnly.GetFragmentPrograms().size());

    ProgramSet empty;
    // An info without a program requests no stage but still makes the set unsupported.
    empty.AddProgram(std::make_unique<ProgramInfo>());
    EXPECT_FALSE(empty.AllSupported());
    EXPECT_EQ(0, empty.GetRequestedStages());

    ShaderState state;
    state.SetPrograms(&vertexOnly);
    EXPECT_TRUE(state.m_ProgramError);
    EXPECT_TRUE(state.HasPrograms(ProgramSet::kStageVertex));
    EXPECT_FALSE(state.HasPrograms(ProgramSet::kStageFragment));
    EXPECT_FALSE(state.IsSupported());
}

TEST_F(KeywordTest, ShadowVariantsNeedTheNativeKeywordForScreenShadows)
{
    const struct
    {
        std::vector<std::string> keywords;
        int expected;
    } cases[] = {
        {{"SHADOWS_SCREEN"}, 0},
        {{"SHADOWS_NATIVE", "SHADOWS_SCREEN"}, ProgramSet::kShadowNative | ProgramSet::kShadowScreen},
        {{"SHADOWS_CUBE"}, ProgramSet::kShadowCube},
    };
    for (const auto& c : cases)
    {
        ProgramSet set;
        set.AddProgram(MakeInfo(kGpuProgramD3DPixel, c.keywords));
        // The native keyword on a vertex program must not count. If it did, the first case would
        // no longer give 0.
        set.AddProgram(MakeInfo(kGpuProgramD3DVertex, {"SHADOWS_NATIVE"}));
        set.UpdateShadowVariants();
        EXPECT_EQ(c.expected, set.GetShadowVariantFlags()) << c.keywords[0];
    }
}

TEST(GpuProgramParameters, TextureScaleOffsetVectorsNameTheirTexture)
{
    GpuProgramParameters parameters;
    const VectorOrProperty zero;
    // Only a four-component vector whose name has something before _ST is linked. Three components
    // or the bare suffix leave the texture name invalid.
    parameters.AddVectorParam(0, 4, "_MainTex_ST", zero);
    parameters.AddVectorParam(1, 3, "_MainTex_ST", zero);
    parameters.AddVectorParam(2, 4, "_ST", zero);
    const auto& params = parameters.GetVectorParams();
    EXPECT_EQ(FastPropertyName("_MainTex"), params[0].textureScaleOffset);
    EXPECT_FALSE(params[1].textureScaleOffset.IsValid());
    EXPECT_FALSE(params[2].textureScaleOffset.IsValid());
}
} // namespace
