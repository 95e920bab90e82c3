/*
 * Checks what a shader state block sends to the device and how its values are found. The fixture
 * tests apply a block to a recording device and compare the calls as text, or change the global
 * capabilities and ask whether a blend is supported. Values bound to a property are looked up in
 * the current property sheet at the time of use, so a sheet has to be made current first. The last
 * test covers what a copied block inherits and what a reset leaves in place.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

namespace
{
class ShaderStateTest : public ShaderTest
{
protected:
    // Old calls are dropped first, so the answer holds just what this one Apply sent, in order.
    std::vector<std::string> ApplyAndRecord(const ShaderState& state)
    {
        m_Device->ClearCalls();
        state.Apply();
        return m_Device->GetCalls();
    }
};

TEST_F(ShaderStateTest, ApplySendsTheWholeBlockInItsFixedOrder)
{
    PropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_Shininess"), 0.5f);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f{1, 0, 0, 1});
    // The state below refers to the sheet's values by name, so the sheet must be current by the
    // time Apply runs.
    SetCurrentPropertySheet(&sheet);

    ShaderState state;
    state.m_FogMode = kFogLinear;
    state.m_Lighting = true;
    state.m_Cull = kCullOff;
    state.m_SourceBlend = kBlendSrcAlpha;
    state.m_DestinationBlend = kBlendOneMinusSrcAlpha;
    state.m_ColorMask = kColorWriteR | kColorWriteA;
    state.m_AlphaTestFunction = kFuncGreater;
    state.m_AlphaTestReference.SetValue(0.5f);
    state.m_DepthBiasFactor.SetValue(-1.0f);
    state.m_Shininess.SetProperty("_Shininess");
    state.m_Diffuse.SetVectorProperty("_Color");
    state.m_Color.Component(1).SetProperty("_Missing");

    // Property values show up in the calls: the material ends in 0.5 from _Shininess, and its
    // second colour is _Color. The unknown _Missing gives 0 for the second component of SetColor.
    // Mask 9 is the red and alpha bits together.
    const std::vector<std::string> expected = {
        "SetShaders -1 -1",
        "EnableFog 1 0 1 1 (0 0 0 0)",
        "SetDepthState 4 2",
        "SetDepthBias -1 0",
        "SetColorMask 9",
        "SetAlphaTest 5 0.5 0",
        "SetCullMode 0",
        "SetBlendFactors 5 10",
        "SetLighting 1 0",
        "SetColorMaterial 0",
        "SetMaterial (0 0 0 1) (1 0 0 1) (0 0 0 1) (0 0 0 1) 0.5",
        "SetColor (0 0 0 1)",
        "SetBlendConstantColor (0 0 0 1)",
    };
    EXPECT_EQ(expected, ApplyAndRecord(state));

    // Fog and the colour mask are left alone while their bits are cleared;
    // without lighting or programs there is no material.
    DisableAppliedStates(kAppliedStateFog | kAppliedStateColorMask);
    state.m_Lighting = false;
    const std::vector<std::string> gated = ApplyAndRecord(state);
    // Of the 13 calls, the ones for fog, colour mask and material drop out, which leaves 10.
    EXPECT_EQ(expected.size() - 3, gated.size());
    for (const std::string& call : gated)
    {
        // Searching for "Fog" anywhere rules out both EnableFog and DisableFog. The other two
        // checks look at the start of the call only, so SetColorMaterial is not taken for
        // SetMaterial.
        EXPECT_EQ(std::string::npos, call.find("Fog")) << call;
        EXPECT_NE(0u, call.rfind("SetColorMask", 0)) << call;
        EXPECT_NE(0u, call.rfind("SetMaterial", 0)) << call;
    }
}

TEST_F(ShaderStateTest, AFogModeFromAPropertyCountsOnlyWithinTheModes)
{
    PropertySheet sheet;
    SetCurrentPropertySheet(&sheet);
    ShaderState state;
    // With -1 here the mode comes from m_FogModeValue, and so from the sheet.
    state.m_FogMode = -1;
    state.m_FogModeValue.SetProperty("_FogMode");
    const struct
    {
        float value;
        const char* expected;
    } cases[] = {{2.7f, "EnableFog 2"}, {4.0f, "DisableFog"}, {-1.0f, "DisableFog"}, {0.0f, "DisableFog"}};
    // The fraction is dropped, so 2.7 selects mode 2, while 4, -1 and 0 each turn fog off.
    for (const auto& c : cases)
    {
        sheet.SetFloat(FastPropertyName("_FogMode"), c.value);
        // The fog call is the second one, right after SetShaders. Only its start is compared,
        // because EnableFog carries further arguments.
        EXPECT_EQ(0u, ApplyAndRecord(state).at(1).rfind(c.expected, 0)) << c.value;
    }
}

TEST(VectorOrProperty, EvaluatesLiteralsComponentPropertiesAndWholeVectors)
{
    ScopedPropertySheetScopes scopes;
    PropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_Alpha"), 0.5f);
    sheet.SetVector(FastPropertyName("_Tint"), Vector4f{1, 2, 3, 4});

    VectorOrProperty literal(1, 2, 3, 1);
    VectorOrProperty component(1, 1, 1, 1);
    component.Component(3).SetProperty("_Alpha");
    VectorOrProperty whole(1, 2, 3, 1);
    whole.SetVectorProperty("_Tint");
    VectorOrProperty missing(1, 2, 3, 1);
    // A vector bound to an unknown property becomes all zeros; the literal 1, 2, 3, 1 is no
    // default for it.
    missing.SetVectorProperty("_Missing");

    SetCurrentPropertySheet(&sheet);
    const Vector4f first = literal.Evaluate();
    const Vector4f second = component.Evaluate();
    // Each result is a value of its own.
    EXPECT_EQ((Vector4f{1, 2, 3, 1}), first);
    EXPECT_EQ((Vector4f{1, 1, 1, 0.5f}), second);
    EXPECT_EQ((Vector4f{1, 2, 3, 4}), whole.Evaluate());
    EXPECT_EQ((Vector4f{0, 0, 0, 0}), missing.Evaluate());

    // With no shader current, properties are 0.
    SetCurrentPropertySheet(nullptr);
    // Only the bound fourth component drops to 0, and the three literal ones keep their 1.
    EXPECT_EQ((Vector4f{1, 1, 1, 0}), component.Evaluate());
    EXPECT_EQ((Vector4f{0, 0, 0, 0}), whole.Evaluate());
}

TEST_F(ShaderStateTest, BlendSupportFollowsTheCapabilities)
{
    // The capabilities are global and the loop overwrites three of them, so a copy is kept to put
    // back at the end.
    const GraphicsCaps saved = GetGraphicsCaps();
    // The same factor can need different things on each side: kBlendDstColor works as a source
    // with every capability off, but as a destination it needs hasBlendSquare. A constant factor
    // needs hasBlendConstantColor, and hasBlendSquare does not make up for it.
    const struct
    {
        BlendFactor source, destination;
        bool hasConstant, hasSquare, hasMixedConstants, expected;
    } cases[] = {
        {kBlendDstColor, kBlendZero, false, false, false, true},
        {kBlendZero, kBlendDstColor, false, false, false, false},
        {kBlendZero, kBlendDstColor, false, true, false, true},
        {kBlendSrcColor, kBlendOne, false, false, false, false},
        {kBlendOne, kBlendOneMinusDstColor, false, false, false, false},
        {kBlendConstantColor, kBlendZero, false, true, false, false},
        {kBlendOne, kBlendOneMinusConstantAlpha, true, false, false, true},
        {kBlendConstantAlpha, kBlendOneMinusConstantAlpha, true, false, false, true},
        // The constant's colour and its alpha in one pass need a device
        // that weighs by each on its own.
        {kBlendConstantColor, kBlendOneMinusConstantAlpha, true, false, false, false},
        {kBlendConstantAlpha, kBlendOneMinusConstantColor, true, false, false, false},
        {kBlendConstantColor, kBlendOneMinusConstantAlpha, true, false, true, true},
        {kBlendSrcAlpha, kBlendOneMinusSrcAlpha, false, false, false, true},
    };
    for (const auto& c : cases)
    {
        GetGraphicsCaps().hasBlendConstantColor = c.hasConstant;
        GetGraphicsCaps().hasBlendSquare = c.hasSquare;
        GetGraphicsCaps().hasMixedBlendConstants = c.hasMixedConstants;
        // A new block for each row keeps the factors of one row out of the next.
        ShaderState state;
        state.m_SourceBlend = c.source;
        state.m_DestinationBlend = c.destination;
        EXPECT_EQ(c.expected, state.IsSupported()) << c.source << " " << c.destination;
    }
    GetGraphicsCaps() = saved;
}

TEST(ShaderState, AnInheritedBlockStartsWithoutTheNameAndResetKeepsBindingsAndTags)
{
    ShaderState parent;
    parent.SetName("Base");
    parent.m_Lighting = true;
    parent.MergeTags(ShaderTagMap{{"Queue", "Transparent"}});
    parent.m_Channels.Bind(kChannelSourceVertex, kBindTargetVertex);
    EXPECT_EQ("BASE", parent.GetName());

    // The copy takes over lighting, tags and channels but not the name. Tag keys are found
    // whatever their case.
    ShaderState child(parent);
    EXPECT_EQ("", child.GetName());
    EXPECT_TRUE(child.m_Lighting);
    EXPECT_EQ("Transparent", child.GetTags().at("queue"));

    ShaderTagMap more = {{"QUEUE", "Geometry"}, {"RenderType", "Opaque"}};
    // Merging adds missing tags and never replaces one: "QUEUE" matches the inherited "Queue", so
    // Transparent stays, and only RenderType is new.
    child.MergeTags(more);
    EXPECT_EQ("Transparent", child.GetTags().at("Queue"));
    EXPECT_EQ("Opaque", child.GetTags().at("rendertype"));
    // The child's own tags never reach the block it inherited from.
    EXPECT_EQ(1u, parent.GetTags().size());
    // Separation holds the other way too: a tag the parent gains after the copy does not appear in
    // the child.
    parent.MergeTags(ShaderTagMap{{"LightMode", "Pixel"}});
    EXPECT_EQ(0u, child.GetTags().count("LIGHTMODE"));

    // Reset puts lighting back to off but keeps both tags, Queue and RenderType, and the channel
    // bindings.
    child.Reset();
    EXPECT_FALSE(child.m_Lighting);
    EXPECT_EQ(2u, child.GetTags().size());
    EXPECT_EQ(parent.m_Channels, child.m_Channels);
}
} // namespace
