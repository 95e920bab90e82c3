/*
 * Feeds shader texts, both ARB assembly and GLSL, to CreateGpuProgram and checks the result by its
 * flags, the parameters and channels it filled in, the captured log, the GL state and the pixel a
 * quad leaves behind. The fixture owns what it creates: Create returns a program with its pass
 * data, and DrawWith binds it, sends the parameters and draws. Property values reach a draw
 * through m_Globals, so a test sets them before it calls DrawWith. The tests at the end need no
 * device: they check how compiler logs are turned into errors and where stage defines are
 * inserted.
 */
#include "Runtime/GfxDevice/opengl/GpuProgramGL.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Tests/Runtime/GfxDevice/opengl/GLCallCounter.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLDrawFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A GPU program with the pass data it fills, released at the end of the test.
struct ProgramUnderTest
{
    GpuProgramParameters parameters;
    ChannelBinding channels;
    GpuProgram* program = nullptr;

    // The pointer stays null when creation fails outright, so only a program that was really made
    // is released.
    ~ProgramUnderTest()
    {
        if (program != nullptr)
            program->Release();
    }
};

// Keeps each test's programs alive until TearDown, and empties the record of failed program texts
// on both sides of a test so that one test's refusals cannot influence another.
class GpuProgramGLTest : public GfxDeviceGLDrawTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLDrawTest::SetUp();
        ClearFailedGpuProgramTexts();
    }

    void TearDown() override
    {
        // Clearing the list releases the programs, which has to happen while the device set up by
        // the base fixture still exists.
        m_Programs.clear();
        ClearFailedGpuProgramTexts();
        GfxDeviceGLDrawTest::TearDown();
    }

    // Compiles the text into a new entry and returns it even when compiling failed, so callers
    // check the program pointer and its flags themselves.
    ProgramUnderTest& Create(const std::string& text)
    {
        // Each entry is a separate heap object, so references from earlier calls stay valid when
        // the vector grows. The SetShaders test holds two at once.
        m_Programs.push_back(std::make_unique<ProgramUnderTest>());
        ProgramUnderTest& made = *m_Programs.back();
        made.program = CreateGpuProgram(text, &made.parameters, &made.channels);
        return made;
    }

    // Binds the program on the stages it covers, sends its parameters and
    // draws a white quad.
    ColorRGBA32 DrawWith(ProgramUnderTest& made)
    {
        BeginQuad();
        GpuProgram* program = made.program;
        // The stage is a bit mask: 1 is vertex, 2 is fragment. An ARB fragment program gives 2, so
        // the vertex side gets kGpuProgramNone and null; a GLSL program with both sections gives 3
        // and is passed on both sides.
        const int stage = program->GetStage();
        m_Device->SetShaders(stage & 1 ? program->GetKind() : kGpuProgramNone, stage & 1 ? program : nullptr,
                             stage & 2 ? program->GetKind() : kGpuProgramNone, stage & 2 ? program : nullptr);
        // Parameters go out after binding, because GL sends uniform values to the program that is
        // current at that moment.
        program->ApplyParameters(made.parameters);
        const ColorRGBA32 pixel = DrawQuad({255, 255, 255, 255});
        // Unbinding leaves later draws and checks in the test without this program.
        m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
        return pixel;
    }

    std::vector<std::unique_ptr<ProgramUnderTest>> m_Programs;
};

// Outputs local parameter 0 and ignores the quad's colour, so the pixel shows exactly what was
// sent.
const char* const kArbFragmentConstant = "!!ARBfp1.0\n"
                                         "PARAM c = program.local[0];\n"
                                         "MOV result.color, c;\n"
                                         "END\n";

TEST_F(GpuProgramGLTest, ArbFragmentProgramDrawsItsVectorParameter)
{
    ProgramUnderTest& made = Create(kArbFragmentConstant);
    ASSERT_NE(nullptr, made.program);
    ASSERT_TRUE(made.program->IsSupported());
    EXPECT_EQ(kGpuProgramArbFragment, made.program->GetKind());
    VectorOrProperty tint;
    tint.SetVectorProperty("_Tint");
    // The assembly text knows only an index, no property name, so the test itself ties index 0
    // with four components to _Tint.
    made.parameters.AddVectorParam(0, 4, "_Tint", tint);
    m_Globals.SetVector(FastPropertyName("_Tint"), Vector4f{0.2f, 0.4f, 0.6f, 0.8f});

    // Each component is scaled by 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives
    // 204.
    ExpectColorNear({51, 102, 153, 204}, DrawWith(made), "local parameter 0");
}

TEST_F(GpuProgramGLTest, ArbVertexProgramReceivesMatrixRows)
{
    // Moves the quad by the matrix's translation row: only the right half stays covered.
    ProgramUnderTest& made = Create("!!ARBvp1.0\n"
                                    "PARAM m[4] = { program.local[0..3] };\n"
                                    "DP4 result.position.x, m[0], vertex.position;\n"
                                    "DP4 result.position.y, m[1], vertex.position;\n"
                                    "DP4 result.position.z, m[2], vertex.position;\n"
                                    "DP4 result.position.w, m[3], vertex.position;\n"
                                    "MOV result.color, vertex.color;\n"
                                    "END\n");
    ASSERT_NE(nullptr, made.program);
    ASSERT_TRUE(made.program->IsSupported());
    made.parameters.AddMatrixParam(0, FastPropertyName("_Move"));
    Matrix4x4f move = kIdentityMatrix4x4f;
    // Element 12 has to arrive as the last component of m[0]. The first DP4 then computes x + w,
    // so a corner at x = -1 with w = 1 lands at 0, the middle of the frame.
    move.data[12] = 1.0f;
    m_Globals.SetMatrix(FastPropertyName("_Move"), move);

    EXPECT_EQ((ColorRGBA32{255, 255, 255, 255}), DrawWith(made));
    // This pixel lies in the left half, which the moved quad no longer covers, so it keeps the
    // cleared value.
    EXPECT_EQ((ColorRGBA32{0, 0, 0, 0}), ReadPixel(4, 16));
}

TEST_F(GpuProgramGLTest, ArbCompileFailuresAreLoggedOrSilentByCause)
{
    {
        // Each block has its own capture, so a message from one cause cannot satisfy or spoil the
        // check of the other.
        LogCapture log;
        // A missing operand: an unknown name instead would leak inside the
        // software driver's parser.
        ProgramUnderTest& broken = Create("!!ARBfp1.0\nMOV result.color;\nEND\n");
        // A text that fails to compile still yields an object; the failure shows in HasError, in
        // IsSupported and in a device handle of 0.
        ASSERT_NE(nullptr, broken.program);
        EXPECT_TRUE(broken.program->HasError());
        EXPECT_FALSE(broken.program->IsSupported());
        EXPECT_EQ(0u, broken.program->GetDeviceHandle());
        EXPECT_TRUE(log.Contains("ARB shader compile error: ")) << log.GetText();
        EXPECT_TRUE(log.Contains("for !!ARBfp1.0\nMOV result.color;")) << log.GetText();
        // GL raises an error when it rejects a program string. It must have been read off by now,
        // or a later check would blame an unrelated call.
        EXPECT_EQ(GLenum(GL_NO_ERROR), GL().GetError());
    }
    {
        // Texts for the highest shader level on a lower one: no program, no message.
        GetGraphicsCaps().shaderLevel = 20;
        LogCapture log;
        // Behind the "3.0-" prefix is a text that compiles, so the error here comes from the
        // shader level of 20 and not from the program's content.
        ProgramUnderTest& tooNew = Create(std::string("3.0-") + kArbFragmentConstant);
        ASSERT_NE(nullptr, tooNew.program);
        EXPECT_TRUE(tooNew.program->HasError());
        EXPECT_EQ("", log.GetText());
    }
    GetGraphicsCaps().shaderLevel = 30;
    // The trailing ARB comment makes this a different string from the one refused above, so a
    // remembered failure of that text cannot decide the outcome.
    ProgramUnderTest& levelThree = Create(std::string("3.0-") + kArbFragmentConstant + "# another text\n");
    ASSERT_NE(nullptr, levelThree.program);
    EXPECT_TRUE(levelThree.program->IsSupported());
}

// Every input and uniform feeds the output, so the compiler keeps them all;
// the tangent attribute is never set and reads (0, 0, 0, 1).
const char* const kGLSLTinted = "!!GLSL\n"
                                "#ifdef VERTEX\n"
                                "attribute vec4 tangent;\n"
                                "uniform mat4 _Transform;\n"
                                "varying vec4 uv;\n"
                                "varying vec4 color;\n"
                                "void main() {\n"
                                "  gl_Position = _Transform * gl_Vertex + vec4(tangent.xyz, 0.0);\n"
                                "  uv = gl_MultiTexCoord0;\n"
                                "  color = gl_Color;\n"
                                "}\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform vec4 _Tint;\n"
                                "uniform float _Strength;\n"
                                "uniform sampler2D _MainTex;\n"
                                "varying vec4 uv;\n"
                                "varying vec4 color;\n"
                                "void main() {\n"
                                "  gl_FragColor = _Tint * _Strength * texture2D(_MainTex, uv.xy) * color;\n"
                                "}\n"
                                "#endif\n";

TEST_F(GpuProgramGLTest, GLSLReportsItsAttributesAndUniformsAndDrawsWithThem)
{
    ProgramUnderTest& made = Create(kGLSLTinted);
    ASSERT_NE(nullptr, made.program);
    ASSERT_TRUE(made.program->IsSupported());
    // 3 is the vertex bit 1 together with the fragment bit 2, as the text has both sections.
    EXPECT_EQ(3, made.program->GetStage());

    EXPECT_EQ(kChannelSourceVertex, made.channels.GetSource(kBindTargetVertex));
    EXPECT_EQ(kChannelSourceColor, made.channels.GetSource(kBindTargetColor));
    EXPECT_EQ(kChannelSourceTexCoord, made.channels.GetSource(kBindTargetTexCoord0));
    // The linker chooses the location of a named attribute such as tangent, so the test accepts
    // any of the sixteen generic targets but requires that exactly one of them reads tangents.
    int tangentInputs = 0;
    for (int input = kBindTargetAttribute0; input <= kBindTargetAttribute15; ++input)
        tangentInputs += made.channels.GetSource(input) == kChannelSourceTangent;
    EXPECT_EQ(1, tangentInputs);

    const GpuProgramParameters& parameters = made.parameters;
    ASSERT_EQ(2u, parameters.GetVectorParams().size());
    // The order in which uniforms are reported is up to the driver, so entries are told apart by
    // their component count: one for _Strength, four for _Tint.
    for (const GpuProgramParameters::VectorParam& param : parameters.GetVectorParams())
    {
        if (param.componentCount == 1)
            EXPECT_EQ(FastPropertyName("_Strength"), param.value.Component(0).GetProperty());
        else
            EXPECT_EQ(FastPropertyName("_Tint"), param.value.GetVectorProperty());
    }
    ASSERT_EQ(1u, parameters.GetMatrixParams().size());
    EXPECT_EQ(FastPropertyName("_Transform"), parameters.GetMatrixParams()[0].property);
    ASSERT_EQ(1u, parameters.GetTextureParams().size());
    EXPECT_EQ(FastPropertyName("_MainTex"), parameters.GetTextureParams()[0].property);

    m_Globals.SetVector(FastPropertyName("_Tint"), Vector4f{1.0f, 0.5f, 0.25f, 1.0f});
    m_Globals.SetFloat(FastPropertyName("_Strength"), 0.5f);
    m_Globals.SetMatrix(FastPropertyName("_Transform"), kIdentityMatrix4x4f);
    PublishTexture("_MainTex", {255, 255, 128, 255});
    // Red is 1 x 0.5 x 1, or 128; green is 0.5 x 0.5 x 1, or 64; blue is 0.25 x 0.5 x 128/255, or
    // 16; alpha is 1 x 0.5 x 1, or 128. The white quad colour changes nothing.
    ExpectColorNear({128, 64, 16, 128}, DrawWith(made), "tint x strength x texture");
    EXPECT_EQ(1, GetGpuProgramCacheStats().lastTextureUnitCount);
}

TEST_F(GpuProgramGLTest, BrokenGLSLIsRefusedWithItsLogAtTheTextLine)
{
    // The capture has to exist before Create, since the compile error is logged during creation.
    LogCapture log;
    ProgramUnderTest& made = Create("!!GLSL\n"
                                    "#ifdef FRAGMENT\n"
                                    "void main() {\n"
                                    "  gl_FragColor = undeclared;\n"
                                    "}\n"
                                    "#endif\n");
    ASSERT_NE(nullptr, made.program);
    EXPECT_TRUE(made.program->HasError());
    EXPECT_FALSE(made.program->IsSupported());
    EXPECT_TRUE(log.Contains("GLSL: ")) << log.GetText();
    EXPECT_TRUE(log.Contains("undeclared")) << log.GetText();
    // Line 4 of the text, counting the marker's line as line 1, whatever the engine inserted.
    EXPECT_TRUE(log.Contains(" at line 4")) << log.GetText();
}

TEST_F(GpuProgramGLTest, VersionLineStaysFirstAndATextWithoutAVertexSectionKeepsTheFixedVertexStage)
{
    // GLSL wants #version ahead of everything but comments and blank space, so the stage define
    // must be inserted after it for this text to compile.
    ProgramUnderTest& made = Create("!!GLSL\n"
                                    "#version 120\n"
                                    "#ifdef FRAGMENT\n"
                                    "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                                    "#endif\n");
    ASSERT_NE(nullptr, made.program);
    ASSERT_TRUE(made.program->IsSupported());
    // Green appears only if the fixed vertex stage still positions the quad, as the text gives no
    // gl_Position.
    EXPECT_EQ((ColorRGBA32{0, 255, 0, 255}), DrawWith(made));
}

TEST_F(GpuProgramGLTest, ProgramsWithMoreTexturesThanTheDeviceKeepsUnitsForAreRefused)
{
    std::string text = "!!GLSL\n#ifdef FRAGMENT\n";
    std::string sum = "vec4(0.0)";
    // The loop includes the limit itself, so with a limit of 16 the text declares t0 to t16,
    // seventeen samplers. All are added into the output, which keeps the compiler from dropping
    // any as unused.
    for (int i = 0; i <= kMaxSupportedTextureUnits; ++i)
    {
        text += "uniform sampler2D t" + std::to_string(i) + ";\n";
        sum += " + texture2D(t" + std::to_string(i) + ", vec2(0.5))";
    }
    text += "void main() { gl_FragColor = " + sum + "; }\n#endif\n";
    // Raising the reported driver limit to 32 leaves the engine's own limit as the reason for the
    // refusal.
    GetGraphicsCaps().maxTexImageUnits = 32;
    LogCapture log;
    ProgramUnderTest& made = Create(text);
    ASSERT_NE(nullptr, made.program);
    EXPECT_FALSE(made.program->IsSupported());
    EXPECT_TRUE(log.Contains("more than the 16")) << log.GetText();

    // An assembly program whose pass names as many textures is refused before compiling.
    GpuProgramParameters parameters;
    for (int i = 0; i <= kMaxSupportedTextureUnits; ++i)
        parameters.AddTextureParam("_T" + std::to_string(i), i);
    // The text is one that compiles in other tests, so the count of pass textures alone causes
    // this. Here the result is null, whereas the refused GLSL text above gave an object that is
    // not supported.
    EXPECT_EQ(nullptr, CreateGpuProgram(kArbFragmentConstant, &parameters, nullptr));
}

TEST_F(GpuProgramGLTest, TextureScaleOffsetUniformIsFilledWhenTheTextureIsApplied)
{
    ProgramUnderTest& made = Create("!!GLSL\n"
                                    "#ifdef FRAGMENT\n"
                                    "uniform vec4 _MainTex_ST;\n"
                                    "uniform sampler2D _MainTex;\n"
                                    "void main() { gl_FragColor = _MainTex_ST + texture2D(_MainTex, vec2(0.5)); }\n"
                                    "#endif\n");
    ASSERT_NE(nullptr, made.program);
    ASSERT_TRUE(made.program->IsSupported());
    // A texture of zeros adds nothing to the colour but keeps _MainTex in use, so that it is
    // applied at all.
    const FastPropertyName mainTex = PublishTexture("_MainTex", {0, 0, 0, 0});
    TexEnv& texEnv = m_Globals.GetOrCreateTexEnv(mainTex);
    texEnv.SetTextureScale(0.5f, 0.25f);
    texEnv.SetTextureOffset(0.75f, 1.0f);

    // The uniform holds scale x and y, then offset x and y: 0.5, 0.25, 0.75 and 1 become 128, 64,
    // 191 and 255. The test never sets _MainTex_ST itself.
    ExpectColorNear({128, 64, 191, 255}, DrawWith(made), "scale and offset");
}

TEST_F(GpuProgramGLTest, SetShadersBindsAProgramOfBothStagesOnceAndSkipsWhatIsBound)
{
    ProgramUnderTest& made = Create(kGLSLTinted);
    ASSERT_NE(nullptr, made.program);
    GpuProgram* program = made.program;
    m_Device->GetStats().ResetFrame();

    GLCallCounter counter(GL());
    // One GLSL program object covers both stages, so passing it twice must cost a single bind.
    m_Device->SetShaders(kGpuProgramGLSL, program, kGpuProgramGLSL, program);
    EXPECT_EQ(1, counter.Count("UseProgramObjectARB")) << testing::PrintToString(counter.GetCalls());
    EXPECT_TRUE(m_Device->IsShaderActive(1));
    EXPECT_TRUE(m_Device->IsShaderActive(2));

    counter.Reset();
    // The same request again must reach GL with no call at all, and counts one redundant bind for
    // each stage.
    m_Device->SetShaders(kGpuProgramGLSL, program, kGpuProgramGLSL, program);
    EXPECT_EQ(0, counter.GetTotal()) << testing::PrintToString(counter.GetCalls());
    EXPECT_EQ(1, m_Device->GetStats().GetFrame().redundantVertexProgramBinds);
    EXPECT_EQ(1, m_Device->GetStats().GetFrame().redundantFragmentProgramBinds);

    // From GLSL to an assembly fragment program: the program object goes.
    ProgramUnderTest& arb = Create(kArbFragmentConstant);
    counter.Reset();
    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramArbFragment, arb.program);
    // A current GLSL program object takes precedence over the ARB program targets, so it has to be
    // unbound for the assembly program to have effect.
    EXPECT_EQ(0, GetInteger(GL_CURRENT_PROGRAM));
    EXPECT_EQ(1, GetInteger(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_FALSE(m_Device->IsShaderActive(1));
    EXPECT_TRUE(m_Device->IsShaderActive(2));
}

TEST_F(GpuProgramGLTest, NoProgramsRightAfterAResetSwitchesOffEveryProgramTarget)
{
    ProgramUnderTest& arb = Create(kArbFragmentConstant);
    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramArbFragment, arb.program);
    // After this the device may no longer trust its record of bound programs. The two direct
    // Enable calls below then create a state it was never told of.
    m_Device->InvalidateState();
    GL().Enable(GL_FRAGMENT_PROGRAM_ARB);
    GL().Enable(GL_VERTEX_PROGRAM_ARB);

    GLCallCounter counter(GL());
    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    // Asking for no programs must not be skipped as already done: the real state is unknown, so
    // the targets are disabled explicitly.
    EXPECT_GT(counter.Count("Disable"), 0);
    EXPECT_EQ(0, GetInteger(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(0, GetInteger(GL_VERTEX_PROGRAM_ARB));

    counter.Reset();
    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    // Now the state is known again, and the repeated request costs nothing.
    EXPECT_EQ(0, counter.GetTotal());
}

TEST(GLSLLogTest, ErrorLinesOfBothFormsBecomeShaderTextErrorsAtTextLines)
{
    struct Case
    {
        const char* log;
        int insertedLine;
        const char* expected;
    };
    // A line after the inserted define is reported one too high, so 5 becomes 4, 7 becomes 6 and 9
    // becomes 8. In the "ERROR:" form the compiler's own number stays in the message, and only the
    // appended line is corrected.
    const Case cases[] = {
        {"0:5(10): error: `x' undeclared\n", 1, "GLSL: error: `x' undeclared at line 4"},
        {"ERROR: 0:7: 'y' : undeclared identifier\n", 1, "GLSL: ERROR: 0:7: 'y' : undeclared identifier at line 6"},
        // Lines before the define (a "#version" line) keep their number.
        {"0:1(1): error: bad version\n", 2, "GLSL: error: bad version at line 1"},
        {"0:3(1): warning: unused\n0:9(2): error: type mismatch\r\n", 2, "GLSL: error: type mismatch at line 8"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_TRUE(ReportGLSLLog(c.log, c.insertedLine)) << c.log;
        EXPECT_TRUE(log.Contains(c.expected)) << log.GetText();
        // Only errors are passed on; the last case mixes a warning with an error to show that the
        // warning is left out.
        EXPECT_FALSE(log.Contains("warning")) << log.GetText();
    }
    // The return value says whether an error was found, so a log with only warnings, or an empty
    // one, gives false.
    EXPECT_FALSE(ReportGLSLLog("0:3(1): warning: unused\n", 1));
    EXPECT_FALSE(ReportGLSLLog("", 1));
}

TEST(GLSLLogTest, DefinesGoAfterALeadingVersionLine)
{
    int line = 0;
    EXPECT_EQ("#define VERTEX\nvoid main(){}", MakeGLSLStageSource("void main(){}", "#define VERTEX\n", line));
    // The last argument receives the line, counted from 1, on which the define now stands.
    // ReportGLSLLog takes the same kind of number as its second argument.
    EXPECT_EQ(1, line);
    EXPECT_EQ("\n#version 120\n#define VERTEX\nvoid main(){}",
              MakeGLSLStageSource("\n#version 120\nvoid main(){}", "#define VERTEX\n", line));
    EXPECT_EQ(3, line);
    // A version line that ends the text without a line break gets one, otherwise the define would
    // run into it.
    EXPECT_EQ("#version 120\n#define VERTEX\n", MakeGLSLStageSource("#version 120", "#define VERTEX\n", line));
}
} // namespace
