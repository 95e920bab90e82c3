#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// What the OpenGL device last sent for one texture unit. -1 means unset: the
// next setter reaches the driver whatever it asks for.
struct GLTextureUnitState
{
    int32_t texture = -1;
    // -1 unset, else a TextureDimension (kTexDimNone when the unit samples nothing).
    int32_t dimension = -1;
    int64_t colorCombiner = -1;
    int64_t alphaCombiner = -1;
    // Whether the unit's combiners run in the four-argument mode.
    int32_t combine4Mode = -1;
    ColorRGBA constantColor = {-1.0f, -1.0f, -1.0f, -1.0f};
    int32_t texGen = -1;
    float bias = 1000000.0f;
};

// Where one vertex input's array pointer was last pointed: the buffer bound
// to the array target at the time (0 for client memory, -1 unknown), the
// offset or address, the stride and the vertex channel (which gives the
// format). Pointing an input again at the same place makes the driver
// re-check its whole vertex set-up, so an equal record skips the call.
struct GLVertexArrayState
{
    int64_t buffer = -1;
    const void* data = nullptr;
    int32_t stride = -1;
    int32_t channel = -1;
};

// One record per vertex input number, as in the client-array bit masks.
constexpr int kGLVertexInputCount = 32;
// A set of inputs no set-up asks for: the client arrays are not known to
// be as any set-up left them.
constexpr uint32_t kNoClientArraysApplied = ~0u;

// What decides which client arrays a driver has.
struct ClientArrayCounts
{
    int texCoordSets = 0;
    int vertexAttributes = 0;
    bool operator==(const ClientArrayCounts&) const = default;
};

struct GLLightState
{
    int32_t enabled = -1;
    float quadAtten = -1.0f;
    float spotAngle = -1000.0f;
};

// Everything the OpenGL device last sent to the driver, so that unchanged
// state never reaches it. Integers start at -1 and floats at -1.0 (depth bias
// at -1000.0) so the first setter after a reset is always sent; fog starts
// off because the reset switches it off.
struct GLStateCache
{
    static constexpr ColorRGBA kUnsetColor = {-1.0f, -1.0f, -1.0f, -1.0f};

    int32_t depthFunc = -1;
    int32_t depthWrite = -1;

    int32_t blending = -1;
    int32_t srcBlend = -1;
    int32_t destBlend = -1;

    int32_t alphaFunc = -1;
    float alphaValue = -1.0f;
    int32_t alphaToCoverage = -1;

    int32_t culling = -1;
    // The face last given to the driver (kCullFront or kCullBack); the driver
    // keeps it while culling is off.
    int32_t cullFace = -1;
    int32_t normalization = -1;
    int32_t scissor = -1;
    int32_t lighting = -1;
    int32_t separateSpecular = -1;

    ColorRGBA matAmbient = kUnsetColor;
    ColorRGBA matDiffuse = kUnsetColor;
    ColorRGBA matSpecular = kUnsetColor;
    ColorRGBA matEmissive = kUnsetColor;
    float matShininess = -1.0f;

    int32_t colorMaterial = -1;

    int32_t fogMode = kFogOff;
    ColorRGBA fogColor = kUnsetColor;
    float fogStart = -1.0f;
    float fogEnd = -1.0f;
    float fogDensity = 0.0f;

    float depthBiasFactor = -1000.0f;
    float depthBiasUnits = -1000.0f;

    // Index 0 vertex stage, 1 fragment stage: the bound program kind and the
    // device handle of the bound program, 0 for none and -1 when unknown.
    GpuProgramKind programKind[2] = {kGpuProgramNone, kGpuProgramNone};
    int64_t programObject[2] = {-1, -1};

    ColorRGBA ambient = kUnsetColor;
    int32_t colorMask = -1;
    ColorRGBA blendColor = kUnsetColor;

    // Client arrays by vertex input number (bit n for input n): which are
    // known, and of those which are on.
    uint32_t clientArraysKnown = 0;
    uint32_t clientArraysOn = 0;
    // The inputs the client arrays were last switched to, while no other
    // change has reached them since (no input has bit 31), and the
    // capabilities that said which arrays there are.
    uint32_t clientArraysAppliedFor = kNoClientArraysApplied;
    ClientArrayCounts clientArraysAppliedWith;
    // Buffer names bound to the array and element targets; -1 unknown.
    int64_t arrayBuffer = -1;
    int64_t elementBuffer = -1;
    GLVertexArrayState arrays[kGLVertexInputCount];

    GLTextureUnitState units[kMaxSupportedTextureUnits];
    GLLightState lights[kMaxSupportedVertexLights];
};
