/*
 * Checks how program texts become shared, reference-counted programs, with a fake factory in place
 * of a real compiler. A request goes through CreateGpuProgram, which picks a kind from the marker
 * in the text and calls the factory only when the cache has no answer. The fixture needs a running
 * device before it installs the factory, and the counters at file level show how many programs
 * were compiled and how many still live. Each successful Create in a test is paired with a
 * Release.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Raised by the constructor and lowered by the destructor, so it shows the moment the last release
// deletes a program.
int s_LiveFakePrograms = 0;
int s_FactoryCalls = 0;
GpuProgramKind s_LastKind = kGpuProgramNone;

class FakeProgram final : public GpuProgram
{
public:
    FakeProgram(GpuProgramKind kind, bool error)
        : GpuProgram(kind)
    {
        m_Error = error;
        ++s_LiveFakePrograms;
    }
    ~FakeProgram() override { --s_LiveFakePrograms; }
    void ApplyParameters(const GpuProgramParameters&) override {}
};

// Programs whose text contains "broken" fail to compile.
GpuProgram* FakeFactory(GpuProgramKind kind, const std::string& text, GpuProgramParameters*, ChannelBinding*)
{
    ++s_FactoryCalls;
    s_LastKind = kind;
    return new FakeProgram(kind, text.find("broken") != std::string::npos);
}

GfxDevice* CreateRecordingDevice()
{
    return new RecordingGfxDevice();
}

GfxDevice* CreateNoDevice()
{
    return nullptr;
}

class GpuProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture startUpLog;
        // The first back end fails on purpose, so the recording device is made in the OpenGL slot,
        // the renderer whose factory is replaced below.
        ASSERT_TRUE(InitializeGfxDeviceWith({&CreateNoDevice, &CreateRecordingDevice}));
        m_PreviousFactory = SetGpuProgramFactory(kGfxRendererOpenGL, &FakeFactory);
        m_SavedCaps = GetGraphicsCaps();
        // Texts remembered as making no program are shared between tests; one left over would turn
        // a first request into a cache hit.
        ClearFailedGpuProgramTexts();
        s_FactoryCalls = 0;
        s_LastKind = kGpuProgramNone;
    }

    void TearDown() override
    {
        // The factory and the capabilities are put back while the device still exists, and the
        // device goes last.
        ClearFailedGpuProgramTexts();
        SetGpuProgramFactory(kGfxRendererOpenGL, m_PreviousFactory);
        GetGraphicsCaps() = m_SavedCaps;
        DestroyGfxDevice();
    }

    // The parameter block and channel binding may be null here because FakeFactory ignores both.
    static GpuProgram* Create(const std::string& text) { return CreateGpuProgram(text, nullptr, nullptr); }

    GpuProgramFactory m_PreviousFactory = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(GpuProgramTest, SameTextSharesOneProgramUntilTheLastRelease)
{
    const std::string text = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
    GpuProgram* first = Create(text);
    ASSERT_NE(nullptr, first);
    GpuProgram* second = Create(text);
    EXPECT_EQ(first, second);
    // Each Create adds a reference, even when it returns the existing program, so each caller owes
    // one Release.
    EXPECT_EQ(2, first->GetReferenceCount());
    EXPECT_EQ(1, s_FactoryCalls);

    first->Release();
    EXPECT_EQ(1, s_LiveFakePrograms);
    second->Release();
    EXPECT_EQ(0, s_LiveFakePrograms);

    // The entry went with the program: the next request compiles again.
    GpuProgram* third = Create(text);
    EXPECT_EQ(2, s_FactoryCalls);
    third->Release();
}

TEST_F(GpuProgramTest, TextsWithoutAProgramAreAnsweredFromTheCache)
{
    LogCapture log;
    // The counter runs on across tests, so only the difference is checked.
    const int hitsBefore = GetGpuProgramCacheStats().hits;
    EXPECT_EQ(nullptr, Create("vs_2_0\nmov oPos, v0\n"));
    // The first request records that the text makes nothing; this one finds that record and counts
    // as the single hit.
    EXPECT_EQ(nullptr, Create("vs_2_0\nmov oPos, v0\n"));
    EXPECT_EQ(0, s_FactoryCalls) << "Direct3D texts make nothing on OpenGL";
    EXPECT_EQ(hitsBefore + 1, GetGpuProgramCacheStats().hits);
    EXPECT_EQ("", log.GetText());
}

TEST_F(GpuProgramTest, FailedCompilationIsCachedWithItsErrorFlag)
{
    GpuProgram* program = Create("!!GLSL broken");
    // A failed compilation still yields an object that holds the error, not null, and it is
    // counted and released like any other.
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(program->HasError());
    EXPECT_FALSE(program->IsSupported());
    GpuProgram* again = Create("!!GLSL broken");
    EXPECT_EQ(program, again);
    EXPECT_EQ(1, s_FactoryCalls);
    again->Release();
    program->Release();
}

struct MarkerCase
{
    const char* text;
    GpuProgramKind kind;
    int stage;
};

class GpuProgramMarkerTest : public GpuProgramTest, public testing::WithParamInterface<MarkerCase>
{
};

// A 3.0- prefix in front of the marker must not change the result. Vertex kinds report stage 1,
// fragment kinds 2, and GLSL 3, the sum of both.
TEST_P(GpuProgramMarkerTest, MarkerDecidesKindAndStage)
{
    GpuProgram* program = Create(GetParam().text);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(GetParam().kind, s_LastKind);
    EXPECT_EQ(GetParam().kind, program->GetKind());
    EXPECT_EQ(GetParam().stage, program->GetStage());
    program->Release();
}

INSTANTIATE_TEST_SUITE_P(Markers, GpuProgramMarkerTest,
                         testing::Values(MarkerCase{"!!ARBvp1.0 MOV", kGpuProgramArbVertex, 1},
                                         MarkerCase{"3.0-!!ARBvp1.0 MOV", kGpuProgramArbVertex, 1},
                                         MarkerCase{"!!ARBfp1.0 MOV", kGpuProgramArbFragment, 2},
                                         MarkerCase{"3.0-!!ARBfp1.0 MOV", kGpuProgramArbFragment, 2},
                                         MarkerCase{"!!ATIfs1.0 StartConstants;", kGpuProgramAtiTextFragment, 2},
                                         MarkerCase{"!!GLSL\nvoid main(){}", kGpuProgramGLSL, 3}));

// An empty or unknown text is a shader-text error: it carries the shader
// module's prefix and fails the parse that met it.
TEST_F(GpuProgramTest, UnknownTextsAreReportedAndMakeNothing)
{
    // A null message means that nothing may be logged. Unknown text is quoted by its first ten
    // characters, so SomethingElseEntirely appears as SomethingE followed by dots.
    struct Case
    {
        const char* text;
        const char* message;
        bool shaderTextError;
    } cases[] = {{"!!error", "Shader had programs with errors, disabling subshader\n", false},
                 {"", "Mirolex error: Empty program string", true},
                 {"SomethingElseEntirely", "Mirolex error: Unrecognized program string: SomethingE ...", true},
                 {"!!TS1.0 texture_2d();", nullptr, false},
                 {"!!RC1.0 out.rgb = col0;", nullptr, false}};
    for (const Case& c : cases)
    {
        // The error flag is global and stays set, so without this the empty string's error would
        // show up in the later cases.
        ClearMirolexError();
        LogCapture log;
        EXPECT_EQ(nullptr, Create(c.text)) << c.text;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        }
        else
        {
            EXPECT_EQ("", log.GetText());
        }
        EXPECT_EQ(c.shaderTextError, HasMirolexError()) << c.text;
    }
    ClearMirolexError();
    EXPECT_EQ(0, s_FactoryCalls);
}

TEST_F(GpuProgramTest, SupportFollowsTheCapabilitiesOfItsKind)
{
    GpuProgram* vertex = Create("!!ARBvp1.0 a");
    GpuProgram* glsl = Create("!!GLSL a");
    // The capabilities change after both programs were made, so IsSupported has to consult them at
    // each call and not keep an answer from creation.
    GetGraphicsCaps().hasVertexPrograms = true;
    GetGraphicsCaps().hasGLSL = false;
    EXPECT_TRUE(vertex->IsSupported());
    EXPECT_FALSE(glsl->IsSupported());
    GetGraphicsCaps().hasVertexPrograms = false;
    EXPECT_FALSE(vertex->IsSupported());
    vertex->Release();
    glsl->Release();
}
} // namespace
