/*
 * Parses small Mirolex shader texts and checks the IntShader that results: which sub-shader is
 * active, which passes it holds and what the device receives when a pass is applied. References to
 * other shaders go through the lookup hook, which ShaderLibrary replaces with one that parses
 * stored texts on demand, so one parse can start another through a fallback or use-pass. Device
 * capabilities, the LOD limit, the program factory and the lookup hook are global. Each must be
 * set before the parse or choice it should affect and put back afterwards.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/UsePass.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
TEST(RenderQueueTest, NamesWithSignedOffsets)
{
    struct Case
    {
        const char* text;
        bool parses;
        int value;
    };
    // A queue is a name in any letter case plus an optional signed offset: Geometry is 2000, so
    // "geometry-1" gives 1999. A bare number, a sign without digits or letters stuck to the name
    // fail. Text after the digits is ignored, and a sum too large for an int stops at 2147483647.
    const Case cases[] = {
        {"Transparent+100", true, 3100},
        {"geometry-1", true, 1999},
        {"Overlay", true, 4000},
        {"GEOMETRY +5", true, 2005},
        {"Background", true, 1000},
        {"Geometry+", false, 0},
        {"2500", false, 0},
        {"Geometryx", false, 0},
        {"Transparent+5junk", true, 3005},
        {"Overlay+99999999999", true, 2147483647},
    };
    for (const Case& c : cases)
    {
        // No row expects -7, so finding it again after a failed parse shows that the output was
        // left untouched.
        int value = -7;
        EXPECT_EQ(c.parses, ParseRenderQueue(c.text, value)) << c.text;
        EXPECT_EQ(c.parses ? c.value : -7, value) << c.text;
    }
}

// Shader texts by name, parsed on first lookup the way the shader registry
// does: a shader whose parse is running is not found.
class ShaderLibrary
{
public:
    ShaderLibrary() { m_Previous = SetShaderLookup(&Lookup); }
    // The earlier hook goes back first, so no lookup can reach the maps while they are emptied.
    // Clearing the ids makes the next library number its shaders from 100 again, which the tests
    // rely on.
    ~ShaderLibrary()
    {
        SetShaderLookup(m_Previous);
        s_Parsed.clear();
        s_Texts.clear();
        s_Ids.clear();
    }

    // Only stores the text. A shader already parsed under this name stays as it is, because Lookup
    // answers from s_Parsed first.
    static void Add(const std::string& name, const std::string& text) { s_Texts[name] = text; }
    static IntShader* Find(std::string_view name) { return Lookup(name).shader; }
    // Destroys the parsed shader, as unloading its asset would.
    static void Unload(const std::string& name) { s_Parsed.erase(name); }

private:
    static ShaderLookupResult Lookup(std::string_view name)
    {
        const std::string key(name);
        // A text that failed to parse is remembered as null, so it is answered with no shader and
        // id 0 instead of being parsed again.
        if (auto it = s_Parsed.find(key); it != s_Parsed.end())
            return {it->second.get(), it->second != nullptr ? s_Ids[key] : 0};
        auto text = s_Texts.find(key);
        // An unknown name and a name whose parse is still running get the same empty answer. The
        // second case is what ends a cycle such as A to B to A.
        if (text == s_Texts.end() || s_Parsing.count(key) != 0)
            return {};
        // The name is marked for exactly as long as its parse runs, because that parse may call
        // back into Lookup for its fallback and use-pass shaders.
        s_Parsing.insert(key);
        std::unique_ptr<IntShader> shader = ParseMirolexShader(text->second);
        s_Parsing.erase(key);
        // The right side is evaluated before the new entry is made, so the first shader to finish
        // gets 100 and the next 101. A nested parse finishes first and therefore has the lower id.
        s_Ids[key] = 100 + static_cast<int>(s_Ids.size());
        // The raw pointer is taken before the move, which leaves the local unique_ptr empty.
        IntShader* result = shader.get();
        s_Parsed[key] = std::move(shader);
        return {result, s_Ids[key]};
    }

    ShaderLookup m_Previous = nullptr;
    static inline std::map<std::string, std::string> s_Texts;
    // Owns the parsed shaders; the pointers handed out by Find are valid until Unload or the
    // library's end.
    static inline std::map<std::string, std::unique_ptr<IntShader>> s_Parsed;
    static inline std::map<std::string, InstanceID> s_Ids;
    static inline std::set<std::string> s_Parsing;
};

// Starts the parser for each test and undoes the global changes a test may make, so the tests can
// run in any order.
class IntShaderTest : public ShaderTest
{
protected:
    IntShaderTest() { InitializeMirolex(); }
    ~IntShaderTest() override
    {
        CleanupMirolex();
        SetGlobalMaximumShaderLOD(2147483647);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Copied while the fixture is constructed, before a test body can switch capabilities off or
    // on.
    const GraphicsCaps m_SavedCaps = GetGraphicsCaps();
};

TEST_F(IntShaderTest, TheFirstSubShaderWithinTheLODLimitIsChosenElseTheLast)
{
    std::unique_ptr<IntShader> shader =
        ParseMirolexShader("Shader \"L\" { SubShader { LOD 400 Tags { Queue = Overlay } Pass { } } SubShader { LOD 200 "
                           "Tags { \"Queue\" = \"Transparent\" } Pass { } } SubShader { LOD 100 Pass { } } }");
    ASSERT_NE(nullptr, shader);

    // With a limit of 250, LOD 400 is too high and LOD 200 is the first that fits, so index 1 and
    // its Transparent queue, 3000, are used.
    SetGlobalMaximumShaderLOD(250);
    shader->ChooseSubShader();
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    EXPECT_EQ(3000, shader->GetRenderQueue());
    // No sub-shader fits under 50, so the last one is taken all the same. It has no queue tag and
    // gets the Geometry value, 2000.
    SetGlobalMaximumShaderLOD(50);
    shader->ChooseSubShader();
    EXPECT_EQ(2, shader->GetActiveSubShaderIndex());
    EXPECT_EQ(2000, shader->GetRenderQueue());
    // The shader's own limit wins over the global one until it is -1 again.
    shader->SetMaximumLOD(1000);
    // SetMaximumLOD chooses again by itself; no ChooseSubShader call is needed. Under 1000 the LOD
    // 400 sub-shader fits, although the global limit is still 50.
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    EXPECT_EQ(4000, shader->GetRenderQueue());
    shader->SetMaximumLOD(-1);
    EXPECT_EQ(2, shader->GetActiveSubShaderIndex());

    // The active sub-shader, index 2, has no tags, so with true the search also covers the others
    // and finds the first one's Queue, whatever the letter case. With false a missing tag gives
    // the caller's default.
    EXPECT_EQ("Overlay", shader->GetTag("queue", true, "none"));
    EXPECT_EQ("none", shader->GetTag("RenderType", false, "none"));
}

TEST_F(IntShaderTest, FallbacksAppendTheOtherShadersSubShadersAndCyclesFindNothing)
{
    ShaderLibrary library;
    ShaderLibrary::Add("B", "Shader \"B\" { SubShader { Cull Front Pass { } } Fallback \"A\" }");
    ShaderLibrary::Add("A", "Shader \"A\" { SubShader { Cull Off Pass { } } Fallback \"B\" }");
    LogCapture capture;
    // This one call parses both: A asks for B as its fallback, and B, parsed inside that lookup,
    // asks for A, which is still marked as running.
    IntShader* a = ShaderLibrary::Find("A");
    ASSERT_NE(nullptr, a);
    // B found A under way and kept its own sub-shader; A took B's.
    EXPECT_TRUE(capture.Contains("Shader 'B': fallback shader 'A' not found"));
    ASSERT_EQ(2u, a->GetSubShaders().size());
    EXPECT_EQ(kCullOff, a->GetSubShaders()[0]->m_Cull);
    EXPECT_EQ(kCullFront, a->GetSubShaders()[1]->m_Cull);
    // B was numbered first: its parse ended before A's.
    EXPECT_EQ(std::vector<InstanceID>{100}, a->GetFallbackDependencies());

    capture.Clear();
    // The shortest cycle: a shader naming itself finds nothing and keeps its one sub-shader.
    ShaderLibrary::Add("Self", "Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    IntShader* self = ShaderLibrary::Find("Self");
    ASSERT_NE(nullptr, self);
    EXPECT_EQ(1u, self->GetSubShaders().size());
    EXPECT_TRUE(capture.Contains("Shader 'Self': fallback shader 'Self' not found"));
}

TEST_F(IntShaderTest, UsePassTakesEveryUpperCaseNamedPassOfTheFirstSubShader)
{
    ShaderLibrary library;
    ShaderLibrary::Add("Folder/Other", "Shader \"Folder/Other\" { SubShader { Pass { Name \"base\" Cull Front } Pass "
                                       "{ Name \"Base\" Cull Off } Pass { Name \"add\" } } }");
    // The last slash splits the reference into the shader "Folder/Other" and the pass "BASE". Pass
    // names are compared in upper case, so "base" and "Base" both match, but the name in the
    // reference is not converted, so "Folder/Other/Base" matches none.
    std::unique_ptr<IntShader> shader = ParseMirolexShader(
        "Shader \"U\" { SubShader { Pass { } UsePass \"Folder/Other/BASE\" } SubShader { UsePass \"Folder/Other/Base\" "
        "} }");
    ASSERT_NE(nullptr, shader);
    // The mixed-case name matched nothing: that sub-shader was dropped.
    ASSERT_EQ(1u, shader->GetSubShaders().size());
    const SubShader& subShader = *shader->GetSubShaders()[0];
    // One pass of its own and two borrowed ones, in the order of the text; the pass named "add" is
    // not taken.
    ASSERT_EQ(3, subShader.GetPassCount());
    const auto* first = dynamic_cast<const PassReference*>(subShader.GetPasses()[1]);
    const auto* second = dynamic_cast<const PassReference*>(subShader.GetPasses()[2]);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(kCullFront, first->GetReferencedPass().m_Cull);
    EXPECT_EQ(kCullOff, second->GetReferencedPass().m_Cull);
    EXPECT_EQ(std::vector<InstanceID>({100, 100}), shader->GetFallbackDependencies());
}

// A use-pass shares the other shader's pass, a fallback copies it: either way
// the pass stays whole, stages and tags included, when that shader is gone.
TEST_F(IntShaderTest, PassesTakenFromAnotherShaderOutliveIt)
{
    ShaderLibrary library;
    ShaderLibrary::Add("Other", "Shader \"Other\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Name "
                                "\"BASE\" Cull Front SetTexture [_MainTex] { combine texture * primary } SetTexture "
                                "[_Detail] } } }");
    std::unique_ptr<IntShader> shared =
        ParseMirolexShader("Shader \"Shared\" { SubShader { UsePass \"Other/BASE\" } }");
    std::unique_ptr<IntShader> copied =
        ParseMirolexShader("Shader \"Copied\" { SubShader { Pass { ColorMask 0 } } Fallback \"Other\" }");
    ASSERT_NE(nullptr, shared);
    ASSERT_NE(nullptr, copied);
    ASSERT_EQ(2u, copied->GetSubShaders().size());
    // Everything below runs after the original shader is destroyed, so a pass that still pointed
    // into it would fail here.
    ShaderLibrary::Unload("Other");

    for (ShaderPass* pass : {shared->GetSubShaders()[0]->GetPasses()[0], copied->GetSubShaders()[1]->GetPasses()[0]})
    {
        // The tag was written on the sub-shader, not on the pass: a pass carries its sub-shader's
        // tags along.
        EXPECT_EQ("Opaque", pass->GetTags().at("RenderType"));
        m_Device->ClearCalls();
        EXPECT_TRUE(pass->ApplyPass());
        const std::vector<std::string>& calls = m_Device->GetCalls();
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), FormatString("SetCullMode %d", kCullFront)));
        EXPECT_EQ("SetTextureCombiners 1 0", calls.back());
    }
    const auto* reference = dynamic_cast<const PassReference*>(shared->GetSubShaders()[0]->GetPasses()[0]);
    ASSERT_NE(nullptr, reference);
    const ShaderPass& original = reference->GetReferencedPass();
    const ShaderPass& copy = *copied->GetSubShaders()[1]->GetPasses()[0];
    for (const ShaderPass* pass : {&original, &copy})
    {
        ASSERT_EQ(2u, pass->GetStages().size());
        EXPECT_EQ(FastPropertyName("_MainTex"), pass->GetStages()[0].texture);
        EXPECT_EQ(FastPropertyName("_Detail"), pass->GetStages()[1].texture);
        // Only the first stage has a combine line, and its parsed combiner has to survive the
        // sharing and the copying.
        EXPECT_NE(ShaderTextureStage::kDefaultColorCombiner, pass->GetStages()[0].colorCombiner);
    }
}

TEST_F(IntShaderTest, UnsupportedShadowPassesOnlyLowerThePassCount)
{
    // Support is decided during the parse, so the capability has to go first. Without it, SrcColor
    // as the source factor is unsupported.
    GetGraphicsCaps().hasBlendSquare = false;
    std::unique_ptr<IntShader> shader = ParseMirolexShader(
        "Shader \"S\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Blend SrcColor One } } "
        "SubShader { Pass { Blend SrcColor One } } }");
    ASSERT_NE(nullptr, shader);
    // The second sub-shader is dropped whole, because its unsupported pass is an ordinary one. The
    // first stays: its shadow caster remains in the pass list, giving 2 entries, but is not
    // counted, giving a pass count of 1.
    ASSERT_EQ(1u, shader->GetSubShaders().size());
    EXPECT_EQ(2u, shader->GetSubShaders()[0]->GetPasses().size());
    EXPECT_EQ(1, shader->GetSubShaders()[0]->GetPassCount());
}

// Stands in as the program factory, which the parser calls in the middle of a parse; that is how
// the inner parse gets started at the wrong moment.
GpuProgram* ParseInsideAParse(GpuProgramKind, const std::string&, GpuProgramParameters*, ChannelBinding*)
{
    EXPECT_EQ(nullptr, ParseMirolexShader("Shader \"Inner\" { SubShader { Pass { } } }"));
    return nullptr;
}

TEST_F(IntShaderTest, AParseStartedDuringAParseIsRefused)
{
    const GpuProgramFactory previous = SetGpuProgramFactory(m_Device->GetRenderer(), ParseInsideAParse);
    LogCapture capture;
    EXPECT_EQ(nullptr, ParseMirolexShader("Shader \"Outer\" { SubShader { Pass { Program \"\" { \"!!ARBvp1.0 x\" } } "
                                          "} }"));
    // The factory is put back before the next parse, which would otherwise call ParseInsideAParse
    // for any program text.
    SetGpuProgramFactory(m_Device->GetRenderer(), previous);
    EXPECT_TRUE(capture.Contains("Mirolex error: Already parsing (parser is not re-entrant)"));
    // The outer parse went on and ended normally; the next one works.
    EXPECT_NE(nullptr, ParseMirolexShader("Shader \"Next\" { SubShader { Pass { } } }"));
}

TEST_F(IntShaderTest, ApplyingAPassSendsItsStateThenItsCombiners)
{
    std::unique_ptr<IntShader> shader =
        ParseMirolexShader("Shader \"P\" { SubShader { Pass { Cull Off SetTexture [_MainTex] } } }");
    ASSERT_NE(nullptr, shader);
    ShaderPass& pass = *shader->GetSubShaders()[0]->GetPasses()[0];
    m_Device->ClearCalls();
    EXPECT_TRUE(pass.ApplyPass());
    EXPECT_EQ(&pass, GetCurrentShaderPass());
    const std::vector<std::string>& calls = m_Device->GetCalls();
    ASSERT_FALSE(calls.empty());
    // The cull mode is the seventh call a pass sends. A state call added before it moves this
    // index.
    EXPECT_EQ("SetCullMode 0", calls[6]);
    EXPECT_EQ("SetTextureCombiners 1 0", calls.back());
    // Destroying the shader destroys its passes, and the current pass must be cleared with them
    // instead of being left dangling.
    shader.reset();
    EXPECT_EQ(nullptr, GetCurrentShaderPass());
}

// A program that binds one texture unit per texture parameter and publishes
// the count while applying, as the device's programs do.
class UnitTakingProgram final : public GpuProgram
{
public:
    explicit UnitTakingProgram(GpuProgramKind kind)
        : GpuProgram(kind)
    {
    }
    // The pass reads this count after applying its programs to decide where its fixed-function
    // stages begin.
    void ApplyParameters(const GpuProgramParameters& parameters) override
    {
        GetGpuProgramCacheStats().lastTextureUnitCount = static_cast<int>(parameters.GetTextureParams().size());
    }
};

GpuProgram* MakeUnitTakingProgram(GpuProgramKind kind, const std::string&, GpuProgramParameters*, ChannelBinding*)
{
    return new UnitTakingProgram(kind);
}

TEST_F(IntShaderTest, FixedFunctionStagesStartAboveTheUnitsOfAnActiveFragmentProgram)
{
    // Both capabilities must be on before the parse for the two kinds of program to be used.
    GetGraphicsCaps().hasVertexPrograms = true;
    GetGraphicsCaps().hasFragmentPrograms = true;
    const GpuProgramFactory previous = SetGpuProgramFactory(m_Device->GetRenderer(), MakeUnitTakingProgram);
    std::unique_ptr<IntShader> shader = ParseMirolexShader(
        "Shader \"Units\" { SubShader {"
        " Pass { Program \"\" { \"!!ARBfp1.0 units-a\" SetTexture [_A] { 2D } SetTexture [_B] { 2D } }"
        " SetTexture [_C] }"
        " Pass { Program \"\" { \"!!ARBvp1.0 units-b\" SetTexture [_A] { 2D } } SetTexture [_C] }"
        " Pass { SetTexture [_C] } } }");
    SetGpuProgramFactory(m_Device->GetRenderer(), previous);
    ASSERT_NE(nullptr, shader);
    const std::vector<ShaderPass*>& passes = shader->GetSubShaders()[0]->GetPasses();
    ASSERT_EQ(3u, passes.size());

    struct Case
    {
        const char* what;
        size_t pass;
        const char* combiners;
    };
    // The last number is the first unit for the stages. A fragment program with _A and _B takes
    // units 0 and 1, so _C starts at 2. A vertex program's texture does not move the stages.
    const Case cases[] = {
        {"a fragment program's two textures", 0, "SetTextureCombiners 1 2"},
        {"a vertex program only", 1, "SetTextureCombiners 1 0"},
        {"no program, whatever the last program published", 2, "SetTextureCombiners 1 0"},
    };
    for (const Case& c : cases)
    {
        // A stale count of 5 is planted each time. The first pass overwrites it with 2 and the
        // second with 1, while the third leaves it, so a pass that trusted it without a fragment
        // program would start at the wrong unit.
        GetGpuProgramCacheStats().lastTextureUnitCount = 5;
        m_Device->ClearCalls();
        passes[c.pass]->ApplyPass();
        ASSERT_FALSE(m_Device->GetCalls().empty()) << c.what;
        EXPECT_EQ(c.combiners, m_Device->GetCalls().back()) << c.what;
    }
}

TEST_F(IntShaderTest, DefaultBindingsFollowLightingColourMaterialAndTexGen)
{
    // The first pass has no BindChannels and gets its bindings derived; the second states them,
    // with one generic texcoord for two stages.
    std::unique_ptr<IntShader> shader = ParseMirolexShader(
        "Shader \"B\" { Properties { _Sphere (\"S\", 2D) = \"\" { TexGen SphereMap } _Plain (\"P\", 2D) = \"\" { } } "
        "SubShader { Pass { Lighting On SetTexture [_Sphere] SetTexture [_Plain] } Pass { BindChannels { Bind "
        "\"texcoord\", texcoord Bind \"vertex\", vertex } SetTexture [_Plain] SetTexture [_Plain] } } }");
    ASSERT_NE(nullptr, shader);
    const auto& passes = shader->GetSubShaders()[0]->GetPasses();
    const ChannelBinding& lit = passes[0]->GetChannels();
    EXPECT_EQ(kChannelSourceVertex, lit.GetSource(kBindTargetVertex));
    EXPECT_EQ(kChannelSourceNormal, lit.GetSource(kBindTargetNormal));
    // A source of -1 means nothing is bound. _Sphere has its coordinates generated, so stage 0
    // needs none from the mesh, while _Plain in stage 1 does.
    EXPECT_EQ(-1, lit.GetSource(kBindTargetTexCoord0));
    EXPECT_EQ(kChannelSourceTexCoord, lit.GetSource(kBindTargetTexCoord0 + 1));
    // The generic coordinate went to both stages.
    const ChannelBinding& bound = passes[1]->GetChannels();
    EXPECT_EQ(-1, bound.GetSource(kBindTargetTexCoord));
    EXPECT_EQ(kChannelSourceTexCoord, bound.GetSource(kBindTargetTexCoord0));
    EXPECT_EQ(kChannelSourceTexCoord, bound.GetSource(kBindTargetTexCoord0 + 1));
    // The sub-shader's table is the union.
    EXPECT_EQ(kChannelSourceNormal, shader->GetSubShaders()[0]->GetChannels().GetSource(kBindTargetNormal));
}
} // namespace
