/*
 * Drives the Direct3D 9 device against an in-memory runtime and checks how shader programs, their
 * constants and the fixed-function state reach it. The fixture installs the device under test as
 * the process's device, because programs find it there when parameters are applied. Most tests
 * follow one pattern: set state, call Calls() to drop what was recorded so far, act, then compare
 * the new call list or the register contents in State(). Values that depend on matrices or lights
 * are applied once through ApplyParameters and then expected to be refreshed by BeforeDrawCall.
 */
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/d3d/D3D9GpuPrograms.h"

#include <algorithm>
#include <utility>

using namespace d3d9;

namespace
{
// Carries the device from SetUp into the factory lambda, which captures nothing and so cannot
// reach the fixture's members. It is null again once the factory has run.
GfxDevice* s_Handoff = nullptr;

// The device is the process's device while the test runs, as programs look it up.
class GfxDeviceD3D9ProgramsTest : public GfxDeviceD3D9Test
{
protected:
    // The process's current device is destroyed before the new one is installed. From
    // InitializeGfxDeviceWith until TearDown the same device is known both to m_Device and to the
    // process, so neither may delete it alone.
    void SetUp() override
    {
        GfxDeviceD3D9Test::SetUp();
        DestroyGfxDevice();
        s_Handoff = m_Device.get();
        // The first factory hands the device out a single time: std::exchange returns the pointer
        // and leaves null, so a second call could not install the same object twice. The second
        // factory offers nothing.
        ASSERT_TRUE(InitializeGfxDeviceWith(
            {[]() { return std::exchange(s_Handoff, nullptr); }, []() -> GfxDevice* { return nullptr; }}));
    }
    // The order matters: release() gives up the unique_ptr's ownership without deleting,
    // DestroyGfxDevice then frees the device once, and the base TearDown runs with m_Device
    // already empty.
    void TearDown() override
    {
        // The process's device is this one; destroying it deletes it.
        static_cast<void>(m_Device.release());
        DestroyGfxDevice();
        GfxDeviceD3D9Test::TearDown();
    }

    // The deleter calls Release instead of delete, so a test that leaves early through an ASSERT
    // still gives its reference back.
    std::unique_ptr<GpuProgram, void (*)(GpuProgram*)> MakeVertexProgram()
    {
        return {CreateGpuProgramD3D9(kGpuProgramD3DVertex, "vs_1_1\nmov oPos, v0\n", nullptr, nullptr),
                [](GpuProgram* program) { program->Release(); }};
    }
};

// Two applications give three calls, not four: the vector at register 5 is sent once because its
// value is unchanged the second time, while the matrix at registers 8 to 11 is sent on both.
TEST_F(GfxDeviceD3D9ProgramsTest, TheSameVectorTwiceMakesOneCallWhileMatricesAreAlwaysSent)
{
    auto program = MakeVertexProgram();
    GpuProgramParameters parameters;
    parameters.AddVectorParam(5, 4, "_Tint", VectorOrProperty(1.0f, 2.0f, 3.0f, 4.0f));
    parameters.AddMatrixParam(8, FastPropertyName("_AnyMatrix"));
    Calls();
    program->ApplyParameters(parameters);
    program->ApplyParameters(parameters);
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kSetVertexShaderConstantF, 5, 1),
                                        Line(D3D9Call::kSetVertexShaderConstantF, 8, 4),
                                        Line(D3D9Call::kSetVertexShaderConstantF, 8, 4)}),
              Calls());
    // Component 2 of register 5 is the third value of the vector (1, 2, 3, 4).
    EXPECT_EQ(3.0f, State().vertexConstants[5][2]);
    // Not found anywhere: the identity, one row per register.
    EXPECT_EQ(1.0f, State().vertexConstants[9][1]);
    // After a reset every register is sent again.
    m_Device->InvalidateState();
    // Drops whatever the invalidation itself sent, so that index 0 below is the first call made by
    // ApplyParameters.
    Calls();
    program->ApplyParameters(parameters);
    EXPECT_EQ(Line(D3D9Call::kSetVertexShaderConstantF, 5, 1), Calls()[0]);
}

// A point through the four registers from index, as the program's dp4s compute it.
Vector4f ThroughRegisters(const MemoryDeviceState& state, int index, const float p[4])
{
    float out[4];
    for (int row = 0; row < 4; ++row)
    {
        // Each register holds one matrix row and is dotted with the point as a column vector, the
        // transpose of the layout used by ThroughTransforms.
        const float* r = state.vertexConstants[index + row];
        out[row] = r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + r[3] * p[3];
    }
    return {out[0], out[1], out[2], out[3]};
}

// The same point through the fixed-function world, view and projection.
Vector4f ThroughTransforms(const MemoryDeviceState& state, const float p[4])
{
    const D3DMATRIX* chain[3] = {&state.world, &state.view, &state.projection};
    float v[4] = {p[0], p[1], p[2], p[3]};
    for (const D3DMATRIX* m : chain)
    {
        // The point is a row vector here, so component c sums v[r] * m[r][c] and translation sits
        // in row 3. The result goes to a separate buffer because v is still read until all four
        // sums are done.
        float next[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                next[c] += v[r] * m->m[r][c];
        std::copy(std::begin(next), std::end(next), v);
    }
    return {v[0], v[1], v[2], v[3]};
}

TEST_F(GfxDeviceD3D9ProgramsTest, TheModelViewProjectionFollowsTheWorldMatrixBeforeEachDraw)
{
    auto program = MakeVertexProgram();
    GpuProgramParameters parameters;
    parameters.AddMatrixParam(0, FastPropertyName("glstate_matrix_mvp"));
    // Parameters are applied before any matrix is set and never again. The right values in the
    // registers later can therefore only come from BeforeDrawCall.
    program->ApplyParameters(parameters);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 20.0f);
    m_Device->SetProjectionMatrix(projection);
    const float point[4] = {0.5f, -0.25f, -3.0f, 1.0f};
    // The second pass changes nothing but the world matrix, which catches a product that is
    // computed once and kept. The point (0.5, -0.25, -3) moves to (0.5, 0.75, -5) for x = 0 and to
    // (2.5, 0.75, -5) for x = 2.
    for (float x : {0.0f, 2.0f})
    {
        SCOPED_TRACE(x);
        Matrix4x4f world;
        world.SetTranslate({x, 1.0f, -2.0f});
        m_Device->SetWorldMatrix(world);
        m_Device->BeforeDrawCall();
        const Vector4f viaProgram = ThroughRegisters(State(), 0, point);
        const Vector4f viaTransforms = ThroughTransforms(State(), point);
        EXPECT_NEAR(viaTransforms.x, viaProgram.x, 1e-5f);
        EXPECT_NEAR(viaTransforms.y, viaProgram.y, 1e-5f);
        EXPECT_NEAR(viaTransforms.z, viaProgram.z, 1e-5f);
        EXPECT_NEAR(viaTransforms.w, viaProgram.w, 1e-5f);
    }
    // With the program unbound, draws write no register.
    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    Calls();
    m_Device->BeforeDrawCall();
    EXPECT_EQ(std::vector<std::string>{}, Calls());
}

// Two draws with an unchanged light give one constant call, since the second finds the same value
// in the cache. Register 10 then holds the light's colour (0.25, 0.5, 0.75, 1), so component 2
// reads 0.75.
TEST_F(GfxDeviceD3D9ProgramsTest, BuiltinLightVectorsGoThroughTheConstantCache)
{
    auto program = MakeVertexProgram();
    GpuProgramParameters parameters;
    VectorOrProperty diffuse;
    diffuse.SetVectorProperty("glstate_light0_diffuse");
    parameters.AddVectorParam(10, 4, "glstate_light0_diffuse", diffuse);
    program->ApplyParameters(parameters);
    const GfxVertexLight light = {{0.0f, 0.0f, 1.0f, 0.0f}, {}, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, 0.0f, -1.0f};
    m_Device->SetLight(0, light, false);
    Calls();
    m_Device->BeforeDrawCall();
    m_Device->BeforeDrawCall();
    EXPECT_EQ(std::vector<std::string>{Line(D3D9Call::kSetVertexShaderConstantF, 10, 1)}, Calls());
    EXPECT_EQ(0.75f, State().vertexConstants[10][2]);
    // A light switched off reads black.
    m_Device->EnableLight(0);
    // The light is enabled first so that switching it off is a real change of state. The next draw
    // must then replace the colour with zeros.
    m_Device->DisableLight(0);
    m_Device->BeforeDrawCall();
    EXPECT_EQ(0.0f, State().vertexConstants[10][2]);
}

// The world matrix is set after the texture transform, so the matrix for the unit has to be worked
// out at the draw. With a world translation of 3 along x, its inverse has -3 in row 3, column 0.
TEST_F(GfxDeviceD3D9ProgramsTest, ObjectLinearTexgenSetsTheTextureTransformBeforeEachDraw)
{
    const float value[4] = {};
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenObject, false, Matrix4x4f().SetIdentity(), -1, value);
    Matrix4x4f world;
    world.SetTranslate({3.0f, 0.0f, 0.0f});
    m_Device->SetWorldMatrix(world);
    Calls();
    m_Device->BeforeDrawCall();
    EXPECT_EQ(std::vector<std::string>{Line(D3D9Call::kSetTransform, D3DTS_TEXTURE0 + 1)}, Calls());
    // Eye space back to object space: the world's translation is undone.
    EXPECT_EQ(-3.0f, State().textures[1].m[3][0]);
    // Another generation on the unit: draws set no transform any more.
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, false, Matrix4x4f().SetIdentity(), -1, value);
    Calls();
    m_Device->BeforeDrawCall();
    EXPECT_EQ(std::vector<std::string>{}, Calls());
}

// A program that stands for a created shader of the given number.
class NumberedProgram final : public GpuProgram
{
public:
    NumberedProgram(GpuProgramKind kind, uintptr_t number)
        : GpuProgram(kind)
    {
        m_DeviceHandle = number;
    }
    // Does nothing, so the calls recorded after SetShaders come from binding the shaders and not
    // from constants.
    void ApplyParameters(const GpuProgramParameters&) override {}
};

TEST_F(GfxDeviceD3D9ProgramsTest, ShadersAreSetOnlyWhenTheirNumberChanges)
{
    NumberedProgram* vertex = new NumberedProgram(kGpuProgramD3DVertex, 7);
    NumberedProgram* pixel = new NumberedProgram(kGpuProgramD3DPixel, 9);
    const float value[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // An entry is planted in the table of built-in parameters to show that SetShaders empties it.
    // Otherwise draws would go on refreshing registers for a program that is no longer bound.
    m_Device->GetBuiltinParamTable().Add({kGpuProgramD3DVertex, 3, 0, {}});
    m_Device->SetShaders(kGpuProgramD3DVertex, vertex, kGpuProgramD3DPixel, pixel);
    m_Device->SetShaders(kGpuProgramD3DVertex, vertex, kGpuProgramD3DPixel, pixel);
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kSetVertexShader), Line(D3D9Call::kSetPixelShader)}), Calls());
    EXPECT_TRUE(m_Device->IsShaderActive(1));
    EXPECT_TRUE(m_Device->IsShaderActive(2));
    EXPECT_EQ(0, m_Device->GetBuiltinParamTable().GetCount());
    // The current colour no longer reaches the pixel constant a program owns.
    m_Device->SetColor(value);
    // The colour (1, 0, 0, 0) packs to 0x00FF0000 with alpha in the top byte. This one render
    // state is the whole list, so no pixel shader constant was written.
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_TEXTUREFACTOR, 0x00FF0000u)}, Calls());

    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    // Unbinding twice also gives a single pair of calls. The programs are released further down,
    // once the device no longer has them bound.
    m_Device->SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kSetVertexShader), Line(D3D9Call::kSetPixelShader)}), Calls());
    EXPECT_FALSE(m_Device->IsShaderActive(1));
    vertex->Release();
    pixel->Release();
}

TEST_F(GfxDeviceD3D9ProgramsTest, ShaderModelThreeTextsAreAssembledOnlyFromShaderLevelThirty)
{
    struct Case
    {
        GpuProgramKind kind;
        const char* text;
        int shaderLevel;
        bool supported;
    };
    const Case cases[] = {
        {kGpuProgramD3DVertex, "vs_3_0\nmov o0, v0\n", 20, false},
        {kGpuProgramD3DVertex, "vs_2_0\nmov oPos, v0\n", 20, true},
        {kGpuProgramD3DVertex, "vs_3_0\nmov o0, v0\n", 30, true},
        {kGpuProgramD3DPixel, "ps_3_0\nmov oC0, c0\n", 20, false},
        {kGpuProgramD3DPixel, "ps_2_0\nmov oC0, c0\n", 20, true},
        {kGpuProgramD3DPixel, "ps_3_0\nmov oC0, c0\n", 30, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " at shader level " << c.shaderLevel);
        // The level is set before the program is created, because creation is where the text is
        // accepted or refused. A refusal still returns a program object, one whose IsSupported is
        // false.
        GetGraphicsCaps().shaderLevel = c.shaderLevel;
        Calls();
        GpuProgram* program = CreateGpuProgramD3D9(c.kind, c.text, nullptr, nullptr);
        ASSERT_NE(nullptr, program);
        EXPECT_EQ(c.supported, program->IsSupported());
        // A refused text never reaches the device.
        const D3D9Call creation =
            c.kind == kGpuProgramD3DVertex ? D3D9Call::kCreateVertexShader : D3D9Call::kCreatePixelShader;
        const std::string created = std::string(GetD3D9CallName(creation)) + " ";
        const std::vector<std::string> calls = Calls();
        // rfind with position 0 matches at the start of a line only, and the space added to the
        // name keeps a longer call name with the same beginning from matching.
        EXPECT_EQ(c.supported, std::any_of(calls.begin(), calls.end(),
                                           [&](const std::string& line) { return line.rfind(created, 0) == 0; }));
        program->Release();
    }
}

// Number 0 and a number that was never handed out both give null, and a name that is not built in
// gives -1. Vectors and matrices are numbered separately, so index 12 is valid in both; reordering
// either list changes these numbers.
TEST_F(GfxDeviceD3D9ProgramsTest, UnknownShaderNumbersLookUpNothing)
{
    EXPECT_EQ(nullptr, LookupD3DShader(0));
    EXPECT_EQ(nullptr, LookupD3DShader(12345));
    EXPECT_EQ(-1, FindBuiltinMatrixParam(FastPropertyName("_MainTex")));
    EXPECT_EQ(12, FindBuiltinVectorParam(FastPropertyName("glstate_lightmodel_ambient")));
    EXPECT_EQ(12, FindBuiltinMatrixParam(FastPropertyName("glstate_matrix_texture7")));
}
} // namespace
