#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Short names for writing combiner words in tests of both back ends.
namespace CombinerWordNames
{
// Argument flags and operation codes of a combiner word, as the shader text writes them.
constexpr uint32_t kPrev = kCombinerSourcePrevious;
constexpr uint32_t kTex = kCombinerSourceTexture;
constexpr uint32_t kConst = kCombinerSourceConstant;
constexpr uint32_t kPrimary = kCombinerSourcePrimaryColor;
constexpr uint32_t kAlpha = kCombinerArgumentAlpha;
constexpr uint32_t kOneMinus = kCombinerArgumentOneMinus;
enum : uint32_t
{
    kReplace = 0,
    kModulate,
    kAdd,
    kAddSigned,
    kSubtract,
    kInterpolate,
    kDot3,
    kDot3RGBA
};
// The three-argument forms: A x T + B (x (1 - T) for lerp); T reads alpha.
constexpr uint32_t Lerp(uint32_t third)
{
    return kCombinerOperationThreeArgument | third;
}
constexpr uint32_t MultiplyAdd(uint32_t third)
{
    return kCombinerOperationThreeArgument | (1u << 5) | third;
}
constexpr uint32_t MultiplySignedAdd(uint32_t third)
{
    return kCombinerOperationThreeArgument | (2u << 5) | third;
}
constexpr uint32_t MultiplySubtract(uint32_t third)
{
    return kCombinerOperationThreeArgument | (3u << 5) | third;
}
} // namespace CombinerWordNames
