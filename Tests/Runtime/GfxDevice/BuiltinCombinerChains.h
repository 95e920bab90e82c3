#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Tests/Runtime/GfxDevice/CombinerWordNames.h"

#include <cstdint>

// The fixed-function chains of the shaders the engine brings along, as their
// texts parse ("combine a, b" reads alpha channels in its second expression).
// The Linux tests hold the texts to this table; the Wine tests run every
// chain in it through the runtime's assembler.
struct BuiltinCombinerChain
{
    int stageCount;
    TextureCombinerWord color[2];
    TextureCombinerWord alpha[2];
};

namespace builtin_chains
{
using namespace CombinerWordNames;

constexpr TextureCombinerWord Word(uint32_t a, uint32_t operation, uint32_t b, uint32_t scale = 1)
{
    return MakeCombinerWord(a, operation, b, scale);
}

inline constexpr BuiltinCombinerChain kChains[] = {
    // Copies, skyboxes, shadows, grab: "combine texture".
    {1, {Word(kTex, kReplace, kPrev)}, {Word(kTex, kReplace, kPrev)}},
    // Diffuse: "texture * primary".
    {1, {Word(kTex, kModulate, kPrimary)}, {Word(kTex, kModulate, kPrimary)}},
    // Font: "primary, texture alpha * primary".
    {1, {Word(kPrimary, kReplace, kPrev)}, {Word(kTex | kAlpha, kModulate, kPrimary | kAlpha)}},
    // Flare: "previous * texture".
    {1, {Word(kPrev, kModulate, kTex)}, {Word(kPrev, kModulate, kTex)}},
    // Halo: "primary * texture alpha, texture alpha".
    {1, {Word(kPrimary, kModulate, kTex | kAlpha)}, {Word(kTex | kAlpha, kReplace, kPrev | kAlpha)}},
    // GUI textures: "primary * texture DOUBLE, primary * texture DOUBLE".
    {1, {Word(kPrimary, kModulate, kTex, 2)}, {Word(kPrimary | kAlpha, kModulate, kTex | kAlpha, 2)}},
    // Clipped text: "primary * texture" then "previous, previous * texture alpha".
    {2,
     {Word(kPrimary, kModulate, kTex), Word(kPrev, kReplace, kPrev)},
     {Word(kPrimary, kModulate, kTex), Word(kPrev | kAlpha, kModulate, kTex | kAlpha)}},
    // Its one-stage passes: "primary * texture", "texture, texture alpha" and
    // "previous, previous * texture alpha".
    {1, {Word(kPrimary, kModulate, kTex)}, {Word(kPrimary, kModulate, kTex)}},
    {1, {Word(kTex, kReplace, kPrev)}, {Word(kTex | kAlpha, kReplace, kPrev | kAlpha)}},
    {1, {Word(kPrev, kReplace, kPrev)}, {Word(kPrev | kAlpha, kModulate, kTex | kAlpha)}},
    // Clipped texture: "constant, constant * texture alpha" then
    // "previous, previous * texture alpha".
    {2,
     {Word(kConst, kReplace, kPrev), Word(kPrev, kReplace, kPrev)},
     {Word(kConst | kAlpha, kModulate, kTex | kAlpha), Word(kPrev | kAlpha, kModulate, kTex | kAlpha)}},
    // Its one-stage passes: "constant * texture alpha" with and without the alpha half.
    {1, {Word(kConst, kModulate, kTex | kAlpha)}, {Word(kConst | kAlpha, kModulate, kTex | kAlpha)}},
    {1, {Word(kConst, kModulate, kTex | kAlpha)}, {Word(kConst, kModulate, kTex | kAlpha)}},
};
} // namespace builtin_chains

inline constexpr const auto& kBuiltinCombinerChains = builtin_chains::kChains;
