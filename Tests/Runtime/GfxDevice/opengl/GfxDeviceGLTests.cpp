/*
 * Drives a live OpenGL device and checks what it draws, what it remembers and which driver calls
 * it makes. The tests share the fixture's m_Device and use three kinds of evidence: pixels or
 * state read back from the driver, the device's own state cache, and the calls recorded by a
 * GLCallCounter. A counter is created or reset after the preparing calls, so that it sees just the
 * step under test. Parameterized suites feed tables of cases through one test body. Tests that
 * change global state, such as the capabilities or the forced-OpenGL switch, put it back
 * themselves.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContextActivation.h"
#include "Runtime/GfxDevice/opengl/GLFrameFences.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Tests/Runtime/GfxDevice/opengl/GLCallCounter.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLTestFixture.h"
#include "Tests/Support/GfxDevice/GLObjectLedger.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
TEST_F(GfxDeviceGLTest, StartUpFallsBackToOpenGLAndReportsTheSoftwareRenderer)
{
    // The running device has to go first, so that start-up happens again while the log is being
    // captured. The old m_Device pointer is dead from here on and is taken anew from
    // GetGfxDevice() below.
    DestroyGfxDevice();
    LogCapture log;
    ASSERT_TRUE(InitializeGfxDevice());
    m_Device = static_cast<GfxDeviceGL*>(&GetGfxDevice());

    // One string with both lines, so the failed Direct3D attempt must be logged directly before
    // the fallback message.
    EXPECT_TRUE(log.Contains("d3d: no D3D9 installed\nD3D9 initialization failed, using OpenGL\n"));
    EXPECT_TRUE(log.Contains("OpenGL:\n    Version:  OpenGL "));
    EXPECT_EQ(kGfxRendererOpenGL, m_Device->GetRenderer());
    EXPECT_TRUE(m_Device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(m_Device->UsesHalfTexelOffset());

    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(30, caps.shaderLevel);
    EXPECT_TRUE(caps.hasFBO);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_EQ(64.0f, caps.videoMemoryMB);
}

TEST_F(GfxDeviceGLTest, ForcedOpenGLSkipsDirect3D)
{
    DestroyGfxDevice();
    SetForceOpenGL(true);
    LogCapture log;
    // A failed EXPECT lets the test run on, so the switch is turned off again below even then. An
    // ASSERT would return here and leave OpenGL forced for later tests.
    EXPECT_TRUE(InitializeGfxDevice());
    SetForceOpenGL(false);
    EXPECT_TRUE(log.Contains("Forcing OpenGL\n"));
    EXPECT_FALSE(log.Contains("D3D9 initialization failed"));
}

TEST_F(GfxDeviceGLTest, ClearedFrameReadsBackInTheClearColour)
{
    ASSERT_TRUE(m_Device->BeginFrame());
    // The blue channel 0.2 comes back as 0.2 * 255 = 51.
    m_Device->Clear(true, true, ColorRGBA{1.0f, 0.0f, 0.2f, 1.0f}, 1.0f);
    // The pixels are read before EndFrame and PresentFrame, while the frame is still the one just
    // cleared. The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ColorRGBA32{255, 0, 51, 255}), ReadPixel(0, 0));
    EXPECT_EQ((ColorRGBA32{255, 0, 51, 255}), ReadPixel(31, 31));
    m_Device->EndFrame();
    m_Device->PresentFrame();
}

TEST_F(GfxDeviceGLTest, ClearWritesColourEvenAfterTheMaskWasNarrowed)
{
    // glClear obeys the colour and depth write masks. With both closed here, the clear has an
    // effect only if Clear opens them first.
    m_Device->SetColorMask(0);
    m_Device->SetDepthState(kFuncLess, kDepthWriteOff);
    m_Device->Clear(true, true, ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}, 1.0f);
    EXPECT_EQ((ColorRGBA32{0, 255, 0, 255}), ReadPixel(5, 5));
    // Clear does not put the caller's depth state back: writing stays on and the function is
    // less-or-equal instead of the kFuncLess set above. Code that draws after a clear has to set
    // its depth state again.
    EXPECT_EQ(GL_TRUE, GetInteger(GL_DEPTH_WRITEMASK));
    EXPECT_EQ(GL_LEQUAL, GetInteger(GL_DEPTH_FUNC));
}

TEST_F(GfxDeviceGLTest, ImmediateQuadCoversTheFrame)
{
    m_Device->Clear(true, true, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    // With identity matrices the vertices are already clip coordinates, so -1 to 1 on both axes
    // spans the whole viewport.
    m_Device->SetProjectionMatrix(kIdentityMatrix4x4f);
    m_Device->LoadIdentityWorld();
    // Depth test and culling are off, so neither the depth left in the buffer nor the winding of
    // the quad can hide it.
    m_Device->SetDepthState(kFuncDisabled, kDepthWriteOff);
    m_Device->SetCullMode(kCullOff);
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(0.0f, 0.2f, 1.0f, 1.0f);
    m_Device->ImmediateVertex(-1.0f, -1.0f, 0.0f);
    m_Device->ImmediateVertex(1.0f, -1.0f, 0.0f);
    m_Device->ImmediateVertex(1.0f, 1.0f, 0.0f);
    m_Device->ImmediateVertex(-1.0f, 1.0f, 0.0f);
    m_Device->ImmediateEnd();
    EXPECT_EQ((ColorRGBA32{0, 51, 255, 255}), ReadPixel(16, 16));
}

// One state setter with fixed arguments. The test calls it three times, so it must ask for the
// same state every time.
struct SetterCase
{
    // Becomes the test's name suffix, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    std::function<void(GfxDevice&)> set;
    // False for state the reset leaves alone (the front-face flags).
    bool sentAgainAfterInvalidate;
};

class GfxDeviceGLCacheTest : public GfxDeviceGLTest, public testing::WithParamInterface<SetterCase>
{
};

// Runs the setter in three rounds: from the starting state, again unchanged, and after
// InvalidateState. They show that the cache lets the first change through, filters the repeat, and
// forgets what it knew when told to.
TEST_P(GfxDeviceGLCacheTest, SameStateTwiceReachesTheDriverOnce)
{
    const SetterCase& c = GetParam();
    GLCallCounter counter(GL());
    c.set(*m_Device);
    // Even BlendOff, which asks for what OpenGL starts with, must send something. The cache
    // therefore has to begin as unknown and not as a copy of the driver's defaults.
    EXPECT_GT(counter.GetTotal(), 0);

    counter.Reset();
    c.set(*m_Device);
    EXPECT_EQ(0, counter.GetTotal()) << testing::PrintToString(counter.GetCalls());

    m_Device->InvalidateState();
    counter.Reset();
    c.set(*m_Device);
    // Checks both directions: a setter marked false must stay silent after the reset, because its
    // flag is still remembered.
    EXPECT_EQ(c.sentAgainAfterInvalidate, counter.GetTotal() > 0);
}

const ColorRGBA kGrey = {0.5f, 0.5f, 0.5f, 1.0f};

// A new cached setter is covered by adding a line here. Its arguments must differ from the state
// the device starts in, or the first round sends nothing and fails.
INSTANTIATE_TEST_SUITE_P(
    Setters, GfxDeviceGLCacheTest,
    testing::Values(
        SetterCase{"CullMode", [](GfxDevice& d) { d.SetCullMode(kCullBack); }, true},
        SetterCase{"Normalization", [](GfxDevice& d) { d.SetNormalizationMode(kNormalizationNormalize); }, true},
        SetterCase{"DepthState", [](GfxDevice& d) { d.SetDepthState(kFuncLess, kDepthWriteOff); }, true},
        SetterCase{"AlphaTest", [](GfxDevice& d) { d.SetAlphaTest(kFuncGreater, 0.5f, true); }, true},
        SetterCase{"Blend", [](GfxDevice& d) { d.SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha); }, true},
        SetterCase{"BlendOff", [](GfxDevice& d) { d.SetBlendFactors(kBlendOne, kBlendZero); }, true},
        SetterCase{"ColorMask", [](GfxDevice& d) { d.SetColorMask(kColorWriteR | kColorWriteA); }, true},
        SetterCase{"DepthBias", [](GfxDevice& d) { d.SetDepthBias(1.0f, 2.0f); }, true},
        SetterCase{"ColorMaterial", [](GfxDevice& d) { d.SetColorMaterial(kColorMaterialAmbientAndDiffuse); }, true},
        SetterCase{"Lighting", [](GfxDevice& d) { d.SetLighting(true, true); }, true},
        SetterCase{"Material", [](GfxDevice& d) { d.SetMaterial(kGrey, kGrey, kGrey, kGrey, 0.25f); }, true},
        SetterCase{"BlendConstant", [](GfxDevice& d) { d.SetBlendConstantColor(kGrey); }, true},
        SetterCase{"Scissor", [](GfxDevice& d) { d.SetScissorEnabled(true); }, true},
        SetterCase{"Ambient", [](GfxDevice& d) { d.SetAmbient(kGrey); }, true},
        SetterCase{"Fog", [](GfxDevice& d) { d.EnableFog(kFogLinear, 1.0f, 10.0f, 0.5f, kGrey); }, true},
        SetterCase{"EnableLight", [](GfxDevice& d) { d.EnableLight(2); }, true},
        SetterCase{"DisableLight", [](GfxDevice& d) { d.DisableLight(2); }, true},
        SetterCase{"DisableLights", [](GfxDevice& d) { d.DisableLights(1, 4); }, true},
        SetterCase{"TextureBias", [](GfxDevice& d) { d.SetTextureBias(0, -0.5f); }, true},
        SetterCase{"DisableTextureUnit", [](GfxDevice& d) { d.DisableTextureUnit(1); }, true},
        SetterCase{"UserBackface", [](GfxDevice& d) { d.SetUserBackfaceMode(true); }, false},
        SetterCase{"OddNegativeScale", [](GfxDevice& d) { d.SetOddNegativeScale(true); }, false},
        SetterCase{"InvertProjection", [](GfxDevice& d) { d.SetInvertProjectionMatrix(true); }, false}),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

// A change of cull mode: the modes set beforehand, the mode under test, and the exact driver calls
// it may cause, in order.
struct CullCase
{
    const char* name;
    // Applied after the cache is invalidated and before counting starts. An empty list means the
    // change starts from an unknown state.
    std::vector<CullMode> before;
    CullMode mode;
    std::vector<std::string> calls;
};

class GfxDeviceGLCullTest : public GfxDeviceGLTest, public testing::WithParamInterface<CullCase>
{
};

// Culling is two pieces of driver state, the enable switch and the culled face. The call list
// shows that each is sent only when it differs, and the queries after it show that the driver
// ended up in the right mode in spite of the calls left out.
TEST_P(GfxDeviceGLCullTest, SendsOnlyWhatChanged)
{
    const CullCase& c = GetParam();
    m_Device->InvalidateState();
    for (CullMode mode : c.before)
        m_Device->SetCullMode(mode);

    GLCallCounter counter(GL());
    m_Device->SetCullMode(c.mode);
    EXPECT_EQ(c.calls, counter.GetCalls());

    EXPECT_EQ(c.mode == kCullOff ? GL_FALSE : GL_TRUE, GetInteger(GL_CULL_FACE));
    // With culling off the driver's face may be an older one or not yet set, so it is compared
    // only when it matters.
    if (c.mode != kCullOff)
    {
        EXPECT_EQ(c.mode == kCullFront ? GL_FRONT : GL_BACK, GetInteger(GL_CULL_FACE_MODE));
    }
}

// The face stays remembered while culling is off: back, off, back needs just Enable, while back,
// off, front needs CullFace as well. Starting with off teaches the cache nothing about the face,
// so OffFirstThenFront sends both.
INSTANTIATE_TEST_SUITE_P(
    Transitions, GfxDeviceGLCullTest,
    testing::Values(CullCase{"FirstBack", {}, kCullBack, {"CullFace", "Enable"}},
                    CullCase{"FirstOff", {}, kCullOff, {"Disable"}},
                    CullCase{"BackToFront", {kCullBack}, kCullFront, {"CullFace"}},
                    CullCase{"FrontToBack", {kCullFront}, kCullBack, {"CullFace"}},
                    CullCase{"BackToOff", {kCullBack}, kCullOff, {"Disable"}},
                    CullCase{"OffToTheSameFace", {kCullBack, kCullOff}, kCullBack, {"Enable"}},
                    CullCase{"OffToTheOtherFace", {kCullBack, kCullOff}, kCullFront, {"CullFace", "Enable"}},
                    CullCase{"OffFirstThenFront", {kCullOff}, kCullFront, {"CullFace", "Enable"}}),
    [](const testing::TestParamInfo<CullCase>& info) { return std::string(info.param.name); });

TEST_F(GfxDeviceGLTest, RedundantTextureAndLightSetsAreCounted)
{
    // Clears whatever was counted before, so the numbers below come from these four calls alone.
    m_Device->GetStats().ResetFrame();
    m_Device->SetTexture(0, TextureID{7}, kTexDim2D, false);
    m_Device->SetTexture(0, TextureID{7}, kTexDim2D, false);
    m_Device->EnableLight(0);
    m_Device->EnableLight(0);
    const GfxDeviceStats::FrameCounters& frame = m_Device->GetStats().GetFrame();
    // Two equal calls give one real change and one redundant set, for the texture and for the
    // light alike.
    EXPECT_EQ(1, frame.textureBinds);
    EXPECT_EQ(1, frame.redundantTextureSets);
    EXPECT_EQ(1, frame.lightChanges);
    EXPECT_EQ(1, frame.redundantLightSets);
}

TEST_F(GfxDeviceGLTest, BlendingFollowsTheFactorsAndTheEngineFactors)
{
    m_Device->SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    EXPECT_EQ(GL_TRUE, GetInteger(GL_BLEND));
    // Source times one plus destination times zero is just the source, so blending is switched off
    // instead of being run with these factors.
    m_Device->SetBlendFactors(kBlendOne, kBlendZero);
    EXPECT_EQ(GL_FALSE, GetInteger(GL_BLEND));

    m_Device->SetEngineBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    m_Device->SetBlendFactors(kBlendEngineSource, kBlendEngineDestination);
    EXPECT_EQ(GL_TRUE, GetInteger(GL_BLEND));
    EXPECT_EQ(GL_SRC_ALPHA, GetInteger(GL_BLEND_SRC));
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, GetInteger(GL_BLEND_DST));

    // The same enumerators reach the driver once the engine factors change.
    m_Device->SetEngineBlendFactors(kBlendOne, kBlendOne);
    // The arguments equal those of the previous call, so a cache that compared the enumerators
    // alone would drop this one. The resolved factors have to be compared.
    m_Device->SetBlendFactors(kBlendEngineSource, kBlendEngineDestination);
    EXPECT_EQ(GL_ONE, GetInteger(GL_BLEND_SRC));
    EXPECT_EQ(GL_ONE, GetInteger(GL_BLEND_DST));

    // One, Zero through the engine factors is "no blending".
    m_Device->SetEngineBlendFactors(kBlendOne, kBlendZero);
    m_Device->SetBlendFactors(kBlendEngineSource, kBlendEngineDestination);
    EXPECT_EQ(GL_FALSE, GetInteger(GL_BLEND));
}

// Values from callers index the device's caches: one out of range is
// refused with its reason and reaches neither the cache nor the driver.
TEST_F(GfxDeviceGLTest, OutOfRangeUnitsAndBlendFactorsAreRefused)
{
    // The transform case captures this array by reference, so it must outlive the loop that runs
    // the cases.
    const float value[4] = {0, 0, 0, 0};
    // Both ends of the range are tried: negative values as well as units from 16 up. Where the
    // expected text holds a number, the message must also name the value that was refused.
    const struct
    {
        const char* what;
        std::function<void(GfxDevice&)> call;
        const char* expectedLog;
    } cases[] = {
        {"blend source", [](GfxDevice& d) { d.SetBlendFactors(BlendFactor(17), kBlendOne); }, "SetBlendFactors"},
        {"blend destination", [](GfxDevice& d) { d.SetBlendFactors(kBlendOne, BlendFactor(-1)); }, "SetBlendFactors"},
        {"engine blend", [](GfxDevice& d) { d.SetEngineBlendFactors(BlendFactor(-3), kBlendOne); },
         "SetEngineBlendFactors: the blend factors -3 and 1"},
        {"texture", [](GfxDevice& d) { d.SetTexture(16, TextureID{7}, kTexDim2D, false); },
         "SetTexture: the texture unit 16"},
        {"negative texture unit", [](GfxDevice& d) { d.SetTexture(-1, TextureID{7}, kTexDim2D, false); }, "unit -1"},
        {"bias", [](GfxDevice& d) { d.SetTextureBias(16, 1.0f); }, "SetTextureBias: the texture unit 16"},
        {"transform",
         [&value](GfxDevice& d)
         { d.SetTextureTransform(99, kTexDim2D, kTexGenNone, true, kIdentityMatrix4x4f, 0, value); },
         "SetTextureTransform: the texture unit 99"},
        {"disable", [](GfxDevice& d) { d.DisableTextureUnit(16); }, "DisableTextureUnit: the texture unit 16"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The capture and the counter are made anew for each case, so a message or call from an
        // earlier case cannot satisfy or spoil this one.
        LogCapture capture;
        GLCallCounter counter(GL());
        c.call(*m_Device);
        EXPECT_EQ(0, counter.GetTotal()) << testing::PrintToString(counter.GetCalls());
        EXPECT_TRUE(capture.Contains(c.expectedLog)) << capture.GetText();
    }
}

TEST_F(GfxDeviceGLTest, EngineDepthWriteDecidesWriteModeTwo)
{
    // The SetDepthState arguments are the same in every round and only the engine's flag differs.
    // Off, on, off shows that the cache notices the resolved write mode changing in both
    // directions.
    for (bool engineWrite : {false, true, false})
    {
        m_Device->SetEngineDepthWrite(engineWrite);
        m_Device->SetDepthState(kFuncLEqual, kDepthWriteEngine);
        EXPECT_EQ(engineWrite ? GL_TRUE : GL_FALSE, GetInteger(GL_DEPTH_WRITEMASK));
    }
}

TEST_F(GfxDeviceGLTest, InvertedProjectionIsFlippedAndFrontFaceFollowsTheThreeFlags)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    // In this column-major matrix elements 5 and 13 belong to the y row. A plain perspective has 0
    // at 13, where a missing sign change would not show, so it gets a value.
    projection.data[13] = 0.25f;
    m_Device->SetInvertProjectionMatrix(true);
    m_Device->SetProjectionMatrix(projection);
    Matrix4x4f loaded;
    GL().GetFloatv(GL_PROJECTION_MATRIX, loaded.data);
    Matrix4x4f expected = projection;
    expected.data[5] = -expected.data[5];
    expected.data[13] = -expected.data[13];
    EXPECT_EQ(expected, loaded);
    // Loading the projection switches the matrix mode. It must be back on the model-view matrix
    // afterwards, or later matrix calls would hit the wrong stack.
    EXPECT_EQ(GL_MODELVIEW, GetInteger(GL_MATRIX_MODE));

    // Counts through all eight combinations, one bit for each flag.
    for (int bits = 0; bits < 8; ++bits)
    {
        const bool invert = bits & 1, odd = bits & 2, user = bits & 4;
        m_Device->SetInvertProjectionMatrix(invert);
        m_Device->SetOddNegativeScale(odd);
        m_Device->SetUserBackfaceMode(user);
        // Each flag turns the winding round, so an odd number of set flags gives
        // counter-clockwise. No flags: false == (false == false) is false, clockwise. Only odd
        // set: false == (true == false) is true, counter-clockwise. All three set: true == (true
        // == true), counter-clockwise again.
        const bool counterClockwise = invert == (odd == user);
        EXPECT_EQ(counterClockwise ? GL_CCW : GL_CW, GetInteger(GL_FRONT_FACE)) << "flags " << bits;
    }
}

TEST_F(GfxDeviceGLTest, MatrixStacksPushAndPopBothMatrices)
{
    Matrix4x4f world;
    world.SetTranslate({1.0f, 2.0f, 3.0f});
    m_Device->SetWorldMatrix(world);
    // Everything after this overwrites both matrices, so the values found after PopMatrices can
    // only come from the stacks.
    m_Device->PushMatrices();
    m_Device->SetProjectionMatrix(world);
    m_Device->LoadIdentityWorld();
    m_Device->MultWorldMatrix(world);
    m_Device->MultWorldMatrix(world);
    Matrix4x4f current;
    m_Device->GetWorldMatrix(current.data);
    // Element 13 is the y translation: identity times two moves of 2 gives 4. A multiply that
    // replaced the matrix would leave 2.
    EXPECT_EQ(4.0f, current.data[13]);
    m_Device->PopMatrices();
    m_Device->GetWorldMatrix(current.data);
    EXPECT_EQ(world, current);
    Matrix4x4f projection;
    GL().GetFloatv(GL_PROJECTION_MATRIX, projection.data);
    // The projection was not set before the push, so the pop must bring back the identity the
    // device started with.
    EXPECT_EQ(kIdentityMatrix4x4f, projection);
}

TEST_F(GfxDeviceGLTest, MaterialResendsTheColourThatColourMaterialTracks)
{
    // While colour material is on, OpenGL overwrites the tracked material colour with the current
    // vertex colour. The cached diffuse value may then no longer match the driver's.
    m_Device->SetColorMaterial(kColorMaterialDiffuse);
    const ColorRGBA red = {1, 0, 0, 1};
    m_Device->SetMaterial(red, red, red, red, 0.5f);
    GLCallCounter counter(GL());
    m_Device->SetMaterial(red, red, red, red, 0.5f);
    // Of the four equal colours only the tracked diffuse one is sent again. Shininess goes through
    // Materialf, is not tracked and stays filtered.
    EXPECT_EQ(1, counter.Count("Materialfv"));
    EXPECT_EQ(0, counter.Count("Materialf"));
}

TEST_F(GfxDeviceGLTest, ShininessIsClampedWhenSentAndCachedUnclamped)
{
    // Looked up by name at run time. The assertion stops the test before a null pointer could be
    // called.
    auto getMaterialfv = GetGLEntryPoint<void (*)(GLenum, GLenum, GLfloat*)>("glGetMaterialfv");
    ASSERT_NE(nullptr, getMaterialfv);
    const ColorRGBA black = {0, 0, 0, 1};
    m_Device->SetMaterial(black, black, black, black, 2.0f);
    GLfloat shininess = 0.0f;
    getMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    // OpenGL accepts shininess from 0 to 128, so the 2.0 passed in must arrive as the upper limit
    // instead of causing an error.
    EXPECT_EQ(128.0f, shininess);

    GLCallCounter counter(GL());
    // The cache compares what the caller passed: 2.0 against 2.0 is no change, while the 1.0 below
    // is one.
    m_Device->SetMaterial(black, black, black, black, 2.0f);
    EXPECT_EQ(0, counter.Count("Materialf"));
    m_Device->SetMaterial(black, black, black, black, 1.0f);
    EXPECT_EQ(1, counter.Count("Materialf"));
}

// A spot angle and the two driver values it must lead to. The cutoff is half the angle, since
// OpenGL measures from the axis to the edge of the cone: 30 degrees gives 15. The exponent falls
// as the cone widens, from 15 at 30 degrees to 9 at 90.
struct SpotCase
{
    float angle;
    float cutoff;
    float exponent;
};

class GfxDeviceGLSpotTest : public GfxDeviceGLTest, public testing::WithParamInterface<SpotCase>
{
};

TEST_P(GfxDeviceGLSpotTest, SpotAngleSetsCutoffAndExponent)
{
    const SpotCase& c = GetParam();
    GfxVertexLight light = {{0, 0, 0, 1}, {0, 0, -1, 0}, {1, 1, 1, 1}, 10.0f, 0.5f, c.angle};
    m_Device->SetLight(0, light, false);
    GLfloat cutoff = 0.0f, exponent = 0.0f;
    GL().GetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    GL().GetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &exponent);
    EXPECT_EQ(c.cutoff, cutoff);
    EXPECT_EQ(c.exponent, exponent);
}

// A cutoff of 180 is OpenGL's special value for a light that shines in all directions, and a
// negative angle must select it.
INSTANTIATE_TEST_SUITE_P(Angles, GfxDeviceGLSpotTest,
                         testing::Values(SpotCase{30.0f, 15.0f, 15.0f}, SpotCase{90.0f, 45.0f, 9.0f},
                                         // Not a spot: the exponent keeps the driver's default.
                                         SpotCase{-1.0f, 180.0f, 0.0f}));

TEST_F(GfxDeviceGLTest, LightPositionsTakeTheModelViewOfTheCall)
{
    Matrix4x4f world;
    world.SetTranslate({1.0f, 2.0f, 3.0f});
    // OpenGL transforms a light position by the model-view matrix current when it is set, and
    // stores the result. The world matrix must therefore be in place before SetLight; a point at
    // the origin then reads back as (1, 2, 3).
    m_Device->SetWorldMatrix(world);
    GfxVertexLight point = {{0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, 10.0f, 0.0f, -1.0f};
    m_Device->SetLight(1, point, false);
    GLfloat position[4] = {};
    GL().GetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(1.0f, position[0]);
    EXPECT_EQ(2.0f, position[1]);
    EXPECT_EQ(3.0f, position[2]);

    // A directional light shines along its direction: the driver gets the way back to it.
    m_Device->LoadIdentityWorld();
    // The fourth component is 0, which marks a direction. It must stay 0 in the driver, where 1
    // would turn it into a point light.
    GfxVertexLight directional = {{0, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, 10.0f, 0.0f, -1.0f};
    m_Device->SetLight(2, directional, false);
    GL().GetLightfv(GL_LIGHT2, GL_POSITION, position);
    EXPECT_EQ(-1.0f, position[2]);
    EXPECT_EQ(0.0f, position[3]);
}

TEST_F(GfxDeviceGLTest, LightChangesClearTheLightClientCacheUnlessKept)
{
    GfxVertexLight light = {{0, 0, 1, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, 10.0f, 0.0f, -1.0f};
    LightCache& cache = m_Device->GetLightCache();
    // A recognisable entry is planted. Whether it survives the next call tells if the device
    // cleared it.
    cache.Get(3) = {0x1234, 5};
    // The last argument decides: true keeps the client's entry, false clears it.
    m_Device->SetLight(3, light, true);
    EXPECT_EQ(0x1234u, cache.Get(3).key);
    m_Device->SetLight(3, light, false);
    EXPECT_EQ(0u, cache.Get(3).key);

    cache.Get(3) = {0x1234, 5};
    // This call really switches the light on, so the entry is cleared. The second one is filtered
    // as redundant and must leave the newly planted entry alone.
    m_Device->EnableLight(3);
    EXPECT_EQ(0u, cache.Get(3).key);
    cache.Get(3) = {0x1234, 5};
    m_Device->EnableLight(3);
    EXPECT_EQ(0x1234u, cache.Get(3).key) << "an unchanged light keeps its client words";
}

TEST_F(GfxDeviceGLTest, DisablingLightsReachesOnlyTheLightsThatAreOn)
{
    // Brings the four lights to a known off state. Without it they could count as unknown and be
    // sent again in the measured call.
    m_Device->DisableLights(0, 4);
    m_Device->EnableLight(2);
    GLCallCounter counter(GL());
    m_Device->DisableLights(0, 4);
    // One pair of calls, for light 2 alone. Switching a light off also sends a light parameter
    // ahead of the Disable.
    EXPECT_EQ(counter.GetCalls(), (std::vector<std::string>{"Lightfv", "Disable"}));
    EXPECT_EQ(GL_FALSE, GetInteger(GL_LIGHT2));
    counter.Reset();
    m_Device->DisableLights(0, 4);
    EXPECT_EQ(0, counter.GetTotal());
}

TEST_F(GfxDeviceGLTest, DisablingFogThatIsOffDoesNothing)
{
    GLCallCounter counter(GL());
    // No driver call is expected on a new device, so fog counts as known to be off from the start.
    m_Device->DisableFog();
    EXPECT_EQ(0, counter.GetTotal());
    m_Device->EnableFog(kFogExp2, 0.0f, 1.0f, 0.1f, kGrey);
    EXPECT_EQ(GL_TRUE, GetInteger(GL_FOG));
    m_Device->DisableFog();
    EXPECT_EQ(GL_FALSE, GetInteger(GL_FOG));
    // The cache has to follow the driver to off. If it kept the old mode, an equal EnableFog later
    // would be filtered and fog would stay off.
    EXPECT_EQ(kFogOff, m_Device->GetStateCache().fogMode);
}

// Engine filter, wrap mode and presence of mip levels, with the three OpenGL parameters they must
// turn into.
struct FilterCase
{
    TextureFilterMode filter;
    TextureWrapMode wrap;
    bool mipMaps;
    GLint mag, min, wrapMode;
};

class GfxDeviceGLTextureParamsTest : public GfxDeviceGLTest, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(GfxDeviceGLTextureParamsTest, FiltersAndWrapModesReachTheTexture)
{
    const FilterCase& c = GetParam();
    const GLuint name = MakeTexture();
    m_Device->SetTextureParams(TextureID{int32_t(name)}, kTexDim2D, c.filter, c.wrap, 1, c.mipMaps);
    GLint mag = 0, min = 0, wrap = 0;
    // These queries read the texture bound to the active unit, so they rely on it still being
    // bound after SetTextureParams.
    GL().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    GL().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    GL().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(c.mag, mag);
    EXPECT_EQ(c.min, min);
    EXPECT_EQ(c.wrapMode, wrap);
}

// The first row matters most: trilinear without mip levels must become plain GL_LINEAR, because
// OpenGL treats a texture as incomplete when its filter asks for levels it lacks. The two clamp
// modes differ too, one stopping at the edge texel and one using the older GL_CLAMP.
INSTANTIATE_TEST_SUITE_P(
    Filters, GfxDeviceGLTextureParamsTest,
    testing::Values(
        FilterCase{kTexFilterTrilinear, kTexWrapRepeat, false, GL_LINEAR, GL_LINEAR, GL_REPEAT},
        FilterCase{kTexFilterTrilinear, kTexWrapClamp, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE},
        FilterCase{kTexFilterPoint, kTexWrapPlainClamp, true, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_CLAMP},
        FilterCase{kTexFilterBilinear, kTexWrapRepeat, true, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT}));

// Which optional texture targets the hardware claims to have, and how many targets a first bind
// must then disable: 2D plus one for each flag, so 4 with all three and 1 with none.
struct TargetCase
{
    bool has3D, hasCube, hasRect;
    int expectedDisables;
};

class GfxDeviceGLUnsetUnitTest : public GfxDeviceGLTest, public testing::WithParamInterface<TargetCase>
{
};

TEST_P(GfxDeviceGLUnsetUnitTest, FirstBindDisablesOnlyTheTargetsTheHardwareHas)
{
    const TargetCase& c = GetParam();
    GraphicsCaps& caps = GetGraphicsCaps();
    // A copy, while caps refers to the global itself. Only EXPECT is used before it is written
    // back, so a failure cannot skip the restore.
    const GraphicsCaps saved = caps;
    caps.has3DTextures = c.has3D;
    caps.hasCubeMaps = c.hasCube;
    caps.hasRectTextures = c.hasRect;
    {
        GLCallCounter counter(GL());
        // Nothing is known yet about unit 2, so any target could still be enabled there. All
        // existing ones are disabled before 2D is enabled, and targets the hardware lacks must not
        // be touched.
        m_Device->SetTexture(2, TextureID{5}, kTexDim2D, false);
        EXPECT_EQ(c.expectedDisables, counter.Count("Disable"));
        EXPECT_EQ(1, counter.Count("Enable"));
    }
    caps = saved;
}

INSTANTIATE_TEST_SUITE_P(Hardware, GfxDeviceGLUnsetUnitTest,
                         testing::Values(TargetCase{true, true, true, 4}, TargetCase{false, true, true, 3},
                                         TargetCase{false, false, false, 1}));

TEST_F(GfxDeviceGLTest, DeletingATextureResetsEveryUnitThatHeldIt)
{
    const GLuint name = MakeTexture();
    const TextureID texture{int32_t(name)};
    m_Device->SetTexture(0, texture, kTexDim2D, false);
    m_Device->SetTexture(3, texture, kTexDim2D, false);
    // A different texture on a unit in between shows that the delete resets only the units that
    // held the deleted one.
    m_Device->SetTexture(1, TextureID{999}, kTexDim2D, false);

    // OpenGL drops a deleted texture from its units and may hand out the name again. A cache that
    // still held it would take a new texture of that name for already bound and skip the bind.
    m_Device->DeleteTexture(texture);
    EXPECT_FALSE(m_Device->IsTexture(texture));
    const GLStateCache& state = m_Device->GetStateCache();
    for (int unit : {0, 3})
    {
        EXPECT_EQ(-1, state.units[unit].texture) << unit;
        EXPECT_EQ(-1, state.units[unit].dimension) << unit;
    }
    EXPECT_EQ(999, state.units[1].texture);

    // The next bind on such a unit starts from the unset state again.
    GLCallCounter counter(GL());
    m_Device->SetTexture(3, texture, kTexDim2D, false);
    // Four disables again, as on a first bind with all the optional targets present.
    EXPECT_EQ(4, counter.Count("Disable"));
    EXPECT_EQ(1, counter.Count("BindTexture"));
}

TEST_F(GfxDeviceGLTest, TextureBindsClearTheTexEnvCacheUnlessKept)
{
    TexEnvUnitCache& cache = m_Device->GetTexEnvUnitCache();
    const uint32_t identity = 7;
    cache.Get(1) = {identity, 3};
    m_Device->SetTexture(1, TextureID{4}, kTexDim2D, true);
    EXPECT_EQ(identity, cache.Get(1).texEnvIdentity);
    // Texture 4 is already bound here, so the bind itself is redundant. The entry must be cleared
    // all the same, unlike the light cache, which a redundant EnableLight leaves alone.
    m_Device->SetTexture(1, TextureID{4}, kTexDim2D, false);
    EXPECT_EQ(0u, cache.Get(1).texEnvIdentity);

    cache.Get(1) = {identity, 3};
    m_Device->DisableTextureUnit(1);
    EXPECT_EQ(0u, cache.Get(1).texEnvIdentity);
    EXPECT_EQ(kTexDimNone, m_Device->GetStateCache().units[1].dimension);
    EXPECT_EQ(4, m_Device->GetStateCache().units[1].texture) << "the bound texture stays recorded";
}

TEST_F(GfxDeviceGLTest, TexGenModesAreCachedPerUnitAndRefreshQueuedParameters)
{
    ProgramParamRecord record = {kGpuProgramArbFragment, 0, 42, {0, 0, 0, 0}};
    // Queues a parameter under the id 42. SetTextureTransform below gets the same id and must
    // write its scale and offset into the queued record, which starts out as zeros.
    m_Device->GetBuiltinParamTable().Add(record);
    const float scaleOffset[4] = {2, 2, 0.5f, 0.5f};
    // Texture generation is enabled per unit, and the queries below read the active one, so unit 1
    // has to be active.
    m_Device->ActivateTextureUnit(1);
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, kIdentityMatrix4x4f, 42, scaleOffset);
    EXPECT_TRUE(m_Device->IsTexGenActive(1));
    EXPECT_FALSE(m_Device->IsTexGenActive(0));
    EXPECT_EQ(0.5f, m_Device->GetBuiltinParamTable().Get(0).value[3]);
    // Sphere mapping produces only the S and T coordinates, so generation for R must stay off.
    EXPECT_EQ(GL_TRUE, GetInteger(GL_TEXTURE_GEN_S));
    EXPECT_EQ(GL_FALSE, GetInteger(GL_TEXTURE_GEN_R));

    GLCallCounter counter(GL());
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, kIdentityMatrix4x4f, -1, scaleOffset);
    EXPECT_EQ(0, counter.Count("TexGeni"));
    EXPECT_EQ(1, counter.Count("LoadMatrixf")) << "the texture matrix is always loaded";

    // Changing the shaders empties the table, so parameters queued for the old programs cannot be
    // applied to the new ones.
    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    EXPECT_EQ(0, m_Device->GetBuiltinParamTable().GetCount());
}

TEST_F(GfxDeviceGLTest, ViewportAndScissorAreAlwaysSentAndRemembered)
{
    GLCallCounter counter(GL());
    m_Device->SetViewport(1, 2, 30, 20);
    m_Device->SetViewport(1, 2, 30, 20);
    m_Device->SetScissorRect(3, 4, 5, 6);
    // Two equal calls both reach the driver, so unlike the setters in the cache suite these are
    // not filtered.
    EXPECT_EQ(2, counter.Count("Viewport"));
    EXPECT_EQ(1, counter.Count("Scissor"));
    EXPECT_EQ((RectInt{1, 2, 30, 20}), m_Device->GetViewport());
    EXPECT_EQ((RectInt{3, 4, 5, 6}), m_Device->GetScissorRect());
    // Setting the rectangle does not switch the scissor test on; that takes a call of its own.
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    m_Device->SetScissorEnabled(true);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
}

// A swap on an offscreen surface waits for nothing: each present ends its
// frame with a fence and first waits for the fence of two presents back, so
// the driver never holds more than two finished frames of the engine's.
TEST_F(GfxDeviceGLTest, PresentingKeepsAtMostTwoFramesQueued)
{
    // Without fences the device would take another path and the counts below would mean nothing.
    ASSERT_TRUE(GetGraphicsCaps().hasFenceSync);
    GLObjectLedger ledger(GL());
    std::vector<int64_t> liveFences;
    {
        GLCallCounter counter(GL());
        for (int frame = 0; frame < 5; ++frame)
        {
            m_Device->Clear(true, true, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
            m_Device->PresentFrame();
            liveFences.push_back(ledger.GetLiveCount(GLObjectLedger::kFences));
        }
        // Presents 0 and 1 have no fence two frames back. Presents 2, 3 and 4 wait for those of
        // frames 0, 1 and 2, which makes three waits.
        EXPECT_EQ(3, counter.Count("ClientWaitSync"));
    }
    // The first two presents add a fence each. From the third on, one is released for each one
    // made, so the number stays at 2.
    EXPECT_EQ((std::vector<int64_t>{1, 2, 2, 2, 2}), liveFences);

    // The fences not waited for go with the device.
    DestroyGfxDevice();
    EXPECT_EQ(0, ledger.GetLiveCount(GLObjectLedger::kFences));
}

TEST_F(GfxDeviceGLTest, WithoutFencesEachPresentFinishesItsFrame)
{
    // A separate object told that there are no fences, so this path is tested whatever the driver
    // supports.
    GLFrameFences fences(GL(), false);
    GLCallCounter counter(GL());
    for (int frame = 0; frame < 3; ++frame)
        fences.EndFrame();
    EXPECT_EQ(3, counter.Count("Finish"));
    EXPECT_EQ(0, counter.Count("FenceSync"));
}

TEST_F(GfxDeviceGLTest, SwitchingContextsReleasesBindingsAndResetsTheCaches)
{
    m_Device->SetCullMode(kCullBack);
    m_Device->SetTexture(0, TextureID{3}, kTexDim2D, false);
    ActivateMainGraphicsContext();
    // A reference to the live cache, so the checks below see the changes made by each activation.
    const GLStateCache& state = m_Device->GetStateCache();
    EXPECT_EQ(-1, state.culling);
    EXPECT_EQ(-1, state.units[0].dimension);
    EXPECT_EQ(GL_FALSE, GetInteger(GL_TEXTURE_2D)) << "the unit was disabled before the switch";

    // Only the context: the caches stay.
    m_Device->SetCullMode(kCullBack);
    ActivateGraphicsContext(*GetMainGraphicsContext(), kGLActivateContextOnly);
    EXPECT_EQ(kCullBack, state.culling);
}

TEST_F(GfxDeviceGLTest, TheMasterContextIsNeverDestroyedAsAnOrdinaryContext)
{
    GLContextRecord* master = GetMainGraphicsContext();
    // A second pointer to the same record is handed over. Comparing it with master afterwards
    // shows that the refused call did not alter the caller's pointer.
    GLContextRecord* reference = master;
    LogCapture log;
    DestroyGLContext(reference);
    EXPECT_TRUE(log.Contains("MasterGraphicsContext () == contextHandle"));
    EXPECT_EQ(master, reference);
    EXPECT_EQ(1u, GetGLContexts().count(master));

    // With the master current there is nothing to restore.
    GLCallCounter counter(GL());
    RestoreMainGraphicsContext();
    EXPECT_EQ(0, counter.GetTotal());
    EXPECT_EQ(master, GetCurrentGLContext());
}

TEST_F(GfxDeviceGLTest, WithoutAMasterContextActivationOnlyLogs)
{
    // Destroying the device takes the main context with it, which leaves activation with nothing
    // to work on.
    DestroyGfxDevice();
    EXPECT_EQ(nullptr, GetMainGraphicsContext());
    LogCapture log;
    ActivateMainGraphicsContext();
    EXPECT_TRUE(log.Contains("!ctx.IsValid()"));
}

// The video driver is chosen once per process, so this runs in a fresh one.
TEST(GfxDeviceGLCreation, FailsWithTheContextMessageWithoutAVideoDriver)
{
    // In this style the child process runs the test program from its start instead of continuing
    // from a fork, so the driver choice has not yet been made there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail in the child would not reach the parent. The child therefore folds
    // its three conditions into the exit code, 0 when creation failed as it should.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            LogCapture log;
            const bool failed = CreateGfxDeviceGL() == nullptr && GetMainGraphicsContext() == nullptr &&
                                log.Contains("GLContext: failed to register master context class: ");
            std::_Exit(failed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
