/*
 * Pins down which Direct3D 9 calls the engine's device makes for render states, matrices, lights,
 * clears and texture transforms, and which it holds back because the value is already there. The
 * tests drive m_Device and then look at the result in two ways: Calls() gives the recorded calls
 * as text, in order, and State() gives the values the in-memory device now holds. Reading Calls()
 * also empties the record, so a bare Calls() drops the traffic of the set-up before the step under
 * test. InvalidateState() makes the device forget what it has sent, which is how a test gets a
 * known starting point.
 */
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

using namespace d3d9;

namespace
{
// Render states take a DWORD, so float states such as the depth bias travel as their bit pattern.
// A numeric conversion would turn 0.000144 into 0.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// One setter scenario together with the full list of calls it must produce right after a reset.
// The scenario is a function because the test runs it twice on the same device.
struct SetterCase
{
    const char* name;
    std::function<void(GfxDeviceD3D9&)> run;
    // Compared as a whole, so a missing call, an extra one or a different order fails the case.
    std::vector<std::string> expected;
};

TEST_F(GfxDeviceD3D9Test, EachSetterSendsExactlyItsCallsAndARepeatSendsNone)
{
    // Packs to 0x008040FF: alpha 0, red 0.5 * 255 = 127.5 rounded to 0x80, green 63.75 rounded to
    // 0x40, blue 0xFF. The fog, ambient and blend constant cases share this value.
    const ColorRGBA grey{0.5f, 0.25f, 1.0f, 0.0f};
    // The alpha reference is truncated where colours are rounded: 0.5 * 255 = 127.5 gives 127 here
    // but 128 in a packed colour. In the depth bias case the first argument is halved into the
    // slope scale, 2.0 to 1.0, and the second is scaled into the constant bias. Switching a
    // feature off sends just its enable state and leaves the detail states alone, as with alpha
    // test, fog and colour material. A disabled depth function becomes D3DCMP_ALWAYS.
    const SetterCase cases[] = {
        {"depth state",
         [](GfxDeviceD3D9& d) { d.SetDepthState(kFuncLEqual, kDepthWriteOn); },
         {RenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), RenderState(D3DRS_ZWRITEENABLE, 1)}},
        {"depth test off with the engine's depth write off",
         [](GfxDeviceD3D9& d)
         {
             // Has to come before SetDepthState, which looks the engine's value up when it meets
             // kDepthWriteEngine. The expected list starts with the depth function, so this call
             // sends nothing itself.
             d.SetEngineDepthWrite(false);
             d.SetDepthState(kFuncDisabled, kDepthWriteEngine);
         },
         {RenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS), RenderState(D3DRS_ZWRITEENABLE, 0)}},
        {"alpha test, reference truncated",
         [](GfxDeviceD3D9& d) { d.SetAlphaTest(kFuncGreater, 0.5f, false); },
         {RenderState(D3DRS_ALPHATESTENABLE, 1), RenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER),
          RenderState(D3DRS_ALPHAREF, 127)}},
        {"alpha test off whatever the reference",
         [](GfxDeviceD3D9& d) { d.SetAlphaTest(kFuncDisabled, 0.3f, false); },
         {RenderState(D3DRS_ALPHATESTENABLE, 0)}},
        {"blending",
         [](GfxDeviceD3D9& d) { d.SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha); },
         {RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
          RenderState(D3DRS_ALPHABLENDENABLE, 1)}},
        {"engine blend factors",
         [](GfxDeviceD3D9& d)
         {
             // Supplies the pair that the two engine placeholders on the next line stand for. The
             // destination reads the constant's alpha, which Direct3D 9 expresses as
             // D3DBLEND_INVBLENDFACTOR.
             d.SetEngineBlendFactors(kBlendDstColor, kBlendOneMinusConstantAlpha);
             d.SetBlendFactors(kBlendEngineSource, kBlendEngineDestination);
         },
         {RenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR), RenderState(D3DRS_DESTBLEND, D3DBLEND_INVBLENDFACTOR),
          RenderState(D3DRS_ALPHABLENDENABLE, 1)}},
        {"colour mask red and alpha",
         [](GfxDeviceD3D9& d) { d.SetColorMask(kColorWriteR | kColorWriteA); },
         {RenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA)}},
        {"depth bias",
         [](GfxDeviceD3D9& d) { d.SetDepthBias(2.0f, 100.0f); },
         {RenderState(D3DRS_DEPTHBIAS, Bits(100.0f * 1.44e-6f)), RenderState(D3DRS_SLOPESCALEDEPTHBIAS, Bits(1.0f))}},
        {"cull back faces",
         [](GfxDeviceD3D9& d) { d.SetCullMode(kCullBack); },
         {RenderState(D3DRS_CULLMODE, D3DCULL_CCW)}},
        {"lighting with specular",
         [](GfxDeviceD3D9& d) { d.SetLighting(true, true); },
         {RenderState(D3DRS_LIGHTING, 1), RenderState(D3DRS_SPECULARENABLE, 1)}},
        {"colour material ambient and diffuse",
         [](GfxDeviceD3D9& d) { d.SetColorMaterial(kColorMaterialAmbientAndDiffuse); },
         {RenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1),
          RenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1),
          RenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL),
          RenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL), RenderState(D3DRS_COLORVERTEX, 1)}},
        {"colour material off",
         [](GfxDeviceD3D9& d) { d.SetColorMaterial(kColorMaterialOff); },
         {RenderState(D3DRS_COLORVERTEX, 0)}},
        {"exp2 fog",
         [grey](GfxDeviceD3D9& d) { d.EnableFog(kFogExp2, 1.0f, 10.0f, 0.25f, grey); },
         {RenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP2), RenderState(D3DRS_FOGENABLE, 1),
          RenderState(D3DRS_FOGSTART, Bits(1.0f)), RenderState(D3DRS_FOGEND, Bits(10.0f)),
          RenderState(D3DRS_FOGDENSITY, Bits(0.25f)), RenderState(D3DRS_FOGCOLOR, 0x0080'40FFu)}},
        {"fog off", [](GfxDeviceD3D9& d) { d.DisableFog(); }, {RenderState(D3DRS_FOGENABLE, 0)}},
        {"ambient", [grey](GfxDeviceD3D9& d) { d.SetAmbient(grey); }, {RenderState(D3DRS_AMBIENT, 0x0080'40FFu)}},
        {"blend constant",
         [grey](GfxDeviceD3D9& d) { d.SetBlendConstantColor(grey); },
         {RenderState(D3DRS_BLENDFACTOR, 0x0080'40FFu)}},
        {"normalization",
         [](GfxDeviceD3D9& d) { d.SetNormalizationMode(kNormalizationRescale); },
         {RenderState(D3DRS_NORMALIZENORMALS, 1)}},
        {"a light on", [](GfxDeviceD3D9& d) { d.EnableLight(2); }, {Line(D3D9Call::kLightEnable, 2, 1)}},
        {"a light off", [](GfxDeviceD3D9& d) { d.DisableLight(5); }, {Line(D3D9Call::kLightEnable, 5, 0)}},
        {"scissor test",
         [](GfxDeviceD3D9& d) { d.SetScissorEnabled(true); },
         {RenderState(D3DRS_SCISSORTESTENABLE, 1)}},
    };
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Keeps the cases independent. Both blending cases expect ALPHABLENDENABLE 1, and without
        // the reset the second of them would find it already sent and come up one call short.
        m_Device->InvalidateState();
        // Drops the calls made by the reset itself, which would otherwise lead the list compared
        // below.
        Calls();
        c.run(*m_Device);
        EXPECT_EQ(c.expected, Calls());
        // The same values again must be recognised as already held by the device.
        c.run(*m_Device);
        EXPECT_EQ(std::vector<std::string>{}, Calls());
    }
}

TEST_F(GfxDeviceD3D9Test, InvalidateStateSendsTheDefaultsAndForgetsWhatWasSent)
{
    // Gives the device values to forget. The same four arguments come back after the reset, so a
    // surviving record would suppress them.
    m_Device->SetDepthState(kFuncLess, kDepthWriteOn);
    m_Device->SetBlendFactors(kBlendOne, kBlendOne);
    Calls();
    m_Device->InvalidateState();
    // The reset sends shaders, transforms and the local viewer flag, but no depth or blend state.
    // Those wait until a setter next asks for them.
    EXPECT_EQ(
        (std::vector<std::string>{Line(D3D9Call::kSetVertexShader), Line(D3D9Call::kSetPixelShader),
                                  Line(D3D9Call::kSetTransform, D3DTS_WORLD), Line(D3D9Call::kSetTransform, D3DTS_VIEW),
                                  Line(D3D9Call::kSetTransform, D3DTS_PROJECTION), RenderState(D3DRS_LOCALVIEWER, 1)}),
        Calls());
    // The view is sent with z negated: the engine's eye space looks down -z, while the projection
    // sent to the device expects depth to grow along +z.
    EXPECT_EQ(-1.0f, State().view.m[2][2]);
    m_Device->SetDepthState(kFuncLess, kDepthWriteOn);
    m_Device->SetBlendFactors(kBlendOne, kBlendOne);
    // Two depth states plus source factor, destination factor and blend enable make five, so none
    // was held back.
    EXPECT_EQ(5u, Calls().size());
    // Fog off is sent once after a reset even though no fog was asked for.
    m_Device->DisableFog();
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_FOGENABLE, 0)}, Calls());
}

TEST_F(GfxDeviceD3D9Test, OneZeroBlendingTurnsBlendingOffAndKeepsTheFactors)
{
    // Leaves SRCALPHA and INVSRCALPHA in the device, with blending on, as the state to come back
    // to.
    m_Device->SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    Calls();
    m_Device->SetBlendFactors(kBlendOne, kBlendZero);
    // One and zero reproduce the source colour unchanged, so switching blending off has the same
    // effect and the factors need not be sent.
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_ALPHABLENDENABLE, 0)}, Calls());
    // The repeat must be filtered too, although the pair asked for differs from the factors the
    // device still holds.
    m_Device->SetBlendFactors(kBlendOne, kBlendZero);
    EXPECT_EQ(std::vector<std::string>{}, Calls());
    // The factors the device holds are still the earlier ones.
    m_Device->SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // Just the enable goes out. Had the one/zero pair been recorded as sent, both factors would be
    // sent again here.
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_ALPHABLENDENABLE, 1)}, Calls());
}

// Winding flags and the face value expected for back culling. Each flag that is set swaps the
// winding once, so an odd number of them gives D3DCULL_CW and an even number D3DCULL_CCW: invert
// and user backface together cancel out, a third flag turns it round again.
struct CullCase
{
    bool invert, oddNegativeScale, userBackface;
    D3DCULL back;
};

TEST_F(GfxDeviceD3D9Test, TheWindingFlagsChooseWhichFaceBackCullingRemoves)
{
    // The eight rows are the full set of combinations of three flags.
    const CullCase cases[] = {
        {false, false, false, D3DCULL_CCW}, {true, false, false, D3DCULL_CW}, {false, true, false, D3DCULL_CW},
        {false, false, true, D3DCULL_CW},   {true, true, false, D3DCULL_CCW}, {true, false, true, D3DCULL_CCW},
        {false, true, true, D3DCULL_CCW},   {true, true, true, D3DCULL_CW},
    };
    for (const CullCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.invert << c.oddNegativeScale << c.userBackface);
        m_Device->SetInvertProjectionMatrix(c.invert);
        m_Device->SetOddNegativeScale(c.oddNegativeScale);
        m_Device->SetUserBackfaceMode(c.userBackface);
        m_Device->SetCullMode(kCullBack);
        DWORD value = 0;
        // Reads the value the device ends up with instead of the calls, because the flag setters
        // may send the cull mode themselves while the three flags are still changing.
        ASSERT_EQ(D3D_OK, GetD3DDevice()->GetRenderState(D3DRS_CULLMODE, &value));
        EXPECT_EQ(c.back, value);
        m_Device->SetCullMode(kCullFront);
        ASSERT_EQ(D3D_OK, GetD3DDevice()->GetRenderState(D3DRS_CULLMODE, &value));
        // Front culling is the opposite winding under the same flags, so the table needs no column
        // for it.
        EXPECT_EQ(c.back == D3DCULL_CW ? D3DCULL_CCW : D3DCULL_CW, value);
    }
}

TEST_F(GfxDeviceD3D9Test, FlagsSendTheCullModeOnlyOnceOneWasAskedSinceTheReset)
{
    m_Device->InvalidateState();
    Calls();
    // No cull mode has been asked for since the reset, so there is nothing to send yet. The flag
    // is only remembered.
    m_Device->SetOddNegativeScale(true);
    EXPECT_EQ(std::vector<std::string>{}, Calls());
    m_Device->SetCullMode(kCullBack);
    // The flag set earlier takes effect now: one flag set turns the usual CCW for back faces into
    // CW.
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_CULLMODE, D3DCULL_CW)}, Calls());
    // From here on a flag change sends the cull mode by itself, with no further SetCullMode call.
    m_Device->SetOddNegativeScale(false);
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_CULLMODE, D3DCULL_CCW)}, Calls());
    // Cull off reads the same for every winding.
    m_Device->SetCullMode(kCullOff);
    // Drops the call that switched culling off, so the check below sees just what the flag does.
    Calls();
    m_Device->SetUserBackfaceMode(true);
    EXPECT_EQ(std::vector<std::string>{}, Calls());
}

// Where an eye-space point lands in the device's clip space: through the
// view matrix the device keeps and the projection it was sent.
Vector3f DeviceClip(const MemoryDeviceState& state, const Vector3f& eye)
{
    // The fourth component 1 makes this a point, so translations in the matrices apply to it.
    const float in[4] = {eye.x, eye.y, eye.z, 1.0f};
    float viewed[4] = {}, clip[4] = {};
    // Row vector times matrix, the Direct3D convention: each result component sums over the rows
    // of one column. The view has to come first, as the projection works on its output.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            viewed[c] += in[r] * state.view.m[r][c];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            clip[c] += viewed[r] * state.projection.m[r][c];
    // The perspective divide. It needs a point in front of the eye, since the perspective
    // projection used here gives w 0 for points in the eye's own plane.
    return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
}

TEST_F(GfxDeviceD3D9Test, TheProjectionMapsTheNearPlaneToDepthZeroAndInvertingFlipsY)
{
    Matrix4x4f projection;
    // Near plane at 1 and far plane at 100, so eye-space z of -1 and -100 lie exactly on the two
    // planes.
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    m_Device->SetProjectionMatrix(projection);
    // Off centre in x and y, so that a flip in y shows and an unwanted one in x would as well.
    const Vector3f nearPoint = DeviceClip(State(), {0.25f, 0.5f, -1.0f});
    const Vector3f farPoint = DeviceClip(State(), {0.0f, 0.0f, -100.0f});
    EXPECT_NEAR(0.0f, nearPoint.z, 1e-6f);
    EXPECT_NEAR(1.0f, farPoint.z, 1e-5f);
    // Copied, because State() shows the device's present values and the calls below replace this
    // matrix.
    const D3DMATRIX upright = State().projection;

    // The flag alone must send the projection again: no SetProjectionMatrix call comes before the
    // next look at the device.
    m_Device->SetInvertProjectionMatrix(true);
    const Vector3f flipped = DeviceClip(State(), {0.25f, 0.5f, -1.0f});
    EXPECT_FLOAT_EQ(nearPoint.x, flipped.x);
    EXPECT_FLOAT_EQ(-nearPoint.y, flipped.y);
    // Setting it while inverted gives the same matrix as inverting afterwards.
    m_Device->SetProjectionMatrix(projection);
    const D3DMATRIX setWhileInverted = State().projection;
    // Already inverted, so this must change nothing. If each call simply flipped the matrix, the
    // three calls here would end upright and the comparison below would fail.
    m_Device->SetInvertProjectionMatrix(true);
    m_Device->SetInvertProjectionMatrix(false);
    m_Device->SetInvertProjectionMatrix(true);
    EXPECT_EQ(0, std::memcmp(&setWhileInverted, &State().projection, sizeof(D3DMATRIX)));
    // Twice toggled gives the first matrix back bit for bit.
    m_Device->SetInvertProjectionMatrix(false);
    // A byte comparison tells 0 from -0, which comparing floats does not, so the signs of zero
    // entries must come back as well.
    EXPECT_EQ(0, std::memcmp(&upright, &State().projection, sizeof(D3DMATRIX)));
}

TEST_F(GfxDeviceD3D9Test, MatrixStacksKeepSixteenEntriesAndLogAtTheirEnds)
{
    // Starts from a single entry on the world stack, which the depths below count from.
    m_Device->InvalidateState();
    Matrix4x4f moved;
    moved.SetTranslate({1.0f, 2.0f, 3.0f});
    m_Device->SetWorldMatrix(moved);
    {
        LogCapture log;
        // One entry plus fifteen pushes gives sixteen, the last depth reached without a log
        // message.
        for (int i = 0; i < 15; ++i)
            m_Device->PushWorldMatrix();
        EXPECT_EQ("", log.GetText());
        EXPECT_EQ(16, m_Device->GetWorldStack().GetDepth());
        // One push too many is logged and ignored; the depth stays at 16.
        m_Device->PushWorldMatrix();
        EXPECT_TRUE(log.Contains("Matrix stack full depth reached"));
        EXPECT_EQ(16, m_Device->GetWorldStack().GetDepth());
    }
    Matrix4x4f scaled;
    scaled.SetScale({2.0f, 2.0f, 2.0f});
    // Changes the top entry only. The fifteen below it still hold the translation, which is what
    // the pops must bring back.
    m_Device->MultWorldMatrix(scaled);
    EXPECT_EQ(2.0f, State().world.m[0][0]);
    // The scale applies before the translation, so x stays 1. Multiplied in the other order it
    // would be 2.
    EXPECT_EQ(1.0f, State().world.m[3][0]);
    Calls();
    for (int i = 0; i < 15; ++i)
        m_Device->PopWorldMatrix();
    // Each pop sends the entry below.
    EXPECT_EQ(15u, Calls().size());
    // The engine's matrix can be compared byte for byte with the device's world matrix because
    // both keep the translation in elements 12 to 14.
    EXPECT_EQ(0, std::memcmp(moved.data, &State().world, sizeof(D3DMATRIX)));
    LogCapture log;
    // The last entry cannot be popped: the attempt is logged and the depth stays at 1, so there is
    // still a current matrix.
    m_Device->PopWorldMatrix();
    EXPECT_TRUE(log.Contains("Matrix stack empty"));
    EXPECT_EQ(1, m_Device->GetWorldStack().GetDepth());
}

TEST_F(GfxDeviceD3D9Test, PopMatricesRestoresTheProjectionThroughTheDeviceForm)
{
    Matrix4x4f first;
    first.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    m_Device->SetProjectionMatrix(first);
    // Copied before the second projection overwrites it; this is the form the device received, not
    // the matrix handed to the setter.
    const D3DMATRIX firstSent = State().projection;
    m_Device->PushMatrices();
    Matrix4x4f second;
    second.SetPerspective(90.0f, 2.0f, 0.5f, 50.0f);
    m_Device->SetProjectionMatrix(second);
    m_Device->LoadIdentityWorld();
    m_Device->PopMatrices();
    // Exact equality shows that the restored matrix is not converted for the device a second time,
    // which would alter its depth terms.
    EXPECT_EQ(0, std::memcmp(&firstSent, &State().projection, sizeof(D3DMATRIX)));
    // The pop has removed the entry that PushMatrices added to the projection stack.
    EXPECT_EQ(1, m_Device->GetProjectionStack().GetDepth());
}

// Inputs that decide the light type. A w of 0 gives a directional light whatever the spot angle;
// otherwise a spot angle of 90 gives a spot light and -1 a point light.
struct LightCase
{
    const char* name;
    float w;
    // The full cone angle in degrees, or -1 for a light without a cone.
    float spotAngle;
    D3DLIGHTTYPE type;
};

TEST_F(GfxDeviceD3D9Test, LightsTakeTheirTypeFromWAndTheSpotAngle)
{
    Matrix4x4f lightMatrix;
    // Moves positions by 10 in x, which makes light positions distinguishable from directions: a
    // translation does not affect a direction.
    lightMatrix.SetTranslate({10.0f, 0.0f, 0.0f});
    m_Device->SetWorldMatrix(lightMatrix);
    // A later multiplication moves the world but not the lights.
    Matrix4x4f more;
    more.SetTranslate({0.0f, 5.0f, 0.0f});
    m_Device->MultWorldMatrix(more);
    const LightCase cases[] = {
        {"directional", 0.0f, -1.0f, D3DLIGHT_DIRECTIONAL},
        {"w 0 with a spot angle", 0.0f, 90.0f, D3DLIGHT_DIRECTIONAL},
        {"point", 1.0f, -1.0f, D3DLIGHT_POINT},
        {"spot", 1.0f, 90.0f, D3DLIGHT_SPOT},
    };
    for (const LightCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Position with w, spot direction, colour, range, quadratic attenuation, then spot angle.
        // The checks below follow these into the D3DLIGHT9 fields.
        GfxVertexLight light = {
            {1.0f, 2.0f, 3.0f, c.w}, {0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.25f, 1.0f}, 7.0f, 0.5f, c.spotAngle};
        m_Device->SetLight(1, light, false);
        const D3DLIGHT9& sent = State().lights[1];
        EXPECT_EQ(c.type, sent.Type);
        // The one colour feeds diffuse and specular alike, while ambient stays 0. Green is checked
        // because 0.5 differs from the other channels.
        EXPECT_EQ(0.5f, sent.Diffuse.g);
        EXPECT_EQ(0.5f, sent.Specular.g);
        EXPECT_EQ(0.0f, sent.Ambient.r);
        EXPECT_EQ(7.0f, sent.Range);
        // The constant term is fixed at 1 and the light's 0.5 becomes the quadratic term.
        EXPECT_EQ(1.0f, sent.Attenuation0);
        EXPECT_EQ(0.5f, sent.Attenuation2);
        if (c.type == D3DLIGHT_DIRECTIONAL)
        {
            // A directional light takes its direction from the position field: x arrives as 1,
            // neither negated, normalised nor moved by the translation.
            EXPECT_EQ(1.0f, sent.Direction.x);
        }
        else
        {
            // The position does go through the matrix: 1 + 10 = 11. The direction comes from the
            // separate spot direction field, (0, 0, 1).
            EXPECT_EQ(11.0f, sent.Position.x);
            EXPECT_EQ(1.0f, sent.Direction.z);
        }
        if (c.type == D3DLIGHT_SPOT)
        {
            // 90 degrees is pi / 2 radians for the outer cone, and the inner cone is half of that,
            // pi / 4.
            EXPECT_FLOAT_EQ(std::numbers::pi_v<float> / 2.0f, sent.Phi);
            EXPECT_FLOAT_EQ(std::numbers::pi_v<float> / 4.0f, sent.Theta);
        }
    }
}

TEST_F(GfxDeviceD3D9Test, ClearPacksTheColourByRoundingAndClearsDepthOnlyWithABuffer)
{
    // Green 0.5 * 255 = 127.5 rounds up to 0x80. Truncation, as used for the alpha reference,
    // would give 0x7F.
    m_Device->Clear(true, true, {1.0f, 0.5f, 0.0f, 1.0f}, 1.0f);
    EXPECT_EQ(std::vector<std::string>{Line(D3D9Call::kClear, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF8000u)},
              Calls());
    // With neither colour nor depth asked for there is no Clear call at all.
    m_Device->Clear(false, false, {}, 1.0f);
    EXPECT_EQ(std::vector<std::string>{}, Calls());
}

TEST_F(GfxDeviceD3D9Test, ViewportAndScissorAreSentEveryTimeAndRemembered)
{
    // The second round repeats the same values and still has to send both calls, 2 * 2 = 4, unlike
    // the filtered render states.
    for (int i = 0; i < 2; ++i)
    {
        m_Device->SetViewport(2, 4, 30, 20);
        m_Device->SetScissorRect(1, 2, 10, 5);
    }
    EXPECT_EQ(4u, Calls().size());
    EXPECT_EQ((RectInt{2, 4, 30, 20}), m_Device->GetViewport());
    EXPECT_EQ((RectInt{1, 2, 10, 5}), m_Device->GetScissorRect());
    EXPECT_EQ(1.0f, State().viewport.MaxZ);
    // The engine's rectangle holds a width and a height, the device's holds edges: right is 1 + 10
    // = 11 and bottom is 2 + 5 = 7, with y not flipped.
    EXPECT_EQ(11, State().scissor.right);
    EXPECT_EQ(7, State().scissor.bottom);
}

TEST_F(GfxDeviceD3D9Test, TheCurrentColourGoesToTheFactorAlwaysAndToTheShaderConstantOnce)
{
    // With pixel shaders reported, the colour goes to pixel shader constant 4 in addition to the
    // texture factor.
    GetGraphicsCaps().hasPixelShader1x = true;
    const float color[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    m_Device->SetColor(color);
    m_Device->SetColor(color);
    // Factor and constant from the first call, then the factor alone from the second: only the
    // constant is filtered.
    EXPECT_EQ((std::vector<std::string>{RenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0080u),
                                        Line(D3D9Call::kSetPixelShaderConstantF, 4, 1),
                                        RenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0080u)}),
              Calls());
    // The constant keeps the exact float. Taken back from the packed byte 0x80 it would be 128 /
    // 255, a little over 0.5.
    EXPECT_EQ(0.5f, State().pixelConstants[4][2]);
    // Bytes go into the factor unchanged, 51 being 0x33, and are divided by 255 for the constant:
    // 51 / 255 = 0.2.
    const uint8_t bytes[4] = {255, 0, 51, 255};
    m_Device->SetColorBytes(bytes);
    EXPECT_EQ((std::vector<std::string>{RenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0033u),
                                        Line(D3D9Call::kSetPixelShaderConstantF, 4, 1)}),
              Calls());
    EXPECT_FLOAT_EQ(0.2f, State().pixelConstants[4][2]);
}

// The device weighs by one blend constant for both kinds of constant
// factor: the constant's alpha goes into every channel while the factors
// read only the alpha, whichever of the two the pass sets first.
TEST_F(GfxDeviceD3D9Test, TheBlendConstantIsSentAsTheBlendFactorsReadIt)
{
    const ColorRGBA constant{0.5f, 0.25f, 1.0f, 0.75f};
    // Alpha 0.75 * 255 = 191.25 rounds to 0xBF, repeated in the four channels.
    constexpr uint32_t kAlphaEverywhere = 0xBFBF'BFBFu;
    // The constant packed as ARGB: 0xBF, then 0.5 as 0x80, 0.25 as 0x40 and 1.0 as 0xFF.
    constexpr uint32_t kAsItIs = 0xBF80'40FFu;
    // A pair of factors, the order in which factors and constant are set, and the blend factor the
    // device must end up with.
    struct Case
    {
        const char* name;
        BlendFactor source, destination;
        bool constantFirst;
        uint32_t sent;
    };
    const Case cases[] = {
        {"constant alpha", kBlendConstantAlpha, kBlendZero, false, kAlphaEverywhere},
        {"one minus constant alpha, constant first", kBlendOne, kBlendOneMinusConstantAlpha, true, kAlphaEverywhere},
        {"the engine pair reading the alpha", kBlendEngineSource, kBlendEngineDestination, false, kAlphaEverywhere},
        {"constant colour", kBlendConstantColor, kBlendOneMinusConstantColor, false, kAsItIs},
        {"constant colour, constant first", kBlendConstantColor, kBlendZero, true, kAsItIs},
        // Unsupported on this device; the colour wins.
        {"colour and alpha", kBlendConstantColor, kBlendOneMinusConstantAlpha, false, kAsItIs},
    };
    // Set once, ahead of the loop. The engine pair case relies on these factors surviving the
    // InvalidateState call made for each case.
    m_Device->SetEngineBlendFactors(kBlendConstantAlpha, kBlendOneMinusConstantAlpha);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device->InvalidateState();
        Calls();
        if (c.constantFirst)
            m_Device->SetBlendConstantColor(constant);
        m_Device->SetBlendFactors(c.source, c.destination);
        if (!c.constantFirst)
            m_Device->SetBlendConstantColor(constant);
        // The last blend factor sent.
        const std::string factorState =
            std::string(GetD3D9CallName(D3D9Call::kSetRenderState)) + " " + std::to_string(D3DRS_BLENDFACTOR) + " ";
        // Only the final value counts. When the constant comes first, it may be sent as it is
        // before the factors show that its alpha is wanted.
        std::string sent;
        for (const std::string& call : Calls())
        {
            // The prefix ends in a space, so a state whose number merely begins with the same
            // digits does not match.
            if (call.starts_with(factorState))
                sent = call;
        }
        EXPECT_EQ(RenderState(D3DRS_BLENDFACTOR, c.sent), sent);
    }

    // From a pass reading the alpha to one reading the colour and back, the
    // constant unchanged: each change of kind sends the factor again, a
    // repeat nothing.
    m_Device->SetBlendFactors(kBlendConstantAlpha, kBlendOneMinusConstantAlpha);
    m_Device->SetBlendConstantColor(constant);
    Calls();
    m_Device->SetBlendFactors(kBlendConstantColor, kBlendOneMinusConstantColor);
    m_Device->SetBlendConstantColor(constant);
    // The source and destination states are missing because constant alpha and constant colour map
    // to the same Direct3D factors, which the device already holds. Just the constant's value has
    // to change.
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_BLENDFACTOR, kAsItIs)}, Calls());
    m_Device->SetBlendFactors(kBlendConstantColor, kBlendOneMinusConstantColor);
    m_Device->SetBlendConstantColor(constant);
    EXPECT_EQ(std::vector<std::string>{}, Calls());
    // No SetBlendConstantColor follows this time: SetBlendFactors must itself notice the change of
    // kind and send the remembered constant in its other form.
    m_Device->SetBlendFactors(kBlendOne, kBlendConstantAlpha);
    EXPECT_EQ((std::vector<std::string>{RenderState(D3DRS_SRCBLEND, D3DBLEND_ONE),
                                        RenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR),
                                        RenderState(D3DRS_BLENDFACTOR, kAlphaEverywhere)}),
              Calls());
}

// Runs on an adapter that reports no scissor test, no constant depth bias and no blend constant
// for source factors. The other capability bits stay as the fixture set them.
class GfxDeviceD3D9PlainAdapterTest : public GfxDeviceD3D9Test
{
protected:
    void ConfigureAdapter(MemoryAdapter& adapter) override
    {
        adapter.caps.RasterCaps &= ~(D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_DEPTHBIAS);
        // Losing the capability for the source factor alone is enough for the blend constant to be
        // held back.
        adapter.caps.SrcBlendCaps &= ~D3DPBLENDCAPS_BLENDFACTOR;
    }
};

TEST_F(GfxDeviceD3D9PlainAdapterTest, StatesTheAdapterLacksAreRememberedButNotSent)
{
    m_Device->SetScissorEnabled(true);
    m_Device->SetScissorRect(0, 0, 8, 8);
    m_Device->SetBlendConstantColor({1.0f, 1.0f, 1.0f, 1.0f});
    m_Device->SetDepthBias(1.0f, 4.0f);
    // Slope scaled bias has a capability bit of its own, which is still set, so 1.0 goes out
    // halved as 0.5 while the constant part is dropped.
    EXPECT_EQ(std::vector<std::string>{RenderState(D3DRS_SLOPESCALEDEPTHBIAS, Bits(0.5f))}, Calls());
    // The getters must answer with what was asked for, even though the device was never told.
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ((RectInt{0, 0, 8, 8}), m_Device->GetScissorRect());
}

TEST_F(GfxDeviceD3D9Test, TextureTransformsChooseTheirCoordinateCountAndSource)
{
    Matrix4x4f plain;
    plain.SetTranslate({0.25f, 0.5f, 0.0f});
    const float value[4] = {};
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenNone, false, plain, -1, value);
    // Two coordinates: the translation moves into the third column.
    EXPECT_EQ((std::vector<std::string>{
                  Line(D3D9Call::kSetTransform, D3DTS_TEXTURE0),
                  Line(D3D9Call::kSetTextureStageState, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2),
                  Line(D3D9Call::kSetTextureStageState, 0, D3DTSS_TEXCOORDINDEX, 0)}),
              Calls());
    // Direct3D extends two coordinates to (u, v, 1, 0), so a translation left in m[3] would be
    // multiplied by 0 and lost.
    EXPECT_EQ(0.25f, State().textures[0].m[2][0]);

    Matrix4x4f projective;
    projective.SetIdentity();
    // Makes the last coordinate depend on z, so the matrix is no longer affine. The stage then
    // needs four coordinates and the divide by the last one.
    projective.Get(3, 2) = 1.0f;
    // The generated coordinate comes from the camera-space position, so the index state names that
    // source instead of a vertex coordinate set.
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenEyeLinear, false, projective, -1, value);
    EXPECT_EQ(
        (std::vector<std::string>{
            Line(D3D9Call::kSetTransform, D3DTS_TEXTURE0 + 1),
            Line(D3D9Call::kSetTextureStageState, 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED),
            Line(D3D9Call::kSetTextureStageState, 1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION)}),
        Calls());
    // Eye-linear coordinates come with z flipped.
    EXPECT_EQ(-1.0f, State().textures[1].m[2][2]);
    EXPECT_TRUE(m_Device->IsTexGenActive(1));

    // Object-linear sends no matrix: it depends on the world matrix at the draw. It reads
    // the camera-space position as eye-linear does, which the stage reads already.
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenObject, false, Matrix4x4f().SetIdentity(), -1, value);
    // The identity matrix needs no divide, so the count drops from four projected coordinates to
    // three.
    EXPECT_EQ((std::vector<std::string>{
                  Line(D3D9Call::kSetTextureStageState, 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3)}),
              Calls());
    // Marked as an identity matrix, so the transform is switched off and the cube coordinates pass
    // through untouched. The check looks at the second call recorded.
    m_Device->SetTextureTransform(2, kTexDimCube, kTexGenNone, true, Matrix4x4f().SetIdentity(), -1, value);
    EXPECT_EQ(std::string(Line(D3D9Call::kSetTextureStageState, 2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE)),
              Calls()[1]);
}
} // namespace
