#pragma once

#include "PlatformDependent/GLContext/VideoDriverInfo.h"

#include <string>
#include <string_view>
#include <vector>

struct GraphicsCaps;

// Everything the capability code reads from the driver, gathered first so
// that the rules which turn it into a GraphicsCaps can run on any driver
// description, real or made up.
struct GLDriverDescription
{
    std::string version;
    std::string renderer;
    std::string vendor;
    std::string extensions;
    // The window-system services of the context layer.
    std::string contextExtensions;

    bool hasVideoDriverInfo = false;
    VideoDriverInfo videoDriver = {};
    float videoMemoryMB = 64.0f;
    // Major x 10 + minor of the operating system, 0 when it is not Windows.
    int windowsVersion = 0;

    int maxLights = 0;
    int maxTextureSize = 0;
    int maxCubeMapSize = 0;
    int maxTextureUnits = 0;
    int maxTextureImageUnits = 0;
    int maxTextureCoords = 0;
    int maxAnisotropy = 1;
    int vertexProgramMaxInstructions = 0;
    int maxVertexAttribs = 0;
    int fragmentProgramMaxInstructions = 0;
    int fragmentProgramMaxTexInstructions = 0;
    int fragmentProgramMaxALUInstructions = 0;
    int fragmentProgramMaxTemporaries = 0;
    // The driver's list of compressed texture formats.
    std::vector<int> compressedFormats;
};

// True when name occurs in the space-separated list as a whole word. An empty
// name, or one that contains a space, is never supported.
bool IsExtensionInList(std::string_view list, std::string_view name);

// Against the extension strings kept by the last InitializeGLCaps.
bool IsGLExtensionSupported(std::string_view name);
bool IsWGLExtensionSupported(std::string_view name);

// Fills caps from the description: extension flags, limits, shader level and,
// unless workaroundsDisabled, the per-driver workarounds. Prints the "OpenGL:"
// block and one line per applied workaround.
void FillGLCaps(GraphicsCaps& caps, const GLDriverDescription& driver, bool workaroundsDisabled);

// Reads the description from the current context (entry points bound) and
// fills caps with it; the workaround switch comes from the environment.
void InitializeGLCaps(GraphicsCaps& caps);
