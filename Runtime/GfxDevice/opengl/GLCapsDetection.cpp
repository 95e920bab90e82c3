/*
 * Turns what an OpenGL driver says about itself into the capability values the renderer works
 * with. The driver's strings and limits are first read into a plain description, from which
 * FillGLCaps derives the features. Workarounds for particular vendors, cards and driver versions
 * then correct them, and the shader level is computed last from what remains. The order matters,
 * because later steps read values that earlier ones may have cleared. The two extension strings
 * are also kept, so single extensions can be asked for afterwards.
 */
#include "Runtime/GfxDevice/opengl/GLCapsDetection.h"

#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Both strings come from the latest FillGLCaps. Before the first call they are empty, and every
// extension counts as unsupported.
std::string s_GLExtensions;
std::string s_ContextExtensions;

// Case counts, so the Radeon test further down lists several spellings.
bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Major from the digits before the first '.', minor from the first digit after it.
void ParseGLVersion(std::string_view text, int& outMajor, int& outMinor)
{
    // "2.1.2" gives 2 and 1, while text that does not start with a digit leaves both at 0.
    outMajor = 0;
    outMinor = 0;
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        outMajor = outMajor * 10 + (text[i++] - '0');
    // One digit is taken, so "1.15" gives minor 1. This keeps the minor below 10, as the combined
    // number major * 10 + minor needs.
    if (i < text.size() && text[i] == '.' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
        outMinor = text[i + 1] - '0';
}

// formats is a list ended by -1. The extension alone is not enough: the driver must also list each
// of these formats among its compressed ones.
bool HasS3TCSupport(const GLDriverDescription& driver, const int* formats)
{
    if (!IsExtensionInList(driver.extensions, "GL_EXT_texture_compression_s3tc"))
        return false;
    for (; *formats != -1; ++formats)
    {
        if (std::find(driver.compressedFormats.begin(), driver.compressedFormats.end(), *formats) ==
            driver.compressedFormats.end())
            return false;
    }
    return true;
}

// Clears the render texture flags and both format slots, but leaves hasFBO and hasWGLRenderTexture
// alone. Callers that want those off clear them separately.
void DisableRenderTextures(GraphicsCaps& caps)
{
    caps.hasRenderToTexture = false;
    caps.hasRenderToRectTexture = false;
    caps.hasRenderToCubeMap = false;
    caps.supportsRenderTextureFormat[0] = false;
    caps.supportsRenderTextureFormat[1] = false;
}

// Gives the values the workarounds may set a known start, also when workarounds are disabled, so
// nothing remains from an earlier fill. It has to run before ApplyGLDriverWorkarounds, whose
// results it would otherwise erase.
void ResetWorkaroundOutputs(GraphicsCaps& caps)
{
    caps.depthBiasFactorOffset = 0.0f;
    caps.depthBiasUnitsOffset = 0.0f;
    // Stays in force for vendors without a value of their own in the workarounds.
    caps.rgbaEncodeBias = -0.0019607844f;
    caps.fullscreenToggleUnsafe = false;
    caps.disableFullscreen = false;
    caps.openGLBroken = false;
    caps.hasPixelShader1x = false;
    std::fill(std::begin(caps.textureFormatSupported), std::end(caps.textureFormatSupported), false);
    caps.fallbackTextureFormat = 0;
    caps.hasA8Textures = false;
    caps.hasL8Textures = false;
    caps.hasA8L8Textures = false;
    caps.hasL16Textures = false;
    caps.useDF16DepthTextures = false;
    caps.projectedTexcoordsCount3 = false;
    caps.projectedTexgenNeedsSoftwareVP = false;
    caps.buggyRenderToCubeMap = false;
    caps.buggyFullscreenAA = false;
}

// The checks run in order and see each other's results: a feature cleared by one is already off
// for the next. version is major * 10 + minor, so 15 means OpenGL 1.5, and it may be lower than
// the driver's own text says.
void ApplyGLDriverWorkarounds(GraphicsCaps& caps, const GLDriverDescription& driver, int version,
                              bool pbufferRenderTextures)
{
    const std::string& vendor = driver.vendor;
    const std::string& renderer = driver.renderer;
    const bool hasNVTextureShader = IsExtensionInList(driver.extensions, "GL_NV_texture_shader");

    // The full renderer string has to match here, unlike the substring tests below.
    if (renderer == "ATI Radeon 7000 OpenGL Engine" || renderer == "ATI Radeon 7500 OpenGL Engine")
    {
        PrintToConsole("GL: disabling 3D textures due to Radeon7x00 quirkiness\n");
        caps.has3DTextures = false;
    }

    // Framebuffer objects were too unreliable next to pbuffer render textures;
    // without pbuffers they are the only way to render into a texture.
    if (pbufferRenderTextures)
        caps.hasFBO = false;

    // Concerns NVIDIA drivers up to OpenGL 1.5 that lack the texture shader extension. The same
    // condition turns off vertex programs further down.
    if (Contains(vendor, "NVIDIA") && version <= 15 && !hasNVTextureShader)
        caps.has3DTextures = false;

    if (Contains(vendor, "Intel") && !caps.hasFragmentPrograms)
    {
        PrintToConsole("GL: disabling 3D textures on Intel 8xx or earlier\n");
        caps.has3DTextures = false;
    }

    if (Contains(vendor, "ATI Technologies"))
    {
        // The bias depends on the instruction limit: 4096 takes the first value, 2048 the second,
        // 512 the third. A card without fragment programs has a limit of 0 and also takes the
        // third.
        if (caps.fragmentProgramMaxInstructions >= 4096)
            caps.rgbaEncodeBias = -0.0019215686f;
        else if (caps.fragmentProgramMaxInstructions >= 1024)
            caps.rgbaEncodeBias = -0.0025882353f;
        else
            caps.rgbaEncodeBias = -0.0023921570f;
    }
    else if (Contains(vendor, "NVIDIA"))
    {
        caps.rgbaEncodeBias = -0.0018823529f;
    }

    // Other vendors keep the offsets of 0 from ResetWorkaroundOutputs.
    if (Contains(vendor, "ATI Technologies") || Contains(vendor, "Intel"))
    {
        caps.depthBiasFactorOffset = -1.0f;
        caps.depthBiasUnitsOffset = -1.0f;
    }

    // Vertex programs without fragment programs are taken to run in software on these chips.
    // Clearing the flag also limits the card to shader level 7 at most.
    if (Contains(vendor, "Intel") && caps.hasVertexPrograms && !caps.hasFragmentPrograms)
    {
        PrintToConsole("GL: Disabling software vertex programs\n");
        caps.hasVertexPrograms = false;
    }
    if (caps.hasVertexPrograms && Contains(vendor, "NVIDIA") && version <= 15 && !hasNVTextureShader)
    {
        PrintToConsole("GL: Disabling software vertex programs\n");
        caps.hasVertexPrograms = false;
    }

    // The version test needs the display driver's file version, so it is skipped when that is
    // unknown or when the plain "vga" driver is loaded.
    if (driver.hasVideoDriverInfo && Contains(vendor, "NVIDIA") && driver.videoDriver.fileName != "vga")
    {
        const VideoDriverInfo& info = driver.videoDriver;
        const DriverVersion driverVersion =
            DriverVersion::Set(info.version[0], info.version[1], info.version[2], info.version[3]);
        // The last number, 3082, is the 30.82 named in the message.
        if (!driverVersion.IsAtLeast(DriverVersion::Set(6, 13, 10, 3082)))
        {
            PrintToConsole("GL: Disabling render textures (nvidia driver older than 30.82)\n");
            DisableRenderTextures(caps);
        }
    }

    if (version <= 11 && Contains(renderer, "Savage") && BeginsWith(vendor, "S3 "))
    {
        PrintToConsole("GL: Disabling fullscreen toggle due to S3 Savage crashes\n");
        // FillGLCaps reads this flag after the workarounds and then calls DisableRenderTextures,
        // which also clears the rectangle textures not listed here.
        caps.fullscreenToggleUnsafe = true;
        caps.hasRenderToTexture = false;
        caps.hasRenderToCubeMap = false;
        caps.supportsRenderTextureFormat[0] = false;
        caps.supportsRenderTextureFormat[1] = false;
    }

    if (Contains(vendor, "Intel"))
    {
        int numbers[7] = {};
        // The build is judged only if all seven numbers are found. A version string of another
        // form leaves the driver unrestricted by this test.
        if (std::sscanf(driver.version.c_str(), "%i.%i.%i - Build %i.%i.%i.%i", &numbers[0], &numbers[1], &numbers[2],
                        &numbers[3], &numbers[4], &numbers[5], &numbers[6]) == 7)
        {
            // Packs the four build numbers into one that compares in order. Build 4.14.10.3691
            // gives 400000000 + 14000000 + 100000 + 3691 = 414103691, exactly the limit, and
            // passes, while 4.14.10.3690 does not. A first number of 22 would already exceed 32
            // bits, hence int64_t.
            const int64_t build = int64_t(numbers[3]) * 100000000 + int64_t(numbers[4]) * 1000000 +
                                  int64_t(numbers[5]) * 10000 + int64_t(numbers[6]);
            if (build < 414103691)
            {
                PrintToConsole("GL: Disabling fullscreen and render textures due to old Intel driver\n");
                caps.disableFullscreen = true;
                caps.hasRenderToTexture = false;
                caps.hasRenderToCubeMap = false;
                caps.hasWGLRenderTexture = false;
                caps.supportsRenderTextureFormat[0] = false;
                caps.supportsRenderTextureFormat[1] = false;
            }
        }
        // Skipped when the build test above has already turned render to texture off.
        if ((Contains(renderer, "965/963") || Contains(renderer, "Broadwater")) && caps.hasRenderToTexture)
        {
            PrintToConsole("GL: Disabling render to texture on Intel card (buggy)\n");
            DisableRenderTextures(caps);
            caps.hasWGLRenderTexture = false;
            caps.hasAutoMipMapGeneration = false;
        }
        if (caps.hasFragmentPrograms)
        {
            PrintToConsole("GL: disabling shadows on Intel 9xx (buggy)");
            // Slot 1 is the depth format, which FillGLCaps fills from GL_ARB_depth_texture.
            // Without it there is nothing to render shadow maps into.
            caps.supportsRenderTextureFormat[1] = false;
            caps.hasRenderToCubeMap = false;
            caps.hasAutoMipMapGeneration = false;
        }
    }

    // FillGLCaps also grants 3D textures on the version number alone. For this vendor just the
    // extension counts.
    if (BeginsWith(vendor, "S3 ") && !IsExtensionInList(driver.extensions, "GL_EXT_texture3D"))
    {
        PrintToConsole("GL: Disabling 3D textures because the card does not actually have them\n");
        caps.has3DTextures = false;
    }

    if (BeginsWith(vendor, "SiS") && Contains(renderer, "Mirage"))
    {
        PrintToConsole("GL: SiS Mirage, broken OpenGL\n");
        // Sets a flag and nothing more: detection goes on and fills the remaining values as usual.
        caps.openGLBroken = true;
    }

    const bool isRadeon = Contains(renderer, "Radeon") || Contains(renderer, "RADEON") ||
                          Contains(renderer, "FIREGL") || Contains(renderer, "FireGL");
    if (isRadeon && Contains(vendor, "ATI "))
    {
        int major = 0, minor = 0, build = 0;
        // build is the third number of the version text, 5284 in "2.0.5284". The tests that use it
        // also require parsed, since a partial match leaves it at 0 and would look like a very old
        // driver.
        const bool parsed = std::sscanf(driver.version.c_str(), "%i.%i.%i", &major, &minor, &build) == 3;
        const bool isAti2dvag = driver.hasVideoDriverInfo && driver.videoDriver.fileName == "ati2dvag";
        // Keeps its default value when the file version is unknown. Each comparison below first
        // checks isAti2dvag, which is true only if the version was read.
        DriverVersion driverVersion;
        if (driver.hasVideoDriverInfo)
        {
            const VideoDriverInfo& info = driver.videoDriver;
            driverVersion = DriverVersion::Set(info.version[0], info.version[1], info.version[2], info.version[3]);
        }

        if (parsed && version <= 20 && build <= 5284 && Contains(renderer, "FireGL"))
        {
            PrintToConsole("GL: disabling render textures due to FireGL driver bugs\n");
            DisableRenderTextures(caps);
        }
        // Cards without vertex programs lose vertex buffers, while old drivers with them lose the
        // vertex programs. The two are exclusive, so a card whose vertex programs are cleared here
        // keeps its buffers.
        if (!caps.hasVertexPrograms)
        {
            PrintToConsole("GL: disabling VBOs due to Radeon driver bugs\n");
            caps.hasVBO = false;
        }
        else if (parsed && version <= 20 && build <= 4955 && isAti2dvag &&
                 !driverVersion.IsAtLeast(DriverVersion::Set(6, 14, 10, 6518)))
        {
            PrintToConsole("GL: disabling vertex programs due to Radeon driver bugs\n");
            caps.hasVertexPrograms = false;
        }
        if (isAti2dvag && !driverVersion.IsAtLeast(DriverVersion::Set(6, 14, 10, 6599)))
        {
            PrintToConsole("GL: disabling RECT render textures due to Radeon driver bugs\n");
            caps.hasRenderToRectTexture = false;
        }
        // Holds for all cards that reach this block, whatever their driver version.
        PrintToConsole("GL: disabling render-to-cubemap due to Radeon driver bugs\n");
        caps.hasRenderToCubeMap = false;
        if (driver.windowsVersion > 59 || Contains(renderer, "Radeon HD"))
        {
            PrintToConsole("GL: disabling mipmapped render textures due to Radeon driver bugs\n");
            caps.hasAutoMipMapGeneration = false;
        }
    }

    // Raises an implausibly small amount to a minimum: 16 MB becomes 32 with fragment programs but
    // stays 16 without, and 4 MB without them becomes 8. FillGLCaps has logged the amount before
    // this, so the log shows the detected one.
    if (caps.hasFragmentPrograms && caps.videoMemoryMB < 32.0f)
    {
        PrintToConsole("D3D: VRAM amount suspiciously low (less than 32MB for fragment program card)\n");
        caps.videoMemoryMB = 32.0f;
    }
    else if (!caps.hasFragmentPrograms && caps.videoMemoryMB < 8.0f)
    {
        PrintToConsole("D3D: VRAM amount suspiciously low (less than 8MB)\n");
        caps.videoMemoryMB = 8.0f;
    }
}

// The first missing requirement decides, so each level includes those of the levels before it. A
// card with fragment programs but without cube maps gets 6 at most.
int ComputeShaderLevel(const GraphicsCaps& caps)
{
    if (!caps.hasMultiTexCoords || caps.maxTexUnits <= 1)
        return 5;
    if (!caps.hasCubeMaps || !caps.hasDot3)
        return 6;
    // Needs at least four texture units. Vertex programs and 3D textures may have been cleared by
    // a workaround, which then keeps the card at 7.
    if (!caps.hasVertexPrograms || caps.maxTexUnits <= 3 || !caps.has3DTextures || !caps.hasProjectedTexcoords)
        return 7;
    // Level 20 starts at 96 instructions, 32 texture instructions, 64 ALU instructions and 16
    // temporaries. One limit below that gives 10.
    if (!caps.hasFragmentPrograms || caps.fragmentProgramMaxInstructions <= 95 ||
        caps.fragmentProgramMaxTexInstructions <= 31 || caps.fragmentProgramMaxALUInstructions <= 63 ||
        caps.fragmentProgramMaxTemporaries <= 15)
        return 10;
    // Level 30 needs 1024, 512, 512 and 32 together. A card with 4096 instructions but 16
    // temporaries stays at 20.
    if (caps.fragmentProgramMaxInstructions > 1023 && caps.fragmentProgramMaxTexInstructions > 511 &&
        caps.fragmentProgramMaxALUInstructions > 511 && caps.fragmentProgramMaxTemporaries > 31)
        return 30;
    return 20;
}
} // namespace

// Finds whole words in a list separated by spaces. An empty name, or one with a space that could
// span two entries, is never found.
bool IsExtensionInList(std::string_view list, std::string_view name)
{
    if (name.empty() || name.find(' ') != std::string_view::npos)
        return false;
    size_t start = 0;
    while ((start = list.find(name, start)) != std::string_view::npos)
    {
        const size_t end = start + name.size();
        // A hit inside a longer name does not count: "GL_EXT_texture" is not found in
        // "GL_EXT_texture3D", because the character after it is neither a space nor the end.
        const bool wordStart = start == 0 || list[start - 1] == ' ';
        const bool wordEnd = end == list.size() || list[end] == ' ';
        if (wordStart && wordEnd)
            return true;
        // Skipping the whole hit loses no match, since a word can start only after a space and
        // name contains none. As name is not empty, the search also moves forward each time.
        start = end;
    }
    return false;
}

bool IsGLExtensionSupported(std::string_view name)
{
    return IsExtensionInList(s_GLExtensions, name);
}

bool IsWGLExtensionSupported(std::string_view name)
{
    return IsExtensionInList(s_ContextExtensions, name);
}

// Works from the description alone and makes no OpenGL calls. Features are first derived from
// extensions and version, then corrected by workarounds, then summed up in the shader level.
void FillGLCaps(GraphicsCaps& caps, const GLDriverDescription& driver, bool workaroundsDisabled)
{
    s_GLExtensions = driver.extensions;
    s_ContextExtensions = driver.contextExtensions;
    auto hasExtension = [&driver](std::string_view name) { return IsExtensionInList(driver.extensions, name); };

    int major = 0;
    int minor = 0;
    ParseGLVersion(driver.version, major, minor);
    // One number for comparisons: 2.1 becomes 21, so "version > 13" reads as 1.4 or later and
    // "version > 11" as 1.2 or later. Many features below are accepted by extension or by the
    // version whose core includes them.
    int version = major * 10 + minor;

    caps.rendererString = driver.renderer;
    caps.vendorString = driver.vendor;
    caps.versionString = driver.version;
    if (workaroundsDisabled)
    {
        PrintToConsole("GL: disabling graphics workarounds\n");
    }
    else if (BeginsWith(driver.vendor, "SiS") &&
             (Contains(driver.renderer, "Compatible VGA") || Contains(driver.renderer, "630/730")) && version >= 20)
    {
        PrintToConsole("GL: Wrong GL version reported, treating as GL 1.1\n");
        // Lowering version also withdraws the features granted below by version alone. major and
        // minor follow for the logged text, which still shows the driver's own string in brackets.
        version = 11;
        major = 1;
        minor = 1;
    }

    caps.fixedVersionString = FormatString("OpenGL %d.%d [%s]", major, minor, driver.version.c_str());
    caps.driverString = "n/a";
    PrintToConsole("OpenGL:\n");
    PrintToConsole("    Version:  %s\n", caps.fixedVersionString.c_str());
    PrintToConsole("    Renderer: %s\n", driver.renderer.c_str());
    PrintToConsole("    Vendor:   %s\n", driver.vendor.c_str());
    if (driver.hasVideoDriverInfo)
    {
        const VideoDriverInfo& info = driver.videoDriver;
        caps.driverString = FormatString("%s %i.%i.%i.%i", info.fileName.c_str(), int(info.version[0]),
                                         int(info.version[1]), int(info.version[2]), int(info.version[3]));
        PrintToConsole("    Driver:   %s\n", caps.driverString.c_str());
    }
    caps.videoMemoryMB = driver.videoMemoryMB;
    PrintToConsole("    VRAM:     %i MB\n", int(caps.videoMemoryMB));
    PrintToConsole("    Extensions: %s\n", driver.extensions.c_str());

    caps.swapVertexColorBytes = false;
    caps.maxLights = std::clamp(driver.maxLights, 0, 8);
    caps.maxTextureSize = driver.maxTextureSize;
    caps.maxCubeMapSize = driver.maxCubeMapSize;
    // Render textures get the same limit as ordinary textures.
    caps.maxRenderTextureSize = caps.maxTextureSize;

    caps.hasBlendSquare = hasExtension("GL_NV_blend_square");
    caps.hasBlendConstantColor = hasExtension("GL_EXT_blend_color") || hasExtension("GL_ARB_imaging");
    caps.hasMixedBlendConstants = caps.hasBlendConstantColor;
    caps.hasVertexPrograms = hasExtension("GL_ARB_vertex_program");
    caps.hasFragmentPrograms = hasExtension("GL_ARB_fragment_program");
    // GLSL needs all three extensions: the objects and both kinds of shader.
    caps.hasGLSL = hasExtension("GL_ARB_shader_objects") && hasExtension("GL_ARB_vertex_shader") &&
                   hasExtension("GL_ARB_fragment_shader");
    caps.hasATIFragmentShader = hasExtension("GL_ATI_text_fragment_shader");

    // Without the extension the limits become 0 whatever the description holds. ComputeShaderLevel
    // and the choice of the colour bias compare these limits.
    caps.vertexProgramMaxInstructions = caps.hasVertexPrograms ? driver.vertexProgramMaxInstructions : 0;
    caps.maxVertexAttribs = caps.hasVertexPrograms ? std::min(driver.maxVertexAttribs, 16) : 0;
    caps.fragmentProgramMaxInstructions = caps.hasFragmentPrograms ? driver.fragmentProgramMaxInstructions : 0;
    caps.fragmentProgramMaxTexInstructions = caps.hasFragmentPrograms ? driver.fragmentProgramMaxTexInstructions : 0;
    caps.fragmentProgramMaxALUInstructions = caps.hasFragmentPrograms ? driver.fragmentProgramMaxALUInstructions : 0;
    caps.fragmentProgramMaxTemporaries = caps.hasFragmentPrograms ? driver.fragmentProgramMaxTemporaries : 0;

    caps.hasCubeMaps = hasExtension("GL_ARB_texture_cube_map");
    caps.hasCombine3 = hasExtension("GL_ATI_texture_env_combine3");
    caps.hasCombine4 = hasExtension("GL_NV_texture_env_combine4");
    caps.hasDot3 = hasExtension("GL_ARB_texture_env_dot3");
    caps.hasProjectedTexcoords = true;

    caps.hasMultiTexCoords = hasExtension("GL_ARB_multitexture");
    if (caps.hasMultiTexCoords)
    {
        caps.maxTexUnits = driver.maxTextureUnits;
        // An image unit count of 0 means none was read, and the number of fixed-function units
        // stands in for it.
        caps.maxTexImageUnits = driver.maxTextureImageUnits != 0 ? driver.maxTextureImageUnits : caps.maxTexUnits;
        caps.maxTexCoords = caps.hasFragmentPrograms ? driver.maxTextureCoords : caps.maxTexUnits;
    }
    else
    {
        caps.maxTexUnits = 1;
        caps.maxTexImageUnits = 1;
        caps.maxTexCoords = 1;
    }
    // Applies to the fixed-function units alone. The image unit and coordinate counts set above
    // keep the driver's numbers.
    caps.maxTexUnits = std::clamp(caps.maxTexUnits, 1, 16);

    // Slot 1 stands for depth textures. Slot 0 is filled further down, once it is known whether
    // rendering into textures works at all.
    caps.supportsRenderTextureFormat[1] = hasExtension("GL_ARB_depth_texture");
    caps.hasFragmentProgramShadow = hasExtension("GL_ARB_fragment_program_shadow");
    caps.hasAnisoFilter = hasExtension("GL_EXT_texture_filter_anisotropic");
    // A level of 1 means no anisotropic filtering.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? driver.maxAnisotropy : 1;
    caps.hasMipLevelBias = version > 13 || hasExtension("GL_EXT_texture_lod_bias");
    // The -1 ends the loop in HasS3TCSupport and has to stay last.
    static const int kS3TCFormats[] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                       GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, -1};
    caps.hasS3TC = HasS3TCSupport(driver, kS3TCFormats);
    caps.hasVBO = hasExtension("GL_ARB_vertex_buffer_object");
    caps.hasCompiledVertexArrays = hasExtension("GL_EXT_compiled_vertex_array");
    caps.hasFenceSync = hasExtension("GL_ARB_sync") || version >= 32;
    caps.has3DTextures = hasExtension("GL_EXT_texture3D") || version > 11;
    caps.hasRectTextures = hasExtension("GL_ARB_texture_rectangle") || hasExtension("GL_NV_texture_rectangle") ||
                           hasExtension("GL_EXT_texture_rectangle");
    caps.hasBorderClamp = true;
    caps.hasClampToEdge = hasExtension("GL_SGIS_texture_edge_clamp") || version > 11;
    caps.hasRescaleNormal = hasExtension("GL_EXT_rescale_normal") || version > 11;
    caps.hasSeparateSpecular = version > 11;
    caps.hasPackedPixelFormats = version > 11;

    PrintToConsole("    WGL extensions: %s\n",
                   driver.contextExtensions.empty() ? "none!" : driver.contextExtensions.c_str());
    auto hasContextExtension = [&driver](std::string_view name)
    { return IsExtensionInList(driver.contextExtensions, name); };
    // Multisampling takes both sides: OpenGL to render with it and the window system layer to
    // offer such pixel formats.
    caps.hasMultisample = hasExtension("GL_ARB_multisample") && hasContextExtension("WGL_ARB_multisample");
    caps.hasWGLPixelFormat = hasContextExtension("WGL_ARB_pixel_format");
    // A multisampled pixel format can be asked for only through WGL_ARB_pixel_format, so without
    // that the feature could not be used.
    if (!caps.hasWGLPixelFormat && caps.hasMultisample)
    {
        PrintToConsole("GL: disabling multisample because WGL_ARB_pixel_format not fully supported\n");
        caps.hasMultisample = false;
    }
    caps.hasSwapControl = hasContextExtension("WGL_EXT_swap_control");

    caps.hasAdvancedFragmentPipeline = caps.hasFragmentPrograms || caps.hasATIFragmentShader || caps.maxTexUnits > 2;

    // Pbuffer render textures exist only where the context layer offers them;
    // elsewhere framebuffer objects render into textures.
    const bool pbuffers = hasContextExtension("WGL_ARB_pbuffer");
    caps.hasRenderToTexture = pbuffers;
    caps.hasWGLRenderTexture = hasContextExtension("WGL_ARB_render_texture");
    // Rectangle render textures need three things: the binding extension of either vendor,
    // rectangle textures in OpenGL itself, and pbuffers to draw into.
    caps.hasNVRenderTextureRect =
        hasContextExtension("WGL_NV_render_texture_rectangle") && caps.hasRectTextures && pbuffers;
    caps.hasRenderToRectTexture =
        caps.hasNVRenderTextureRect ||
        (hasContextExtension("WGL_ATI_render_texture_rectangle") && caps.hasRectTextures && pbuffers);
    caps.hasRenderToCubeMap = pbuffers && caps.hasWGLRenderTexture && caps.hasCubeMaps;
    caps.supportsRenderTextureFormat[0] = caps.hasRenderToTexture;
    caps.hasFBO = hasExtension("GL_EXT_framebuffer_object");
    // Framebuffer objects take over only where there are no pbuffers. They need no WGL binding
    // extension, so rectangle and cube targets depend on the texture types alone.
    if (caps.hasFBO && !pbuffers)
    {
        caps.hasRenderToTexture = true;
        caps.hasRenderToRectTexture = caps.hasRectTextures;
        caps.hasRenderToCubeMap = caps.hasCubeMaps;
        caps.supportsRenderTextureFormat[0] = true;
    }
    caps.hasAutoMipMapGeneration = version > 13 || hasExtension("GL_SGIS_generate_mipmap");

    // Comes after the detection above and before the workarounds, which write to the same fields.
    ResetWorkaroundOutputs(caps);
    if (workaroundsDisabled)
        PrintToConsole("GL: disabling graphics workarounds\n");
    else
        ApplyGLDriverWorkarounds(caps, driver, version, pbuffers);

    // Only the workarounds set this flag, so it cannot be tested earlier.
    if (caps.fullscreenToggleUnsafe)
        DisableRenderTextures(caps);
    // The count was set before the workarounds, which may since have cleared vertex programs.
    if (!caps.hasVertexPrograms)
        caps.maxVertexAttribs = 0;

    // Comes last so that the level reflects the corrected features and not the ones the driver
    // claims.
    caps.shaderLevel = ComputeShaderLevel(caps);
}

namespace
{
// glGetString returns null on an error, and building a std::string from null is undefined, so that
// case becomes an empty string.
std::string GetGLString(const GLFunctions& gl, GLenum name)
{
    const GLubyte* text = gl.GetString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// A query that OpenGL rejects leaves the variable untouched, so an unknown name gives 0.
int GetGLInteger(const GLFunctions& gl, GLenum name)
{
    GLint value = 0;
    gl.GetIntegerv(name, &value);
    return value;
}

// The entry point is null when the driver does not provide it, and the limit is then 0.
int GetGLProgramInteger(const GLFunctions& gl, GLenum target, GLenum name)
{
    GLint value = 0;
    if (gl.GetProgramivARB != nullptr)
        gl.GetProgramivARB(target, name, &value);
    return value;
}

// Needs a current OpenGL context. The extension string is read before the limits, because it
// decides which of them may be asked for.
GLDriverDescription ReadGLDriverDescription()
{
    const GLFunctions& gl = GetGLFunctions();
    GLDriverDescription driver;
    driver.version = GetGLString(gl, GL_VERSION);
    driver.renderer = GetGLString(gl, GL_RENDERER);
    driver.vendor = GetGLString(gl, GL_VENDOR);
    driver.extensions = GetGLString(gl, GL_EXTENSIONS);
    driver.contextExtensions = GetGLContextExtensionsString();
    driver.hasVideoDriverInfo = GetVideoDriverInfo(driver.videoDriver);
    driver.videoMemoryMB = float(GetVideoMemorySizeMB());
    driver.windowsVersion = 0;

    auto has = [&driver](std::string_view name) { return IsExtensionInList(driver.extensions, name); };
    driver.maxLights = GetGLInteger(gl, GL_MAX_LIGHTS);
    driver.maxTextureSize = GetGLInteger(gl, GL_MAX_TEXTURE_SIZE);
    driver.maxCubeMapSize = has("GL_ARB_texture_cube_map") ? GetGLInteger(gl, GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB) : 0;
    if (has("GL_ARB_multitexture"))
    {
        driver.maxTextureUnits = GetGLInteger(gl, GL_MAX_TEXTURE_UNITS_ARB);
        // Separate image unit and coordinate counts exist only with programmable fragments.
        // Otherwise both fields keep their initial values.
        if (has("GL_ARB_fragment_program") || has("GL_ARB_fragment_shader"))
        {
            driver.maxTextureImageUnits = GetGLInteger(gl, GL_MAX_TEXTURE_IMAGE_UNITS_ARB);
            driver.maxTextureCoords = GetGLInteger(gl, GL_MAX_TEXTURE_COORDS_ARB);
        }
    }
    if (has("GL_EXT_texture_filter_anisotropic"))
        driver.maxAnisotropy = GetGLInteger(gl, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    if (has("GL_ARB_vertex_program"))
    {
        // The native limits are asked for, meaning what the hardware itself can run. A driver may
        // accept longer programs and run them in software.
        driver.vertexProgramMaxInstructions =
            GetGLProgramInteger(gl, GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
        driver.maxVertexAttribs = GetGLProgramInteger(gl, GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB);
    }
    if (has("GL_ARB_fragment_program"))
    {
        driver.fragmentProgramMaxInstructions =
            GetGLProgramInteger(gl, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
        driver.fragmentProgramMaxTexInstructions =
            GetGLProgramInteger(gl, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB);
        driver.fragmentProgramMaxALUInstructions =
            GetGLProgramInteger(gl, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB);
        driver.fragmentProgramMaxTemporaries =
            GetGLProgramInteger(gl, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB);
    }
    // The second query writes as many values as the first reports, so the vector must have that
    // size beforehand. Without formats the list stays empty and S3TC counts as unsupported.
    const int formatCount = GetGLInteger(gl, GL_NUM_COMPRESSED_TEXTURE_FORMATS);
    if (formatCount > 0)
    {
        driver.compressedFormats.resize(size_t(formatCount));
        gl.GetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, driver.compressedFormats.data());
    }
    return driver;
}
} // namespace

// Needs a current OpenGL context, and has to run before single extensions are asked for by name.
void InitializeGLCaps(GraphicsCaps& caps)
{
    FillGLCaps(caps, ReadGLDriverDescription(), AreGraphicsDriverWorkaroundsDisabled());
}
