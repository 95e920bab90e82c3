/*
 * Draws into render textures through a real GL device and reads pixels back to check creation,
 * switching, copying, refusal, destruction and byte accounting. A test makes its targets through
 * the fixture, clears or draws into whichever target is active, and then reads either that target
 * or, after switching back to the window, the texture behind it. The active target is device state
 * that the helpers leave changed, so the order of helper calls decides what a later draw or read
 * touches. Two parameterised suites check refused creations and computed memory sizes from tables
 * by narrowing the global capabilities for the length of one case. The last test repeats creation
 * and binding with a second GL context.
 */
#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/GfxDevice/opengl/GLContextActivation.h"
#include "Runtime/GfxDevice/opengl/RenderTextureGL.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/opengl/GLCallCounter.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
// At 16 pixels a side, the edge of a half-frame quad falls exactly between columns 7 and 8, so
// pixels on either side hold pure colours.
constexpr int kSize = 16;
// The float colours go into clears and draws, and the 8-bit ones are what ReadPixel returns. Every
// channel is 0 or 1, which converts to exactly 0 or 255, so the tests can compare for equality
// without a tolerance.
const ColorRGBA kRed = {1, 0, 0, 1};
const ColorRGBA kGreen = {0, 1, 0, 1};
const ColorRGBA kBlue = {0, 0, 1, 1};
const ColorRGBA32 kRed32 = {255, 0, 0, 255};
const ColorRGBA32 kGreen32 = {0, 255, 0, 255};
const ColorRGBA32 kBlue32 = {0, 0, 255, 255};

// Keeps the targets a test makes and gives them back to the device. An empty RenderTextureHandle
// stands for the window throughout, and face -1 goes with targets that are not cube maps.
class RenderTextureGLTest : public GfxDeviceGLTest
{
protected:
    // The base TearDown destroys the device, so it has to come last, after the targets that were
    // made with it.
    void TearDown() override
    {
        // Destroying the active target logs a warning and forces a switch, so the window is made
        // active first.
        m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
        for (Target& target : m_Targets)
        {
            // The handle is invalid when creation failed, and also when the test destroyed the
            // target itself, because DestroyRenderTexture clears the handle it is given.
            if (target.handle.IsValid())
                m_Device->DestroyRenderTexture(target.handle, target.byteSize);
        }
        GfxDeviceGLTest::TearDown();
    }

    // The size reported at creation is kept beside the handle because DestroyRenderTexture takes
    // both, and the device's running total has to return to 0.
    struct Target
    {
        RenderTextureHandle handle;
        int byteSize = 0;
        TextureID texture;
    };

    // A render texture the fixture destroys after the test.
    Target& Create(int width, int height, int depthFormat, bool cubeMap = false, bool mipMaps = false,
                   int colorFormat = kRTFormatARGB32, bool powerOfTwo = true)
    {
        // Only the texture name is made here; CreateRenderTexture gives it storage and writes the
        // size into byteSize. The target is recorded even if creation failed, so callers check the
        // handle themselves.
        GLuint name = 0;
        GL().GenTextures(1, &name);
        Target target;
        target.texture = TextureID{int32_t(name)};
        target.handle = m_Device->CreateRenderTexture(target.texture, width, height, depthFormat, powerOfTwo, cubeMap,
                                                      mipMaps, colorFormat, target.byteSize);
        m_Targets.push_back(target);
        return m_Targets.back();
    }

    // Leaves the target active, and later draws and reads rely on that. The viewport is set after
    // the switch because the base fixture starts with one of 32 by 32, twice the size of these
    // targets. Depth is cleared to 1, which lets DrawLeftHalf pass its depth test.
    void ClearTarget(RenderTextureHandle handle, const ColorRGBA& color, int face = -1)
    {
        m_Device->SetActiveRenderTexture(handle, face);
        m_Device->SetViewport(0, 0, kSize, kSize);
        m_Device->Clear(true, true, color, 1.0f);
    }

    // Switches to the target and leaves it active, then reads pixel (8, 8). That pixel lies just
    // right of the edge DrawLeftHalf makes, so this suits targets of a single colour.
    ColorRGBA32 ReadTarget(RenderTextureHandle handle, int face = -1)
    {
        m_Device->SetActiveRenderTexture(handle, face);
        return ReadPixel(kSize / 2, kSize / 2);
    }

    // A quad over the left half of the target at depth 0.5.
    void DrawLeftHalf(const ColorRGBA& color)
    {
        // With identity matrices the vertices are already in clip space: x from -1 to 0 covers
        // columns 0 to 7, and z of 0 becomes depth 0.5 under the default depth range.
        m_Device->SetProjectionMatrix(kIdentityMatrix4x4f);
        m_Device->LoadIdentityWorld();
        m_Device->SetCullMode(kCullOff);
        // A depth of 0.5 passes against the cleared 1.0, and writing is on so that a depth target
        // records it.
        m_Device->SetDepthState(kFuncLEqual, kDepthWriteOn);
        // Making a render texture binds its texture on unit 0.
        m_Device->DisableTextureUnit(0);
        m_Device->ImmediateBegin(kPrimitiveQuads);
        m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
        m_Device->ImmediateVertex(-1.0f, -1.0f, 0.0f);
        m_Device->ImmediateVertex(0.0f, -1.0f, 0.0f);
        m_Device->ImmediateVertex(0.0f, 1.0f, 0.0f);
        m_Device->ImmediateVertex(-1.0f, 1.0f, 0.0f);
        m_Device->ImmediateEnd();
    }

    // Asks about level 0 of whatever texture is bound to the given target, so the caller has to
    // bind the texture first.
    GLint GetTextureLevelParameter(GLenum target, GLenum name)
    {
        auto getTexLevelParameteriv =
            GetGLEntryPoint<void (*)(GLenum, GLint, GLenum, GLint*)>("glGetTexLevelParameteriv");
        GLint value = 0;
        getTexLevelParameteriv(target, 0, name, &value);
        return value;
    }

    // A deque keeps the references Create hands out.
    std::deque<Target> m_Targets;
};

TEST_F(RenderTextureGLTest, ColourTargetRendersAndIsSampledAfterwards)
{
    Target& target = Create(kSize, kSize, kRTDepth24);
    ASSERT_TRUE(target.handle.IsValid());
    // Four bytes of colour and four of 24-bit depth for each pixel: 256 * 8 = 2048.
    EXPECT_EQ(kSize * kSize * (4 + 4), target.byteSize);
    EXPECT_EQ(target.byteSize, m_Device->GetRenderTextureBytes());

    ClearTarget(target.handle, kBlue);
    DrawLeftHalf(kRed);
    EXPECT_EQ(kRed32, ReadPixel(2, 8));
    EXPECT_EQ(kBlue32, ReadPixel(kSize - 2, 8));

    // The target is left before its texture is read, since reading a texture that is still being
    // rendered to is not defined. Rows run from the bottom left, so the first texel is from the
    // red half and the last from the blue half.
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
    const std::vector<uint8_t> pixels = ReadTextureLevel(target.texture, GL_TEXTURE_2D, 0, kSize, kSize);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), std::vector<uint8_t>(pixels.end() - 4, pixels.end()));
}

// The window's left half red, the right half blue; a copy of the part from
// x 4 takes red columns 4..7 and blue from column 8, unscaled, to the
// texture's corner.
TEST_F(RenderTextureGLTest, APartOfTheWindowIsCopiedIntoATextureUnscaled)
{
    // The final false is powerOfTwo, the kind of target that the refusal table below ties to
    // hasRenderToRectTexture.
    Target& target = Create(kSize, kSize, kRTDepthNone, false, false, kRTFormatARGB32, false);
    ASSERT_TRUE(target.handle.IsValid());
    ClearTarget(target.handle, kGreen);
    // The window is cleared after the texture so that it is the active target when the copy
    // starts; a copy is refused while a texture is active.
    ClearTarget(RenderTextureHandle{}, kBlue);
    DrawLeftHalf(kRed);

    ASSERT_TRUE(m_Device->CopyWindowToRenderTexture(target.handle, 4, 2, 8, 8));
    EXPECT_EQ(kBlue32, ReadPixel(kSize - 2, 8)) << "the window keeps its picture";
    struct Columns
    {
        int first;
        int last;
        ColorRGBA32 colour;
    };
    // Window columns 4 to 11 land on 0 to 7, so the red/blue edge moves from 8 to 4. Columns from
    // 8 on keep the green that was there before. Likewise window rows 2 to 9 land on rows 0 to 7,
    // which leaves row 9 green.
    const Columns expected[] = {{0, 3, kRed32}, {4, 7, kBlue32}, {8, kSize - 1, kGreen32}};
    m_Device->SetActiveRenderTexture(target.handle, -1);
    for (const Columns& columns : expected)
    {
        EXPECT_EQ(columns.colour, ReadPixel(columns.first, 0)) << "column " << columns.first;
        EXPECT_EQ(columns.colour, ReadPixel(columns.last, 7)) << "column " << columns.last;
    }
    EXPECT_EQ(kGreen32, ReadPixel(2, 9)) << "above the copy";
}

TEST_F(RenderTextureGLTest, WindowCopiesThatCannotLandAreRefused)
{
    Target& colour = Create(kSize, kSize, kRTDepthNone);
    Target& depth = Create(kSize, kSize, kRTDepth24, false, false, kRTFormatDepth);
    Target& cube = Create(kSize, kSize, kRTDepthNone, true);
    ASSERT_TRUE(colour.handle.IsValid() && cube.handle.IsValid());
    struct Case
    {
        const char* what;
        RenderTextureHandle destination;
        int width;
        int height;
        bool windowActive;
    };
    // Each row breaks one rule and keeps the rest valid, so a refusal can be traced to that rule.
    const Case cases[] = {
        {"no texture", RenderTextureHandle{}, 4, 4, true},
        {"a depth texture", depth.handle, 4, 4, true},
        {"a cube map", cube.handle, 4, 4, true},
        {"wider than the texture", colour.handle, kSize + 1, 4, true},
        {"empty", colour.handle, 0, 4, true},
        {"while a texture is the target", colour.handle, 4, 4, false},
    };
    for (const Case& c : cases)
    {
        // A driver may not offer depth targets, and then this case would only repeat the one with
        // no texture. The std::string makes the comparison one of text and not of pointers.
        if (c.what == std::string("a depth texture") && !depth.handle.IsValid())
            continue;
        m_Device->SetActiveRenderTexture(c.windowActive ? RenderTextureHandle{} : colour.handle, -1);
        // A new capture for each case keeps a message from an earlier one from satisfying the
        // check.
        LogCapture log;
        EXPECT_FALSE(m_Device->CopyWindowToRenderTexture(c.destination, 0, 0, c.width, c.height)) << c.what;
        EXPECT_TRUE(log.Contains("Graphics device:")) << c.what << ": " << log.GetText();
    }
}

TEST_F(RenderTextureGLTest, TwoTargetsAndTheScreenKeepTheirContentsAcrossSwitches)
{
    Target& first = Create(kSize, kSize, kRTDepthNone);
    Target& second = Create(kSize, kSize, kRTDepth16);
    ASSERT_TRUE(first.handle.IsValid() && second.handle.IsValid());
    ClearTarget(first.handle, kRed);
    ClearTarget(second.handle, kGreen);
    ClearTarget(RenderTextureHandle{}, kBlue);

    // All three are filled before any is read, in different colours, so a write that reached the
    // wrong target would show. The first is read again to cover returning to it after the window.
    EXPECT_EQ(kRed32, ReadTarget(first.handle));
    EXPECT_EQ(kGreen32, ReadTarget(second.handle));
    EXPECT_EQ(kBlue32, ReadTarget(RenderTextureHandle{}));
    EXPECT_EQ(kRed32, ReadTarget(first.handle));
}

TEST_F(RenderTextureGLTest, OnlyRealTargetChangesReachTheDriver)
{
    Target& first = Create(kSize, kSize, kRTDepthNone);
    Target& second = Create(kSize, kSize, kRTDepthNone);
    // Statistics and call counter both start after the two creations, so binds made while creating
    // are not counted.
    m_Device->GetStats().ResetFrame();
    GLCallCounter counter(GL());
    for (RenderTextureHandle handle :
         {first.handle, first.handle, second.handle, second.handle, RenderTextureHandle{}, RenderTextureHandle{}})
    {
        m_Device->SetActiveRenderTexture(handle, -1);
    }
    // Six requests contain three changes: to the first target, to the second and to the window.
    // Each repeat must cost nothing.
    EXPECT_EQ(3, counter.Count("BindFramebufferEXT")) << testing::PrintToString(counter.GetCalls());
    EXPECT_EQ(3, m_Device->GetStats().GetFrame().renderTargetChanges);

    counter.Reset();
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
    EXPECT_EQ(0, counter.GetTotal()) << "the window is already the target";
}

TEST_F(RenderTextureGLTest, SwitchingTargetsClearsTheLightClientCache)
{
    Target& target = Create(kSize, kSize, kRTDepthNone);
    // The slot is given a non-zero key by hand, so the 0 read afterwards shows that the switch
    // cleared it.
    m_Device->GetLightCache().Get(2) = {0x1234, 5};
    m_Device->SetActiveRenderTexture(target.handle, -1);
    EXPECT_EQ(0u, m_Device->GetLightCache().Get(2).key);
}

TEST_F(RenderTextureGLTest, DepthTargetTriesNoColourBufferWithSixteenBitDepthFirst)
{
    GLCallCounter counter(GL());
    Target& target = Create(kSize, kSize, kRTDepthNone, false, false, kRTFormatDepth);
    ASSERT_TRUE(target.handle.IsValid());
    // Two bytes for each pixel, 512 in all. The depth lives in the texture, so no renderbuffer is
    // allocated, and a single completeness check means the first combination tried was accepted.
    EXPECT_EQ(2 * kSize * kSize, target.byteSize);
    EXPECT_EQ(0, counter.Count("RenderbufferStorageEXT"));
    EXPECT_EQ(1, counter.Count("CheckFramebufferStatusEXT"));

    // GetTextureLevelParameter reads the bound texture, so the target is bound to unit 0 first.
    m_Device->SetTexture(0, target.texture, kTexDim2D, false);
    EXPECT_EQ(GL_DEPTH_COMPONENT16, GetTextureLevelParameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT));
}

TEST_F(RenderTextureGLTest, DepthTargetKeepsTheDepthOfWhatWasDrawn)
{
    Target& target = Create(kSize, kSize, kRTDepthNone, false, false, kRTFormatDepth);
    ASSERT_TRUE(target.handle.IsValid());
    m_Device->SetActiveRenderTexture(target.handle, -1);
    m_Device->SetViewport(0, 0, kSize, kSize);
    m_Device->Clear(false, true, kBlue, 1.0f);
    DrawLeftHalf(kRed);

    float depths[2] = {};
    // The fixture's ReadPixel returns colour, so depth is read straight from GL while the target
    // is still active.
    GL().ReadPixels(2, 8, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depths[0]);
    GL().ReadPixels(kSize - 2, 8, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depths[1]);
    // With 16 bits, 0.5 falls between 32767 and 32768 of 65535, so the stored value is about half
    // a step off; one step is allowed. The cleared 1.0 is represented exactly.
    EXPECT_NEAR(0.5f, depths[0], 1.0f / 65535.0f);
    EXPECT_EQ(1.0f, depths[1]);
}

TEST_F(RenderTextureGLTest, EveryCubeFaceKeepsItsOwnContents)
{
    Target& cube = Create(kSize, kSize, kRTDepth16, true);
    ASSERT_TRUE(cube.handle.IsValid());
    // Six faces of 4 bytes make 24, and one 16-bit depth buffer shared by the faces adds 2: 256 *
    // 26 = 6656.
    EXPECT_EQ(kSize * kSize * (24 + 2), cube.byteSize);
    const ColorRGBA colors[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    for (int face = 0; face < 6; ++face)
        ClearTarget(cube.handle, colors[face], face);
    // Reading starts only after all six faces are filled, so a face that overwrote another would
    // be caught.
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBA32 expected = {uint8_t(colors[face].r * 255), uint8_t(colors[face].g * 255),
                                      uint8_t(colors[face].b * 255), 255};
        EXPECT_EQ(expected, ReadTarget(cube.handle, face)) << "face " << face;
        EXPECT_EQ(face, m_Device->GetActiveCubeFace());
    }

    // The faces are the texture's: read back through the texture.
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
    // Cube faces go +X, -X, +Y, -Y, +Z, -Z, so negative Y is face 3, the yellow one.
    const std::vector<uint8_t> negativeY =
        ReadTextureLevel(cube.texture, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, kSize, kSize);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 0, 255}), std::vector<uint8_t>(negativeY.begin(), negativeY.begin() + 4));
}

TEST_F(RenderTextureGLTest, CubeFaceOutsideTheSixIsRefused)
{
    Target& cube = Create(kSize, kSize, kRTDepthNone, true);
    m_Device->SetActiveRenderTexture(cube.handle, 2);
    // The values just outside both ends of the range. -1 is also what other targets are activated
    // with, so a cube map has to reject it. After a refusal the earlier face, 2, stays active.
    for (int face : {-1, 6})
    {
        LogCapture log;
        m_Device->SetActiveRenderTexture(cube.handle, face);
        EXPECT_TRUE(log.Contains(FormatString("cube face %d is out of range [0, 6)", face))) << log.GetText();
        EXPECT_EQ(2, m_Device->GetActiveCubeFace());
    }
}

TEST_F(RenderTextureGLTest, LeavingAMipMappedTargetRegeneratesItsMipLevels)
{
    Target& target = Create(kSize, kSize, kRTDepthNone, false, true);
    ASSERT_TRUE(target.handle.IsValid());
    // The mip chain adds a third of the base level, rounded down: 1024 + 341 = 1365.
    EXPECT_EQ(kSize * kSize * 4 + kSize * kSize * 4 / 3, target.byteSize);
    ClearTarget(target.handle, kGreen);
    // Leaving the target is what fills the smaller levels; only level 0 has been drawn to so far.
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
    const std::vector<uint8_t> level1 = ReadTextureLevel(target.texture, GL_TEXTURE_2D, 1, kSize / 2, kSize / 2);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(level1.begin(), level1.begin() + 4));
}

TEST_F(RenderTextureGLTest, DestroyingTheActiveTargetWarnsAndLeavesTheWindowActive)
{
    // Mip-mapped: leaving it regenerates its mip levels, which must not
    // bring its deleted texture back.
    Target& target = Create(kSize, kSize, kRTDepth24, false, true);
    m_Device->SetActiveRenderTexture(target.handle, -1);
    const TextureID texture = target.texture;
    LogCapture log;
    m_Device->DestroyRenderTexture(target.handle, target.byteSize);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    // The cleared handle also keeps TearDown from destroying this target a second time.
    EXPECT_FALSE(target.handle.IsValid());
    EXPECT_FALSE(m_Device->GetActiveRenderTexture().IsValid());
    EXPECT_EQ(0, GetInteger(GL_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(0, m_Device->GetRenderTextureBytes());
    EXPECT_FALSE(m_Device->IsTexture(texture));

    // Drawing and reading once more shows that the window is usable and not merely reported as
    // active.
    ClearTarget(RenderTextureHandle{}, kGreen);
    EXPECT_EQ(kGreen32, ReadPixel(4, 4));
}

TEST_F(RenderTextureGLTest, IncompleteFramebufferIsLoggedAndTheTargetInUseStays)
{
    Target& active = Create(kSize, kSize, kRTDepthNone);
    ClearTarget(active.handle, kRed);
    // Creation has to bind a framebuffer of its own to check it, so the binding in use is noted to
    // see that a failure puts it back.
    const GLint activeFramebuffer = GetInteger(GL_FRAMEBUFFER_BINDING_EXT);

    LogCapture log;
    // A width of 0 makes the attachment incomplete. The failure must leave no texture behind and
    // add nothing to the byte total.
    Target& broken = Create(0, kSize, kRTDepth24);
    EXPECT_FALSE(broken.handle.IsValid());
    EXPECT_EQ(0, broken.byteSize);
    EXPECT_TRUE(log.Contains("Failed creating FBO [GL_FRAMEBUFFER_INCOMPLETE")) << log.GetText();
    EXPECT_FALSE(m_Device->IsTexture(broken.texture));
    EXPECT_EQ(active.byteSize, m_Device->GetRenderTextureBytes());
    EXPECT_EQ(activeFramebuffer, GetInteger(GL_FRAMEBUFFER_BINDING_EXT));
    // Read without activating anything, so red proves that the earlier target is still bound with
    // its contents.
    EXPECT_EQ(kRed32, ReadPixel(4, 4));
}

// One refused creation: limit narrows the capabilities first, and does nothing where the arguments
// alone are reason enough.
struct UnsupportedCase
{
    const char* name;
    std::function<void(GraphicsCaps&)> limit;
    bool powerOfTwo;
    bool cubeMap;
    int depthFormat;
    int colorFormat;
};

class RenderTextureGLUnsupportedTest : public RenderTextureGLTest, public testing::WithParamInterface<UnsupportedCase>
{
};

TEST_P(RenderTextureGLUnsupportedTest, IsRefusedWithoutTouchingTheDriver)
{
    const UnsupportedCase& c = GetParam();
    GraphicsCaps& caps = GetGraphicsCaps();
    // caps refers to the global capabilities, so a copy is kept and put back. The checks in
    // between are EXPECTs, which do not return early, so the restore is reached.
    const GraphicsCaps saved = caps;
    c.limit(caps);
    // Starts at -1 so that the 0 expected later must have been written by the refused call.
    int byteSize = -1;
    {
        GLCallCounter counter(GL());
        // 77 was not generated by GL. That does not matter here, as the request has to be turned
        // down before any GL call is made.
        RenderTextureHandle handle = m_Device->CreateRenderTexture(
            TextureID{77}, kSize, kSize, c.depthFormat, c.powerOfTwo, c.cubeMap, false, c.colorFormat, byteSize);
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(0, counter.GetTotal()) << testing::PrintToString(counter.GetCalls());
    }
    caps = saved;
    EXPECT_EQ(0, byteSize);
    EXPECT_EQ(0, m_Device->GetRenderTextureBytes());
}

// Colour format 2 and depth format 3 are values the device must not recognise. The name of each
// case becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTextureGLUnsupportedTest,
    testing::Values(
        UnsupportedCase{"NoRenderToTexture", [](GraphicsCaps& c) { c.hasRenderToTexture = false; }, true, false, 0, 0},
        UnsupportedCase{"NoFramebufferObjects", [](GraphicsCaps& c) { c.hasFBO = false; }, true, false, 0, 0},
        UnsupportedCase{"RectangleWithoutRenderToRectangle", [](GraphicsCaps& c) { c.hasRenderToRectTexture = false; },
                        false, false, 0, 0},
        UnsupportedCase{"CubeWithoutRenderToCube", [](GraphicsCaps& c) { c.hasRenderToCubeMap = false; }, true, true, 0,
                        0},
        UnsupportedCase{"DepthCube", [](GraphicsCaps&) {}, true, true, 0, kRTFormatDepth},
        UnsupportedCase{"FormatNotSupported", [](GraphicsCaps& c) { c.supportsRenderTextureFormat[1] = false; }, true,
                        false, 0, kRTFormatDepth},
        UnsupportedCase{"UnknownColourFormat", [](GraphicsCaps&) {}, true, false, 0, 2},
        UnsupportedCase{"UnknownDepthFormat", [](GraphicsCaps&) {}, true, false, 3, 0}),
    [](const testing::TestParamInfo<UnsupportedCase>& info) { return std::string(info.param.name); });

struct MemorySizeCase
{
    const char* name;
    int width, height, depthFormat;
    bool cubeMap, mipMaps;
    int colorFormat;
    bool autoMipMaps;
    int expected;
};

// Builds on the plain device fixture, since the size is computed from the arguments and no target
// is made.
class RenderTextureGLMemorySizeTest : public GfxDeviceGLTest, public testing::WithParamInterface<MemorySizeCase>
{
};

TEST_P(RenderTextureGLMemorySizeTest, CountsColourDepthAndMipLevels)
{
    const MemorySizeCase& c = GetParam();
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.hasAutoMipMapGeneration;
    // The capability decides whether mip levels are counted at all, so each case sets it and the
    // old value is put back afterwards.
    caps.hasAutoMipMapGeneration = c.autoMipMaps;
    EXPECT_EQ(c.expected, m_Device->GetRenderTextureMemorySize(c.width, c.height, c.depthFormat, c.cubeMap, c.mipMaps,
                                                               c.colorFormat));
    caps.hasAutoMipMapGeneration = saved;
}

// The mip third applies to colour and depth together: 65536 * 8 = 524288, plus 174762, gives
// 699050. Without generation the same request for mip levels adds nothing. The cube is 4096 * 26 =
// 106496. A depth texture is counted here at 6 bytes a pixel, 16384 * 6 = 98304, although one
// really created above reports 2. An unknown format gives 0, and a size beyond int is held at
// 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTextureGLMemorySizeTest,
    testing::Values(MemorySizeCase{"ColourDepth24MipMaps", 256, 256, 2, false, true, 0, true, 699050},
                    MemorySizeCase{"MipMapsWithoutGeneration", 256, 256, 0, false, true, 0, false, 262144},
                    MemorySizeCase{"CubeWithDepth16", 64, 64, 1, true, false, 0, true, 106496},
                    MemorySizeCase{"DepthTexture", 128, 128, 0, false, false, 1, true, 98304},
                    MemorySizeCase{"UnknownFormat", 128, 128, 0, false, false, 2, true, 0},
                    // 28 bytes per pixel of a 16384 cube do not fit 32 bits.
                    MemorySizeCase{"LargerThanAnInt", 16384, 16384, 2, true, false, 0, true, 2147483647}),
    [](const testing::TestParamInfo<MemorySizeCase>& info) { return std::string(info.param.name); });

// With a player window, the window's context draws into render textures,
// even when the master's context was current: framebuffer objects belong to
// one context.
TEST_F(RenderTextureGLTest, TargetsAreMadeAndBoundInTheWindowContext)
{
    ASSERT_TRUE(SetWindowPixelFormat(0));
    SDL_Window* window =
        SDL_CreateWindow("RenderTextureWindow", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(nullptr, window);
    int samples = 0;
    GLContextRecord* windowContext = CreateWindowGLContext(window, WindowGLContextOptions{}, samples);
    ASSERT_NE(nullptr, windowContext);
    ActivateGraphicsContext(*windowContext);

    // The main context is made current on purpose, here and again before the clear, so that
    // creating and activating a target each have to switch to the window's context themselves.
    ActivateMainGraphicsContext();
    Target& target = Create(kSize, kSize, kRTDepth16);
    ASSERT_TRUE(target.handle.IsValid());
    EXPECT_TRUE(IsGLContextCurrent(*windowContext));

    ActivateMainGraphicsContext();
    ClearTarget(target.handle, kGreen);
    EXPECT_TRUE(IsGLContextCurrent(*windowContext));
    EXPECT_EQ(kGreen32, ReadPixel(4, 4));

    // Destroyed here and not in TearDown, because its framebuffer belongs to the window's context
    // and the window goes away two lines below.
    m_Device->DestroyRenderTexture(target.handle, target.byteSize);
    RestoreMainGraphicsContext();
    SDL_DestroyWindow(window);
}
} // namespace
