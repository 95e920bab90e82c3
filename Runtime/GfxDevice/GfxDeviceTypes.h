#pragma once

#include "Runtime/Math/Color.h"

#include <cstdint>
#include <type_traits>

// Render-state enumerations shared by every caller of the device. Their values
// are stored as plain 32-bit integers in shader state, so they never change.

enum GfxDeviceRenderer : int32_t
{
    kGfxRendererOpenGL = 0,
    kGfxRendererD3D9 = 1,
};

enum CompareFunction : int32_t
{
    kFuncDisabled = 0,
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

enum DepthWriteMode : int32_t
{
    kDepthWriteOff = 0,
    kDepthWriteOn = 1,
    // Whatever SetEngineDepthWrite last set (on at start).
    kDepthWriteEngine = 2,
    kDepthWriteCount
};

enum BlendFactor : int32_t
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    kBlendConstantColor,
    kBlendOneMinusConstantColor,
    kBlendConstantAlpha,
    kBlendOneMinusConstantAlpha,
    // Resolve to whatever SetEngineBlendFactors last set (One, Zero at start).
    kBlendEngineSource,
    kBlendEngineDestination,
    kBlendFactorCount
};

enum CullMode : int32_t
{
    kCullOff = 0,
    kCullFront,
    kCullBack,
};

enum NormalizationMode : int32_t
{
    kNormalizationNone = 0,
    kNormalizationRescale,
    kNormalizationNormalize,
};

enum ColorMaterialMode : int32_t
{
    kColorMaterialOff = 0,
    kColorMaterialAmbient,
    kColorMaterialDiffuse,
    kColorMaterialSpecular,
    kColorMaterialEmission,
    kColorMaterialAmbientAndDiffuse,
    kColorMaterialCount
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip,
    kPrimitiveQuads,
    kPrimitiveLines,
    kPrimitiveLineStrip,
    kPrimitivePoints,
    kGfxPrimitiveTypeCount
};

enum FogMode : int32_t
{
    kFogOff = 0,
    kFogLinear,
    kFogExp,
    kFogExp2,
    kFogModeCount
};

enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDim1D,
    kTexDim2D,
    kTexDim3D,
    kTexDimCube,
    kTexDimRect,
    // Only in shader descriptions, never handed to a device.
    kTexDimAny,
};

enum TextureFilterMode : int32_t
{
    kTexFilterPoint = 0,
    kTexFilterBilinear,
    kTexFilterTrilinear,
    kTexFilterCount
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    // Clamp to the edge where the hardware offers it.
    kTexWrapClamp,
    // Plain clamp, never turned into clamp to edge (video textures rely on it).
    kTexWrapPlainClamp,
    kTexWrapCount
};

enum TexGenMode : int32_t
{
    kTexGenNone = 0,
    kTexGenSphereMap,
    kTexGenObject,
    kTexGenEyeLinear,
    kTexGenCubeReflect,
    kTexGenCubeNormal,
};

enum GpuProgramKind : int32_t
{
    kGpuProgramNone = -1,
    kGpuProgramArbVertex = 0,
    kGpuProgramAtiTextFragment = 1,
    kGpuProgramArbFragment = 2,
    kGpuProgramGLSL = 3,
    kGpuProgramD3DVertex = 4,
    kGpuProgramD3DPixel = 5,
};

// Colour write masks: bit 3 red, bit 2 green, bit 1 blue, bit 0 alpha.
enum ColorWriteMask : int32_t
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

inline constexpr int kMaxSupportedTextureUnits = 16;
inline constexpr int kMaxSupportedVertexLights = 8;

// The 32-bit device name of a texture. A texture asset names its device
// texture by its instance id; 0 names no texture.
struct TextureID
{
    int32_t m_ID = 0;

    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID&) const = default;
};

static_assert(std::is_trivially_copyable_v<TextureID> && sizeof(TextureID) == 4);

// Back-end objects handed out by the device; the back end that made one is the
// only one that looks inside.
struct TextureCombinersHandle
{
    void* m_Object = nullptr;

    bool IsValid() const { return m_Object != nullptr; }
    bool operator==(const TextureCombinersHandle&) const = default;
};

struct RenderTextureHandle
{
    void* m_Object = nullptr;

    bool IsValid() const { return m_Object != nullptr; }
    bool operator==(const RenderTextureHandle&) const = default;
};

// A rectangle in window pixels with the back end's origin.
struct RectInt
{
    int32_t x, y, width, height;

    bool operator==(const RectInt&) const = default;
};

static_assert(std::is_trivially_copyable_v<RectInt> && sizeof(RectInt) == 16);

// A fixed-function texture stage's colour or alpha combine, packed as
//   bits 0-7   argument B   (bits 0-1 source, bit 2 alpha channel, bit 3 one minus)
//   bits 8-15  operation    (bit 7 set: three-argument form, see below)
//   bits 16-23 argument A
//   bits 24-31 scale (1, 2 or 4)
// Sources: 0 previous stage, 1 this stage's texture, 2 constant, 3 primary colour.
// Two-argument operations 0..7: replace, modulate, add, add signed, subtract,
// interpolate, dot3, dot3 into RGBA. Three-argument operations: the third
// argument's source is in bits 0-1 and its one-minus flag in bit 3 of the
// operation byte (always from alpha); the kind in bits 5-6: lerp,
// multiply-add, multiply-signed-add, multiply-subtract.
using TextureCombinerWord = uint32_t;

enum CombinerSource : uint32_t
{
    kCombinerSourcePrevious = 0,
    kCombinerSourceTexture = 1,
    kCombinerSourceConstant = 2,
    kCombinerSourcePrimaryColor = 3,
};

inline constexpr uint32_t kCombinerArgumentAlpha = 4;
inline constexpr uint32_t kCombinerArgumentOneMinus = 8;
inline constexpr uint32_t kCombinerOperationThreeArgument = 0x80;

inline constexpr uint32_t GetCombinerArgumentB(TextureCombinerWord word)
{
    return word & 0xFFu;
}
inline constexpr uint32_t GetCombinerOperation(TextureCombinerWord word)
{
    return (word >> 8) & 0xFFu;
}
inline constexpr uint32_t GetCombinerArgumentA(TextureCombinerWord word)
{
    return (word >> 16) & 0xFFu;
}
inline constexpr uint32_t GetCombinerScale(TextureCombinerWord word)
{
    return word >> 24;
}
inline constexpr TextureCombinerWord MakeCombinerWord(uint32_t argumentA, uint32_t operation, uint32_t argumentB,
                                                      uint32_t scale)
{
    return (argumentB & 0xFFu) | ((operation & 0xFFu) << 8) | ((argumentA & 0xFFu) << 16) | (scale << 24);
}

// The light handed to SetLight.
struct GfxVertexLight
{
    // w = 0: a directional light whose xyz is the direction the light travels.
    float position[4];
    float spotDirection[4];
    // Used as both diffuse and specular colour.
    ColorRGBA color;
    // Not read by the OpenGL back end.
    float range;
    float quadAtten;
    // Full cone angle in degrees; -1 for a light that is not a spot.
    float spotAngle;
};

static_assert(std::is_trivially_copyable_v<GfxVertexLight>);
