/*
 * Checks how a plain description of a GL driver is turned into graphics capabilities, shader
 * levels and log messages. Most tests start from MakeModernDriver, change the fields that matter
 * and pass the result through Fill, so a different capability can be traced to that change. Two
 * parameterised suites cover the shader levels and the driver workarounds; the second runs each
 * driver with the workarounds on and off. Detection writes to the log, so a LogCapture is created
 * before Fill and stays alive while its text is checked.
 */
#include "Runtime/GfxDevice/opengl/GLCapsDetection.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The names are separated by single spaces and the last one has none after it. Code that appends a
// name must bring its own space, and RemoveExtension can only take out names that are followed by
// one. GL_ARB_sync is absent, which the fence test relies on.
const char* const kModernExtensions =
    "GL_ARB_multitexture GL_ARB_texture_cube_map GL_ARB_texture_env_dot3 GL_ARB_texture_env_combine "
    "GL_ARB_vertex_program GL_ARB_fragment_program GL_ARB_shader_objects GL_ARB_vertex_shader "
    "GL_ARB_fragment_shader GL_ARB_depth_texture GL_ARB_fragment_program_shadow GL_EXT_texture_filter_anisotropic "
    "GL_EXT_texture_compression_s3tc GL_ARB_vertex_buffer_object GL_EXT_compiled_vertex_array GL_EXT_texture3D "
    "GL_ARB_texture_rectangle GL_ARB_multisample GL_EXT_framebuffer_object GL_EXT_blend_color GL_NV_blend_square";

// A capable driver of today, as the headless test machine reports it.
GLDriverDescription MakeModernDriver()
{
    GLDriverDescription driver;
    driver.version = "4.5 (Compatibility Profile) Mesa 22.3.6";
    driver.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    driver.vendor = "Mesa/X.org";
    driver.extensions = kModernExtensions;
    // WGL_ARB_pbuffer is absent because adding it is expected to turn hasFBO off, which the test
    // of the unchanged driver requires to be on.
    driver.contextExtensions = "WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control";
    driver.videoMemoryMB = 64.0f;
    driver.maxLights = 8;
    driver.maxTextureSize = 8192;
    driver.maxCubeMapSize = 8192;
    driver.maxTextureUnits = 8;
    driver.maxTextureImageUnits = 32;
    driver.maxTextureCoords = 8;
    driver.maxAnisotropy = 16;
    driver.vertexProgramMaxInstructions = 16384;
    driver.maxVertexAttribs = 32;
    driver.fragmentProgramMaxInstructions = 16384;
    driver.fragmentProgramMaxTexInstructions = 16384;
    driver.fragmentProgramMaxALUInstructions = 16384;
    driver.fragmentProgramMaxTemporaries = 64;
    driver.compressedFormats = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    return driver;
}

GraphicsCaps Fill(const GLDriverDescription& driver, bool workaroundsDisabled = false)
{
    GraphicsCaps caps;
    FillGLCaps(caps, driver, workaroundsDisabled);
    return caps;
}

TEST(GLCapsDetection, ExtensionsMatchWholeWordsOnly)
{
    // The false cases are the ones a plain substring search would get wrong: GL_EXT_texture is a
    // prefix of GL_EXT_texture3D, and two names with the space between them occur in the list as
    // text but are not one word. WGL_X stands last, so a match must also work without a space
    // after it.
    const char* list = "GL_EXT_texture3D GL_ARB_multitexture WGL_X";
    struct Case
    {
        const char* name;
        bool expected;
    } cases[] = {{"GL_EXT_texture3D", true},
                 {"GL_ARB_multitexture", true},
                 {"WGL_X", true},
                 {"GL_EXT_texture", false},
                 {"GL_ARB_multi", false},
                 {"", false},
                 {"GL_EXT_texture3D GL_ARB_multitexture", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsExtensionInList(list, c.name)) << "'" << c.name << "'";
    EXPECT_FALSE(IsExtensionInList("", "GL_A"));
}

TEST(GLCapsDetection, ModernDriverReachesShaderLevel30WithFramebufferRenderTextures)
{
    LogCapture log;
    const GraphicsCaps caps = Fill(MakeModernDriver());

    EXPECT_EQ(30, caps.shaderLevel);
    EXPECT_EQ("OpenGL 4.5 [4.5 (Compatibility Profile) Mesa 22.3.6]", caps.fixedVersionString);
    EXPECT_EQ("n/a", caps.driverString);
    EXPECT_TRUE(caps.hasFBO);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.hasRenderToRectTexture);
    EXPECT_TRUE(caps.hasRenderToCubeMap);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[1]);
    EXPECT_TRUE(caps.hasMultisample);
    EXPECT_TRUE(caps.hasSwapControl);
    EXPECT_TRUE(caps.hasS3TC);
    EXPECT_TRUE(caps.hasGLSL);
    // The driver reports 32, so this also shows the upper bound of 16.
    EXPECT_EQ(16, caps.maxVertexAttribs);
    EXPECT_EQ(16, caps.maxAnisoLevel);
    EXPECT_FALSE(caps.openGLBroken);
    // This is the bias when no vendor workaround applies; two workaround cases below expect
    // -0.0018823529 and -0.0019215686, so the comparison has to be tight.
    EXPECT_FLOAT_EQ(-0.0019607844f, caps.rgbaEncodeBias);

    EXPECT_TRUE(log.Contains("OpenGL:\n    Version:  OpenGL 4.5 [4.5 (Compatibility Profile) Mesa 22.3.6]\n"));
    EXPECT_TRUE(log.Contains("    VRAM:     64 MB\n"));
    EXPECT_TRUE(log.Contains("    WGL extensions: WGL_ARB_pixel_format"));
    EXPECT_FALSE(log.Contains("GL: disabling"));
}

struct LevelCase
{
    const char* name;
    std::function<void(GLDriverDescription&)> change;
    int expectedLevel;
};

class GLShaderLevelTest : public testing::TestWithParam<LevelCase>
{
};

// The level follows the weakest requirement, however good the rest is: with a single texture unit,
// a driver that still lists fragment programs drops to 5.
TEST_P(GLShaderLevelTest, FollowsTheWeakestFeature)
{
    GLDriverDescription driver = MakeModernDriver();
    GetParam().change(driver);
    LogCapture log;
    EXPECT_EQ(GetParam().expectedLevel, Fill(driver).shaderLevel);
}

// The search includes the space after the name, so GL_ARB_fragment_program does not hit
// GL_ARB_fragment_program_shadow, and erasing that space too keeps the list single-spaced.
void RemoveExtension(GLDriverDescription& driver, const std::string& name)
{
    const size_t at = driver.extensions.find(name + " ");
    // A name that is not found fails the test here; erase would throw std::out_of_range for npos.
    // The ASSERT macro returns from the function, which therefore has to return void.
    ASSERT_NE(std::string::npos, at) << name;
    driver.extensions.erase(at, name.size() + 1);
}

// The numeric cases pin the limits: 1023 instructions give 20 where the baseline's 16384 give 30,
// and 15 temporaries fall to 10 while 32 still reach 30. Three texture units stop at 7, one unit
// at 5. The last lambda turns the case name into the test name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, GLShaderLevelTest,
    testing::Values(
        LevelCase{"NoMultitexture", [](GLDriverDescription& d) { RemoveExtension(d, "GL_ARB_multitexture"); }, 5},
        LevelCase{"OneUnit", [](GLDriverDescription& d) { d.maxTextureUnits = 1; }, 5},
        LevelCase{"NoDot3", [](GLDriverDescription& d) { RemoveExtension(d, "GL_ARB_texture_env_dot3"); }, 6},
        LevelCase{"ThreeUnits", [](GLDriverDescription& d) { d.maxTextureUnits = 3; }, 7},
        LevelCase{"NoVertexPrograms", [](GLDriverDescription& d) { RemoveExtension(d, "GL_ARB_vertex_program"); }, 7},
        LevelCase{"NoFragmentPrograms", [](GLDriverDescription& d) { RemoveExtension(d, "GL_ARB_fragment_program"); },
                  10},
        LevelCase{"FifteenTemporaries", [](GLDriverDescription& d) { d.fragmentProgramMaxTemporaries = 15; }, 10},
        LevelCase{"ShortPrograms", [](GLDriverDescription& d) { d.fragmentProgramMaxInstructions = 1023; }, 20},
        LevelCase{"ThirtyTwoTemporaries", [](GLDriverDescription& d) { d.fragmentProgramMaxTemporaries = 32; }, 30}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(GLCapsDetection, TextureUnitCountIsClampedToOneThroughSixteen)
{
    LogCapture log;
    GLDriverDescription driver = MakeModernDriver();
    driver.maxTextureUnits = 24;
    EXPECT_EQ(16, Fill(driver).maxTexUnits);
    driver.maxTextureUnits = 0;
    // With no image unit count to go by, the fallback to maxTextureUnits is taken. That is 0 here,
    // while the clamped unit count is 1, so the two results show which value was used.
    driver.maxTextureImageUnits = 0;
    const GraphicsCaps caps = Fill(driver);
    EXPECT_EQ(1, caps.maxTexUnits);
    // Image units fall back to the driver's unit count before it is clamped.
    EXPECT_EQ(0, caps.maxTexImageUnits);
}

// The device bounds the frames queued behind it with fences where the
// driver has them: from OpenGL 3.2 on, or earlier with the extension.
TEST(GLCapsDetection, FencesComeWithVersion32OrTheSyncExtension)
{
    struct Case
    {
        const char* version;
        // Starts with a space because it is appended to a list whose last name has none after it;
        // otherwise both names would merge into one word.
        const char* extra;
        bool expected;
    } cases[] = {{"4.5 (Compatibility Profile) Mesa 22.3.6", "", true},
                 {"3.2.0", "", true},
                 {"3.1.0", "", false},
                 {"2.1 Mesa 7.0", " GL_ARB_sync", true}};
    LogCapture log;
    for (const Case& c : cases)
    {
        GLDriverDescription driver = MakeModernDriver();
        driver.version = c.version;
        driver.extensions += c.extra;
        EXPECT_EQ(c.expected, Fill(driver).hasFenceSync) << c.version << c.extra;
    }
}

TEST(GLCapsDetection, PixelFormatServiceIsNeededForMultisampling)
{
    GLDriverDescription driver = MakeModernDriver();
    // Multisampling is listed but WGL_ARB_pixel_format is not, so the feature must be turned off
    // with a message. Replacing the whole string also drops WGL_EXT_swap_control, hence no swap
    // control.
    driver.contextExtensions = "WGL_ARB_multisample";
    LogCapture log;
    const GraphicsCaps caps = Fill(driver);
    EXPECT_FALSE(caps.hasMultisample);
    EXPECT_FALSE(caps.hasSwapControl);
    EXPECT_TRUE(log.Contains("GL: disabling multisample because WGL_ARB_pixel_format not fully supported\n"));
}

struct WorkaroundCase
{
    const char* name;
    std::function<void(GLDriverDescription&)> driver;
    // Has to be false for the same driver with workarounds switched off, so it must test something
    // that the workaround alone changes.
    std::function<bool(const GraphicsCaps&)> applied;
    // Null when the workaround is checked by its effect only.
    const char* message;
};

class GLDriverWorkaroundTest : public testing::TestWithParam<WorkaroundCase>
{
};

// Each workaround applies to its driver, and the switch turns every one off.
TEST_P(GLDriverWorkaroundTest, AppliesUnlessSwitchedOff)
{
    const WorkaroundCase& c = GetParam();
    GLDriverDescription driver = MakeModernDriver();
    c.driver(driver);

    {
        // Each run has its own capture, so a message from the first run cannot be found in the
        // second.
        LogCapture log;
        EXPECT_TRUE(c.applied(Fill(driver, false)));
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        }
    }
    {
        LogCapture log;
        EXPECT_FALSE(c.applied(Fill(driver, true)));
        if (c.message != nullptr)
        {
            EXPECT_FALSE(log.Contains(c.message));
        }
        EXPECT_TRUE(log.Contains("GL: disabling graphics workarounds\n"));
    }
}

// An effect can be a number or several flags at once: 16 MB of video memory is raised to 32, and
// the pbuffer case loses framebuffer objects but must keep render textures.
INSTANTIATE_TEST_SUITE_P(
    Drivers, GLDriverWorkaroundTest,
    testing::Values(
        WorkaroundCase{"Radeon7000", [](GLDriverDescription& d) { d.renderer = "ATI Radeon 7000 OpenGL Engine"; },
                       [](const GraphicsCaps& c) { return !c.has3DTextures; },
                       "GL: disabling 3D textures due to Radeon7x00 quirkiness\n"},
        WorkaroundCase{"NvidiaEncodeBias", [](GLDriverDescription& d) { d.vendor = "NVIDIA Corporation"; },
                       [](const GraphicsCaps& c) { return c.rgbaEncodeBias == -0.0018823529f; }, nullptr},
        WorkaroundCase{"AtiDepthBiasAndEncodeBias", [](GLDriverDescription& d) { d.vendor = "ATI Technologies Inc."; },
                       [](const GraphicsCaps& c)
                       { return c.depthBiasFactorOffset == -1.0f && c.rgbaEncodeBias == -0.0019215686f; },
                       nullptr},
        WorkaroundCase{"OldIntelBuild",
                       [](GLDriverDescription& d)
                       {
                           d.vendor = "Intel";
                           // 3690 is the last build number treated as old; a later test expects
                           // 3691 to be left alone.
                           d.version = "1.5.0 - Build 4.14.10.3690";
                       },
                       [](const GraphicsCaps& c) { return c.disableFullscreen && !c.hasRenderToTexture; },
                       "GL: Disabling fullscreen and render textures due to old Intel driver\n"},
        WorkaroundCase{"SiSMirage",
                       [](GLDriverDescription& d)
                       {
                           d.vendor = "SiS";
                           d.renderer = "Mirage Graphics3";
                       },
                       [](const GraphicsCaps& c) { return c.openGLBroken; }, "GL: SiS Mirage, broken OpenGL\n"},
        WorkaroundCase{"S3Savage",
                       [](GLDriverDescription& d)
                       {
                           d.vendor = "S3 Graphics";
                           d.renderer = "Savage4";
                           d.version = "1.1.0";
                       },
                       [](const GraphicsCaps& c) { return c.fullscreenToggleUnsafe && !c.hasRenderToTexture; },
                       "GL: Disabling fullscreen toggle due to S3 Savage crashes\n"},
        WorkaroundCase{"RadeonCubeMaps",
                       [](GLDriverDescription& d)
                       {
                           d.vendor = "ATI Technologies Inc.";
                           d.renderer = "Radeon X1600";
                       },
                       [](const GraphicsCaps& c) { return !c.hasRenderToCubeMap; },
                       "GL: disabling render-to-cubemap due to Radeon driver bugs\n"},
        WorkaroundCase{"OldNvidiaDriver",
                       [](GLDriverDescription& d)
                       {
                           d.vendor = "NVIDIA Corporation";
                           d.hasVideoDriverInfo = true;
                           // The last number decides: 3081 is older than 30.82, while 3082 in the
                           // next test keeps its render textures.
                           d.videoDriver = {"nv4_disp", {6, 13, 10, 3081}};
                       },
                       [](const GraphicsCaps& c) { return !c.hasRenderToTexture && !c.supportsRenderTextureFormat[1]; },
                       "GL: Disabling render textures (nvidia driver older than 30.82)\n"},
        WorkaroundCase{"LowVideoMemory", [](GLDriverDescription& d) { d.videoMemoryMB = 16.0f; },
                       [](const GraphicsCaps& c) { return c.videoMemoryMB == 32.0f; },
                       "D3D: VRAM amount suspiciously low (less than 32MB for fragment program card)\n"},
        WorkaroundCase{"PbuffersTurnFramebufferObjectsOff",
                       [](GLDriverDescription& d) { d.contextExtensions += " WGL_ARB_pbuffer"; },
                       [](const GraphicsCaps& c) { return !c.hasFBO && c.hasRenderToTexture; }, nullptr}),
    [](const testing::TestParamInfo<WorkaroundCase>& info) { return std::string(info.param.name); });

TEST(GLCapsDetection, IdentifiedDriverIsNamedAndCurrentNvidiaDriversKeepRenderTextures)
{
    GLDriverDescription driver = MakeModernDriver();
    driver.vendor = "NVIDIA Corporation";
    driver.hasVideoDriverInfo = true;
    // One past the last build that loses render textures. The four numbers are joined with dots
    // after the name to form the driver string.
    driver.videoDriver = {"nv4_disp", {6, 13, 10, 3082}};
    LogCapture log;
    const GraphicsCaps caps = Fill(driver);
    EXPECT_EQ("nv4_disp 6.13.10.3082", caps.driverString);
    EXPECT_TRUE(log.Contains("    Driver:   nv4_disp 6.13.10.3082\n"));
    EXPECT_TRUE(caps.hasRenderToTexture);
}

TEST(GLCapsDetection, IntelBuildBoundaryIsExclusive)
{
    GLDriverDescription driver = MakeModernDriver();
    driver.vendor = "Intel";
    driver.version = "1.5.0 - Build 4.14.10.3691";
    LogCapture log;
    EXPECT_FALSE(Fill(driver).disableFullscreen);
    EXPECT_FALSE(log.Contains("old Intel driver"));
}

TEST(GLCapsDetection, SiSVersionWorkaroundTreatsTheDriverAsGL11)
{
    GLDriverDescription driver = MakeModernDriver();
    driver.vendor = "SiS";
    driver.renderer = "SiS 630/730";
    // The driver claims 2.0.1 but is handled as 1.1, with its own string kept in brackets.
    // Separate specular is core only from OpenGL 1.2 on and no extension for it is listed, so it
    // must be off even though the reported version would include it.
    driver.version = "2.0.1";
    LogCapture log;
    const GraphicsCaps caps = Fill(driver);
    EXPECT_TRUE(log.Contains("GL: Wrong GL version reported, treating as GL 1.1\n"));
    EXPECT_EQ("OpenGL 1.1 [2.0.1]", caps.fixedVersionString);
    EXPECT_FALSE(caps.hasSeparateSpecular);
}

TEST(GLCapsDetection, WorkaroundSwitchReadsYesInAnyCase)
{
    // The whole value is compared without regard to case, so "yes please" does not count, and
    // neither does an empty value.
    struct Case
    {
        const char* value;
        bool disabled;
    } cases[] = {{"yes", true}, {"YES", true}, {"Yes", true}, {"no", false}, {"yes please", false}, {"", false}};
    for (const Case& c : cases)
    {
        setenv("KORVA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS", c.value, 1);
        EXPECT_EQ(c.disabled, AreGraphicsDriverWorkaroundsDisabled()) << "'" << c.value << "'";
    }
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run; an unset variable must also read as not disabled.
    unsetenv("KORVA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    EXPECT_FALSE(AreGraphicsDriverWorkaroundsDisabled());
}
} // namespace
