#pragma once

#include <cstdint>
#include <string>

// A driver version as four 16-bit numbers, packed (first << 16 | second,
// third << 16 | fourth); compared word by word, unsigned.
struct DriverVersion
{
    uint32_t high = 0;
    uint32_t low = 0;

    static DriverVersion Set(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision)
    {
        return {(major << 16) | (minor & 0xFFFFu), (build << 16) | (revision & 0xFFFFu)};
    }
    bool IsAtLeast(const DriverVersion& other) const
    {
        return high != other.high ? high > other.high : low >= other.low;
    }
};

inline constexpr int kRenderTextureFormatCount = 2;
inline constexpr int kTextureFormatCountForCaps = 13;

// What the graphics hardware and driver can do. The back end being created
// fills it once; everything that draws reads it.
struct GraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string fixedVersionString;
    std::string driverString = "n/a";

    // 5, 6, 7, 10, 20 or 30.
    int shaderLevel = 0;

    bool hasVertexPrograms = false;
    bool hasFragmentPrograms = false;
    bool hasGLSL = false;
    bool hasATIFragmentShader = false;

    int maxLights = 0;

    bool hasAnisoFilter = false;
    int maxAnisoLevel = 1;
    bool hasMipLevelBias = false;

    // Fragment programs, text fragment shaders or more than two texture units.
    bool hasAdvancedFragmentPipeline = false;

    bool hasMultisample = false;
    bool hasBlendConstantColor = false;
    // One pass may weigh by the blend constant's colour and by its alpha
    // alone at once (Direct3D 9 has a single blend factor for both).
    bool hasMixedBlendConstants = false;
    bool hasBlendSquare = false;
    bool hasBorderClamp = false;
    bool hasClampToEdge = false;
    bool hasS3TC = false;
    bool hasProjectedTexcoords = false;
    bool hasAutoMipMapGeneration = false;

    int maxTexCoords = 1;
    int maxTexImageUnits = 1;
    int maxTexUnits = 1;
    bool hasMultiTexCoords = false;

    float videoMemoryMB = 0.0f;

    int maxTextureSize = 0;
    int maxCubeMapSize = 0;
    int maxRenderTextureSize = 0;

    // Entry 0: colour (ARGB32); entry 1: depth, used for shadows.
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {};

    bool hasCubeMaps = false;
    bool has3DTextures = false;
    bool hasRectTextures = false;
    bool hasRenderToTexture = false;
    bool hasRenderToRectTexture = false;
    bool hasRenderToCubeMap = false;

    // Vertex colours stored with red and blue exchanged.
    bool swapVertexColorBytes = false;

    int maxVertexAttribs = 0;
    int vertexProgramMaxInstructions = 0;
    int fragmentProgramMaxInstructions = 0;
    int fragmentProgramMaxTexInstructions = 0;
    int fragmentProgramMaxALUInstructions = 0;
    int fragmentProgramMaxTemporaries = 0;

    bool hasCombine3 = false;
    bool hasCombine4 = false;
    bool hasDot3 = false;
    bool hasSeparateSpecular = false;

    // The window-system services of the context layer: pixel formats with
    // multisampling and swap control.
    bool hasWGLPixelFormat = false;
    bool hasSwapControl = false;
    bool hasVBO = false;
    bool hasCompiledVertexArrays = false;
    bool hasPackedPixelFormats = false;
    bool hasRescaleNormal = false;
    bool hasFragmentProgramShadow = false;
    bool hasFBO = false;
    // Fences in the command stream that the engine can wait for.
    bool hasFenceSync = false;
    bool hasWGLRenderTexture = false;
    bool hasNVRenderTextureRect = false;

    // The window code recreates rather than toggles full screen; no render textures.
    bool fullscreenToggleUnsafe = false;
    // Every full-screen request becomes windowed.
    bool disableFullscreen = false;
    // The OpenGL device refuses to start.
    bool openGLBroken = false;

    float depthBiasFactorOffset = 0.0f;
    float depthBiasUnitsOffset = 0.0f;
    // -0.5 / 255: the bias of the constant that packs depth into RGBA.
    float rgbaEncodeBias = -0.0019607844f;

    // Filled only by the Direct3D capability code.
    bool hasPixelShader1x = false;
    bool textureFormatSupported[kTextureFormatCountForCaps] = {};
    int fallbackTextureFormat = 0;
    bool hasA8Textures = false;
    bool hasL8Textures = false;
    bool hasA8L8Textures = false;
    bool hasL16Textures = false;
    bool useDF16DepthTextures = false;
    bool projectedTexcoordsCount3 = false;
    bool projectedTexgenNeedsSoftwareVP = false;
    bool buggyRenderToCubeMap = false;
    bool buggyFullscreenAA = false;
};

// The one process-wide record. Main thread only.
GraphicsCaps& GetGraphicsCaps();

// The environment switch "KORVA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS": "yes" in
// any letter case turns every driver workaround off. Read at each call.
bool AreGraphicsDriverWorkaroundsDisabled();
